#pragma once

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

// Every system call the notes file makes goes through here, so that the rules for
// interrupted calls and short transfers live in one place.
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

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();
    // Closes now and reports whether the kernel accepted the close (errno on failure).
    bool close();

private:
    int fd_ = -1;
};

// open(2); an invalid UniqueFd with errno set on failure.
UniqueFd openFile(const std::string& path, int flags, mode_t mode = 0);

// read(2) of up to size bytes: the count read, 0 at the end, -1 with errno on failure.
ssize_t readSome(int fd, char* buffer, size_t size);

// Writes every byte or returns false with errno set (ENOSPC for a full disk).
bool writeAll(int fd, std::string_view bytes);

// Writes every byte from offset on, whatever the file position; false with errno set.
bool writeAllAt(int fd, std::string_view bytes, off_t offset);

// fstat(2) and stat(2), which follows symbolic links; false with errno set on failure.
bool statOf(int fd, struct stat& info);
bool statOf(const std::string& path, struct stat& info);

// Sets or clears O_NONBLOCK; false with errno set on failure.
bool setNonBlocking(int fd, bool on);

// An exclusive flock(2), waited for; false with errno set when the file cannot be locked.
bool lockExclusive(int fd);

// Makes the file's content and metadata durable (fsync), or its content alone (fdatasync).
bool sync(int fd);
bool syncData(int fd);

// Makes sure the blocks for the first length bytes are allocated, so that writing them
// cannot fail for want of space, without changing the file's size or content; 0, or the
// error number (ENOSPC on a full disk).
int reserve(int fd, off_t length);

// fchmod(2); false with errno set on failure.
bool setMode(int fd, mode_t mode);

// ftruncate(2); false with errno set on failure.
bool truncate(int fd, off_t length);

// Fills buffer with bytes from the kernel's random source; false if it cannot.
bool randomBytes(void* buffer, size_t size);

// The process's file mode creation mask, read without changing it, so that no other
// thread creates a file under a mask set for a moment.
mode_t currentUmask();

} // namespace store::posix
