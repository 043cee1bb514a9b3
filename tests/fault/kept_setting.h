#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// A kernel setting (a file under /proc/sys) that a test changes for a moment and that must
// come back as it was however the test ends: a keeper process, started in a session of its
// own, holds the value read at construction and writes it back once the pipe from this
// process closes, which happens when the object goes and also when the process is killed.
// The destructor waits until the value is back.
class KeptSetting {
public:
    explicit KeptSetting(const QString& path);
    ~KeptSetting();
    KeptSetting(const KeptSetting&) = delete;
    KeptSetting& operator=(const KeptSetting&) = delete;

    // False when the setting could not be read or the keeper not started.
    bool isKept() const { return keeper_ > 0; }
    QByteArray original() const { return original_; }

private:
    QByteArray original_;
    pid_t keeper_ = -1;
    int pipe_ = -1; // the write end; the keeper reads until it closes
};
