#pragma once

#include <cstddef>
#include <sys/types.h>

// The two system calls of the request to end the process (store/end_request.h): a pipe to
// make and one write into it. They lie under the rest of the seam, whose waits watch that
// request, so the request can use them without depending on what depends on it. Both are
// safe in a signal handler.
namespace store::posix {

// A pipe, close-on-exec and non-blocking at both ends: ends[0] to read, ends[1] to write.
bool makePipe(int ends[2]) noexcept;

// One write(2), nothing more: safe in a signal handler. The count written or -1.
ssize_t writeOnce(int fd, const void* bytes, size_t size) noexcept;

} // namespace store::posix
