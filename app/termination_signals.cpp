#include "app/termination_signals.h"

#include "store/end_request.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1}; // [0] read by the event loop, [1] written by the handler

void writeToPipe(int)
{
    // First, so that a save waiting for a lock or a FIFO gives up and the event loop can
    // take the signal.
    store::requestEnd();
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

// Whatever thread takes the signal and whatever call it interrupts, _exit ends the whole
// process without running anything of the program.
void endAtOnce(int)
{
    ::_exit(0);
}

// SA_RESTART for the pipe's handler, which returns: the system call it interrupted goes on.
void setHandlers(void (*handler)(int), int flags = 0)
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

void TerminationSignals::endProcessAtOnce()
{
    setHandlers(endAtOnce);
}

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        qFatal("Cannot create the signal pipe");
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drainPipe);
}

TerminationSignals::~TerminationSignals()
{
    setHandlers(SIG_DFL);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TerminationSignals::deliver()
{
    store::endRequestDescriptor(); // made now: a signal handler cannot make it
    setHandlers(writeToPipe, SA_RESTART);
}

void TerminationSignals::drainPipe()
{
    char bytes[16];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    emit received();
}
