#pragma once

#include <string>
#include <string_view>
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

} // namespace store::posix
