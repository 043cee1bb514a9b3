#pragma once

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>

// Every system call of the store goes through here, so that the rules for interrupted
// calls, short transfers and waits live in one place: here the open files, their
// descriptors, data, waits, locks, status and attributes; in store/posix_names.h the names
// in folders, links and the process itself; in store/posix_pipe.h the two calls of the
// request to end. Each function returns false (or -1, or an invalid descriptor) with errno
// set on failure, unless it says otherwise.
//
// No wait of these functions outlasts a request to end the process (store/end_request.h):
// a wait watches the request's descriptor beside what it waits for and gives up with
// ECANCELED once the end is requested.
namespace store::posix {

// Owns one file descriptor and closes it when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : fd_(fd)
    {
    }
    UniqueFd(UniqueFd&& other) noexcept
        : fd_(other.release())
    {
    }
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    // The descriptor, still owned here; -1 when there is none.
    int get() const { return fd_; }
    // Whether a descriptor is owned.
    explicit operator bool() const { return fd_ >= 0; }
    // Hands the descriptor over without closing it: the caller owns it now.
    int release();
    // Closes now and reports whether the kernel accepted the close.
    bool close();

private:
    int fd_ = -1;
};

// --- Opening ---

// open(2), close-on-exec.
UniqueFd openFile(const std::string& path, int flags, mode_t mode = 0);

// Opens without waiting for anyone: a FIFO opened for reading would wait for a writer, and
// for writing fails with ENXIO at once when it has no reader. The descriptor stays
// non-blocking, so that every later wait on it goes through the waits below.
UniqueFd openWithoutWaiting(const std::string& path, int flags);

// A folder, for locking, syncing and listing.
UniqueFd openFolder(const std::string& path);

// --- Reading and writing ---

// read(2) of up to size bytes: the count read, 0 at the end, -1 on failure (EAGAIN when
// a non-blocking descriptor has nothing yet).
ssize_t readSome(int fd, char* buffer, size_t size);

// What the waits' limits are measured on: the steady clock, which setting the date or the
// time of day does not move. It is not the wall clock that names kept copies
// (store/wall_clock.h), which tests set: a wait lasts real time whatever that clock says, and
// only how long it has lasted matters, never when.
using SteadyClock = std::chrono::steady_clock;

// How a wait ended.
enum class Wait {
    Ready,        // what was waited for came
    TimedOut,     // it did not come in time
    EndRequested, // the process was asked to end
    Failed,       // poll(2) failed; errno tells why
};

// Waits until fd is ready for events (POLLIN, POLLOUT), for at most msecs.
Wait waitFor(int fd, short events, int msecs);

// How a read of chunks ended.
enum class ReadEnd {
    EndOfFile,    // the physical end
    Stopped,      // the consumer asked to stop
    Failed,       // a read failed; errno tells why
    Stalled,      // nothing came for the idle time
    TooSlow,      // the waits for what came took more than the total time
    EndRequested, // the process was asked to end while waiting
};

// The one chunked read loop: reads fd into buffer, chunk after chunk, and hands each to
// consume(std::string_view), which returns false to stop. A descriptor with nothing to
// read yet (a FIFO whose writer is slow) is waited for at most idleMsecs at a time, and,
// unless totalMsecs is negative, no longer than totalMsecs after the first wait began (the
// reads between count too): a writer that sends a byte now and then holds nobody for long.
template <typename Consume>
ReadEnd readChunks(int fd, char* buffer, size_t size, int idleMsecs, int totalMsecs,
                   Consume&& consume)
{
    std::optional<SteadyClock::time_point> deadline;
    for (;;) {
        const ssize_t n = readSome(fd, buffer, size);
        if (n == 0)
            return ReadEnd::EndOfFile;
        if (n > 0) {
            if (!consume(std::string_view(buffer, size_t(n))))
                return ReadEnd::Stopped;
            continue;
        }
        if (errno != EAGAIN)
            return ReadEnd::Failed;
        int wait = idleMsecs;
        if (totalMsecs >= 0) {
            if (!deadline)
                deadline = SteadyClock::now() + std::chrono::milliseconds(totalMsecs);
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - SteadyClock::now());
            if (left.count() <= 0)
                return ReadEnd::TooSlow;
            if (left.count() < wait)
                wait = int(left.count());
        }
        switch (waitFor(fd, POLLIN, wait)) {
        case Wait::Ready:
            break;
        case Wait::TimedOut:
            if (wait < idleMsecs)
                return ReadEnd::TooSlow;
            return ReadEnd::Stalled;
        case Wait::EndRequested:
            return ReadEnd::EndRequested;
        case Wait::Failed:
            return ReadEnd::Failed;
        }
    }
}

// The same with no limit on the waits in all: each waits at most idleMsecs.
template <typename Consume>
ReadEnd readChunks(int fd, char* buffer, size_t size, int idleMsecs, Consume&& consume)
{
    return readChunks(fd, buffer, size, idleMsecs, -1, std::forward<Consume>(consume));
}

// Writes every byte, at the file position or from offset on. A reader that takes nothing
// (a FIFO's) is waited for at most MaxWriteWaitMsecs at a time, then the write fails with
// ETIMEDOUT. False with errno set (ENOSPC for a full disk, EPIPE for a reader that left).
inline constexpr int MaxWriteWaitMsecs = 5000;
bool writeAll(int fd, std::string_view bytes);
bool writeAllAt(int fd, std::string_view bytes, off_t offset);

// Copies size bytes from offset in in to the same offset in out, in the kernel where it
// can (copy_file_range), else through buffer.
bool copyRange(int in, int out, off_t offset, off_t size, char* buffer, size_t bufferSize);

// Where the next data, or the next hole, at or after offset begins (lseek SEEK_DATA and
// SEEK_HOLE); -1 with ENXIO when there is no data after offset.
off_t nextData(int fd, off_t offset);
off_t nextHole(int fd, off_t offset);

// --- Status and metadata ---

// The status of the open file fd (fstat).
bool statOf(int fd, struct stat& info);
// The status of the file path leads to, symbolic links followed (stat); a link's own status
// is linkStatOf's (store/posix_names.h).
bool statOf(const std::string& path, struct stat& info);

// Makes sure the blocks for the first length bytes are allocated, so that writing them
// cannot fail for want of space, without changing the file's size or content.
bool reserve(int fd, off_t length);
// Makes the file length bytes long, cutting it or adding zeros (ftruncate).
bool truncate(int fd, off_t length);
// Gives the file the permission bits in mode, set-ID and sticky bits included (fchmod).
bool setMode(int fd, mode_t mode);
// Gives the file this owner and group (fchown).
bool setOwner(int fd, uid_t owner, gid_t group);

// Asks for the memory from start on to be backed by huge pages where the system offers them
// on request; only advice, so nothing tells whether it was taken. Below the common huge
// page of 2 MiB there is nothing to gain, and advising part of the heap would only cut it
// into more areas, so less is left alone.
void adviseHugePages(char* start, size_t size);

// Makes the file's content and metadata durable (fsync), or its content alone (fdatasync).
bool sync(int fd);
bool syncData(int fd);

// Extended attributes of an open file: the NUL-separated list of names, one value.
bool listAttributes(int fd, std::string& names);
bool readAttribute(int fd, const std::string& name, std::string& value);
bool writeAttribute(int fd, const std::string& name, std::string_view value);
bool removeAttribute(int fd, const std::string& name);

// --- Waiting for others ---

// An exclusive flock(2): taken at once, or waited for at most msecs (Wait::Ready once
// it is held).
Wait lockExclusive(int fd, int msecs);

// An exclusive lock of the open file itself (fcntl F_OFD_SETLK), which needs fd open for
// writing and goes with the last descriptor of it, also when the process dies: taken at once
// or not at all (false with EAGAIN when another holds it).
bool tryLockForWriting(int fd);
// A write lock on the whole of fd, which must be open for writing (fcntl F_OFD_SETLK: held by
// the open file, so by no one who cannot write the file): taken as soon as nobody else holds
// it, however long that takes; but once the process is asked to end, waited for at most
// endingMsecs more, then Wait::EndRequested. A read lock in the way is no writer's and is
// not waited for: Wait::Failed with EAGAIN.
Wait lockForWriting(int fd, int endingMsecs);

} // namespace store::posix
