#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace store {

// Who a file is and what it held at one moment, as far as the file system tells without
// reading it: the device and inode, its owner, the size, and the times of the last change to its
// content and to its metadata, to the nanosecond. Two stamps differ when another program
// wrote, replaced, created or removed the file between them. A stamp may also differ when
// only the metadata changed (chmod, a new link): a harmless false alarm.
class FileStamp {
public:
    // The stamp of a missing file.
    FileStamp() = default;
    explicit FileStamp(const struct stat& info)
        : exists_(true)
        , device_(info.st_dev)
        , inode_(info.st_ino)
        , owner_(info.st_uid)
        , size_(info.st_size)
        , modifiedSeconds_(info.st_mtim.tv_sec)
        , modifiedNanoseconds_(info.st_mtim.tv_nsec)
        , changedSeconds_(info.st_ctim.tv_sec)
        , changedNanoseconds_(info.st_ctim.tv_nsec)
    {
    }

    bool operator==(const FileStamp&) const = default;

    bool exists() const { return exists_; }
    uid_t owner() const { return owner_; }
    // Whether info describes the same file, whatever happened to it since.
    bool isFileOf(const struct stat& info) const
    {
        return exists_ && device_ == info.st_dev && inode_ == info.st_ino;
    }

private:
    bool exists_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    uid_t owner_ = 0;
    off_t size_ = 0;
    time_t modifiedSeconds_ = 0;
    long modifiedNanoseconds_ = 0;
    time_t changedSeconds_ = 0;
    long changedNanoseconds_ = 0;
};

} // namespace store
