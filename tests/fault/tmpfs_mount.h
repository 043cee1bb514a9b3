#pragma once

#include <QString>

// A small tmpfs mounted for as long as the object lives, to fill a disk for real; root
// could write past any permission bit, but not past the end of a file system.
class TmpfsMount {
public:
    // Creates the folder and mounts there with options such as "size=1m,nr_inodes=3".
    TmpfsMount(const QString& folder, const QString& options);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool isMounted() const { return mounted_; }
    // Why the mount was refused.
    QString error() const { return error_; }

private:
    QString folder_;
    bool mounted_ = false;
    QString error_;
};
