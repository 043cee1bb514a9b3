#include "store/posix_file.h"

#include "store/end_request.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

// Open files: opening, reading, writing, waiting, locking, and the status and attributes of
// the file a descriptor or a path leads to.
namespace store::posix {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

UniqueFd::~UniqueFd()
{
    close();
}

int UniqueFd::release()
{
    return std::exchange(fd_, -1);
}

bool UniqueFd::close()
{
    if (fd_ < 0)
        return true;
    // Linux releases the descriptor even when close reports an error, so never retry.
    return ::close(release()) == 0;
}

UniqueFd openFile(const std::string& path, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return UniqueFd(fd);
}

UniqueFd openWithoutWaiting(const std::string& path, int flags)
{
    return openFile(path, flags | O_NONBLOCK | O_NOCTTY);
}

UniqueFd openFolder(const std::string& path)
{
    return openFile(path, O_RDONLY | O_DIRECTORY);
}

ssize_t readSome(int fd, char* buffer, size_t size)
{
    ssize_t n;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

namespace {

int msecsUntil(SteadyClock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// Sleeps for msecs; false, at once, when the process is asked to end meanwhile.
bool pauseUnlessEnding(int msecs)
{
    pollfd end{endRequestDescriptor(), POLLIN, 0};
    if (!endRequested())
        ::poll(&end, end.fd < 0 ? 0 : 1, msecs); // woken early by a signal: the caller retries
    return !endRequested();
}

} // namespace

Wait waitFor(int fd, short events, int msecs)
{
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(msecs);
    pollfd watched[2] = {{fd, events, 0}, {endRequestDescriptor(), POLLIN, 0}};
    for (;;) {
        if (endRequested())
            return Wait::EndRequested;
        const int ready = ::poll(watched, watched[1].fd < 0 ? 1 : 2, msecsUntil(deadline));
        if (ready < 0 && errno != EINTR)
            return Wait::Failed;
        if (ready > 0 && watched[0].revents != 0)
            return endRequested() ? Wait::EndRequested : Wait::Ready;
        if (ready == 0)
            return Wait::TimedOut;
    }
}

namespace {

// The most handed to one write call, and the size of the buffer that larger texts go
// through, part by part. What a large write costs on this virtual machine is the kernel's
// first touch of each page of the caller's memory, not the copy: 20 MB written straight from a
// text the program had just filled took about 45 ms, the same text copied part by part into
// one buffer of 256 KiB and written from there about 8 ms.
constexpr size_t MaxWriteSize = 256 * 1024;

// Hands write the next part of bytes, at most MaxWriteSize, and how much went before it,
// until every byte is taken. A descriptor that takes nothing for now is waited for.
template <typename Write> bool writeEvery(int fd, std::string_view bytes, Write write)
{
    std::unique_ptr<char[]> staging;
    if (bytes.size() > MaxWriteSize)
        staging = std::make_unique_for_overwrite<char[]>(MaxWriteSize);
    size_t done = 0;
    while (done < bytes.size()) {
        std::string_view part = bytes.substr(done, MaxWriteSize);
        if (staging) {
            std::memcpy(staging.get(), part.data(), part.size());
            part = std::string_view(staging.get(), part.size());
        }
        const ssize_t n = write(part, done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return false;
        switch (waitFor(fd, POLLOUT, MaxWriteWaitMsecs)) {
        case Wait::Ready:
            break;
        case Wait::TimedOut:
            errno = ETIMEDOUT;
            return false;
        case Wait::EndRequested:
            errno = ECANCELED;
            return false;
        case Wait::Failed:
            return false;
        }
    }
    return true;
}

} // namespace

bool writeAll(int fd, std::string_view bytes)
{
    return writeEvery(fd, bytes, [fd](std::string_view rest, size_t) {
        return ::write(fd, rest.data(), rest.size());
    });
}

bool writeAllAt(int fd, std::string_view bytes, off_t offset)
{
    return writeEvery(fd, bytes, [fd, offset](std::string_view rest, size_t done) {
        return ::pwrite(fd, rest.data(), rest.size(), offset + static_cast<off_t>(done));
    });
}

namespace {

// Copies through buffer, for file systems the kernel cannot copy between.
bool copyThrough(int in, int out, off_t offset, off_t size, char* buffer, size_t bufferSize)
{
    if (::lseek(in, offset, SEEK_SET) < 0)
        return false;
    bool written = true;
    const ReadEnd end =
        readChunks(in, buffer, bufferSize, MaxWriteWaitMsecs, [&](std::string_view bytes) {
            bytes = bytes.substr(0, size_t(size));
            written = writeAllAt(out, bytes, offset);
            offset += off_t(bytes.size());
            size -= off_t(bytes.size());
            return written && size > 0;
        });
    // A file that shrank meanwhile ends where it ends now.
    return written && (end == ReadEnd::EndOfFile || end == ReadEnd::Stopped);
}

} // namespace

bool copyRange(int in, int out, off_t offset, off_t size, char* buffer, size_t bufferSize)
{
    off_t from = offset;
    off_t to = offset;
    while (size > 0) {
        const ssize_t n = ::copy_file_range(in, &from, out, &to, size_t(size), 0);
        if (n == 0)
            return true;
        if (n > 0) {
            size -= n;
            continue;
        }
        if (errno == EINTR)
            continue;
        // Across file systems, or where the kernel has no way to copy.
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
            return copyThrough(in, out, from, size, buffer, bufferSize);
        return false;
    }
    return true;
}

off_t nextData(int fd, off_t offset)
{
    return ::lseek(fd, offset, SEEK_DATA);
}

off_t nextHole(int fd, off_t offset)
{
    return ::lseek(fd, offset, SEEK_HOLE);
}

bool statOf(int fd, struct stat& info)
{
    return ::fstat(fd, &info) == 0;
}

bool statOf(const std::string& path, struct stat& info)
{
    return ::stat(path.c_str(), &info) == 0;
}

bool reserve(int fd, off_t length)
{
    if (length == 0)
        return true; // fallocate refuses a length of 0
    // Keeping the size means a failure half-way leaves no zeros after the old content.
    int result;
    do {
        result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length);
    } while (result != 0 && errno == EINTR);
    if (result == 0 || errno != EOPNOTSUPP)
        return result == 0;
    // A file system without fallocate: the C library writes into each block that has no
    // data yet, which may grow the file, but still fails before any old byte is touched.
    do {
        result = ::posix_fallocate(fd, 0, length);
    } while (result == EINTR);
    errno = result;
    return result == 0;
}

bool truncate(int fd, off_t length)
{
    int result;
    do {
        result = ::ftruncate(fd, length);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool setMode(int fd, mode_t mode)
{
    return ::fchmod(fd, mode) == 0;
}

bool setOwner(int fd, uid_t owner, gid_t group)
{
    return ::fchown(fd, owner, group) == 0;
}

bool sync(int fd)
{
    return ::fsync(fd) == 0;
}

bool syncData(int fd)
{
    return ::fdatasync(fd) == 0;
}

namespace {

// Calls get(buffer, size) with a buffer that grows until the value fits; the value may
// grow between asking its size and reading it.
template <typename Get> bool readGrowing(std::string& value, Get get)
{
    for (;;) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0)
            return false;
        value.resize(static_cast<size_t>(size));
        const ssize_t read = get(value.data(), value.size());
        if (read >= 0) {
            value.resize(static_cast<size_t>(read));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

} // namespace

bool listAttributes(int fd, std::string& names)
{
    return readGrowing(names,
                       [fd](char* buffer, size_t size) { return ::flistxattr(fd, buffer, size); });
}

bool readAttribute(int fd, const std::string& name, std::string& value)
{
    return readGrowing(value, [fd, &name](char* buffer, size_t size) {
        return ::fgetxattr(fd, name.c_str(), buffer, size);
    });
}

bool writeAttribute(int fd, const std::string& name, std::string_view value)
{
    return ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) == 0;
}

bool removeAttribute(int fd, const std::string& name)
{
    return ::fremovexattr(fd, name.c_str()) == 0;
}

Wait lockExclusive(int fd, int msecs)
{
    // flock(2) cannot wait with a deadline, so it is asked again and again without waiting,
    // watching the request to end in between; often, so that a program that saves again
    // and again does not keep the lock from us.
    constexpr int RetryMsecs = 1;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(msecs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return Wait::Ready;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return Wait::Failed;
        const int left = msecsUntil(deadline);
        if (left == 0)
            return Wait::TimedOut;
        if (!pauseUnlessEnding(std::min(left, RetryMsecs)))
            return Wait::EndRequested;
    }
}

bool tryLockForWriting(int fd)
{
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int result;
    do {
        result = ::fcntl(fd, F_OFD_SETLK, &whole);
    } while (result != 0 && errno == EINTR);
    if (result != 0 && errno == EACCES)
        errno = EAGAIN;
    return result == 0;
}

Wait lockForWriting(int fd, int endingMsecs)
{
    // F_OFD_SETLKW cannot watch the request to end, so the lock is asked for without waiting,
    // at first often (the holder is another save, over in a moment), then less often.
    constexpr int FirstRetryMsecs = 1;
    constexpr int LastRetryMsecs = 50;
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int retryMsecs = FirstRetryMsecs;
    std::optional<SteadyClock::time_point> deadline;
    for (;;) {
        if (tryLockForWriting(fd))
            return Wait::Ready;
        if (errno != EAGAIN)
            return Wait::Failed;
        // A read lock keeps a write lock out as well, but is not another writer's: whoever
        // could read the file holds it, and waiting would let a reader hold every write.
        struct flock holder = whole;
        if (::fcntl(fd, F_OFD_GETLK, &holder) == 0 && holder.l_type == F_RDLCK) {
            errno = EAGAIN;
            return Wait::Failed;
        }
        if (!deadline && endRequested())
            deadline = SteadyClock::now() + std::chrono::milliseconds(endingMsecs);
        if (deadline) {
            const int left = msecsUntil(*deadline);
            if (left == 0)
                return Wait::EndRequested;
            ::poll(nullptr, 0, std::min(retryMsecs, left));
        } else {
            pauseUnlessEnding(
                retryMsecs); // cut short by the request to end, which sets the deadline
        }
        retryMsecs = std::min(retryMsecs * 2, LastRetryMsecs);
    }
}

void adviseHugePages(char* start, size_t size)
{
    if (size < 2 * 1024 * 1024)
        return;
    const auto page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t first = (uintptr_t(start) + page - 1) & ~(page - 1);
    const uintptr_t end = (uintptr_t(start) + size) & ~(page - 1);
    if (first < end)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

} // namespace store::posix
