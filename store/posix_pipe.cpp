/*
 * Makes the non-blocking pipe and writes to it once, without retrying interrupted or short writes.
 */
#include "store/posix_pipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace store::posix {

bool makePipe(int ends[2]) noexcept
{
    return ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0;
}

ssize_t writeOnce(int fd, const void* bytes, size_t size) noexcept
{
    return ::write(fd, bytes, size);
}

} // namespace store::posix
