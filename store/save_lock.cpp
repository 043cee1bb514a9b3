#include "store/save_lock.h"

#include "store/file_paths.h"

#include <fcntl.h>

namespace store {

namespace {

// Only a regular file: holding a FIFO open would make this process its other end.
posix::UniqueFd openRegularFile(const std::string& path, int flags)
{
    posix::UniqueFd file = posix::openWithoutWaiting(path, flags);
    struct stat info;
    if (file && posix::statOf(file.get(), info) && S_ISREG(info.st_mode))
        return file;
    return posix::UniqueFd();
}

} // namespace

SaveLock::SaveLock(const std::string& folder, const std::string& target)
    : folder_(folder)
    , fd_(posix::openFolder(folder))
    , isFolder_(bool(fd_))
{
    if (!fd_)
        fd_ = openRegularFile(target, O_RDONLY);
    if (!fd_)
        fd_ = openRegularFile(target, O_WRONLY);
    if (fd_)
        wait_ = posix::lockExclusive(fd_.get(), MaxLockWaitMsecs);
}

std::string SaveLock::whyNotHeld() const
{
    switch (wait_) {
    case posix::Wait::TimedOut:
        return "another program kept " + absolutePathOf(folder_) + " locked for " +
               std::to_string(MaxLockWaitMsecs / 1000) + " seconds: saved without waiting for it";
    case posix::Wait::EndRequested:
        return "asked to end: saved without waiting for another program's lock on " +
               absolutePathOf(folder_);
    case posix::Wait::Ready:
    case posix::Wait::Failed:
        break;
    }
    return {};
}

void SaveLock::syncFolder() const
{
    if (isFolder_)
        posix::sync(fd_.get());
}

} // namespace store
