#include "store/end_request.h"

#include <QTest>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool isReadable(int fd)
{
    pollfd watched{.fd = fd, .events = POLLIN, .revents = 0};
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & POLLIN) != 0;
}

void requestFromHandler(int)
{
    store::requestEnd();
}

} // namespace

// The request to end, as the termination signals make it and the program's waits watch it.
class tst_EndRequest : public QObject {
    Q_OBJECT

private slots:
    // First: its child must be forked before this process has made the descriptor.
    void requestBeforeDescriptorIsKept();
    void signalMakesDescriptorReadableForGood();
};

void tst_EndRequest::signalMakesDescriptorReadableForGood()
{
    const int fd = store::endRequestDescriptor();
    QVERIFY(fd >= 0);
    QVERIFY(!store::endRequested());
    QVERIFY(!isReadable(fd));

    struct sigaction action = {};
    action.sa_handler = requestFromHandler;
    QCOMPARE(::sigaction(SIGUSR1, &action, nullptr), 0);
    QCOMPARE(::raise(SIGUSR1), 0);

    QVERIFY(store::endRequested());
    QVERIFY(isReadable(fd));
    // Nobody drains it: a second wait, and a third, give up at once too.
    QVERIFY(isReadable(fd));
    store::requestEnd();
    QVERIFY(isReadable(fd));
    QCOMPARE(store::endRequestDescriptor(), fd);
}

// In a child of its own, since a request cannot be taken back.
void tst_EndRequest::requestBeforeDescriptorIsKept()
{
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Asked before the descriptor exists: making it must not lose the request.
        store::requestEnd();
        ::_exit(isReadable(store::endRequestDescriptor()) && store::endRequested() ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

QTEST_GUILESS_MAIN(tst_EndRequest)
#include "tst_end_request.moc"
