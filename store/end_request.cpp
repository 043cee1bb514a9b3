#include "store/end_request.h"

#include "store/posix_pipe.h"

#include <atomic>
#include <cerrno>

namespace store {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

std::atomic<bool> requested{false};
// The pipe's end that requestEnd() writes one byte into; -1 until the pipe is made. Its
// read end is never read, so once the byte is in, the pipe stays readable for good.
std::atomic<int> writeEnd{-1};

void wakeWaiters() noexcept
{
    const int fd = writeEnd.load();
    if (fd < 0)
        return;
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = posix::writeOnce(fd, &byte, 1); // full: readable
    errno = savedErrno;
}

int makePipe()
{
    int ends[2];
    if (!posix::makePipe(ends))
        return -1;
    writeEnd.store(ends[1]);
    // A request that came before the pipe existed found nothing to write into.
    if (requested.load())
        wakeWaiters();
    return ends[0];
}

} // namespace

void requestEnd() noexcept
{
    requested.store(true);
    wakeWaiters();
}

bool endRequested() noexcept
{
    return requested.load();
}

int endRequestDescriptor()
{
    static const int readEnd = makePipe();
    return readEnd;
}

} // namespace store
