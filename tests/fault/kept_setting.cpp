#include "tests/fault/kept_setting.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In the keeper, between fork and _exit: only async-signal-safe calls.
[[noreturn]] void keep(int readEnd, const char* path, const char* value, size_t size)
{
    ::setsid(); // a kill of the test's process group leaves the keeper alone
    // Nothing inherited stays open but the pipe: a test runner waits until every holder
    // of the test's output has closed it.
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd)
        ::dup2(null, fd);
    for (int fd = 3; fd < 1024; ++fd) {
        if (fd != readEnd)
            ::close(fd);
    }
    char ignored;
    while (::read(readEnd, &ignored, 1) != 0) {
    }
    const int setting = ::open(path, O_WRONLY);
    const bool written = setting >= 0 && ::write(setting, value, size) == ssize_t(size);
    ::_exit(written ? 0 : 1);
}

} // namespace

KeptSetting::KeptSetting(const QString& path)
{
    QFile setting(path);
    if (!setting.open(QIODevice::ReadOnly))
        return;
    original_ = setting.readAll();
    int ends[2];
    if (original_.isEmpty() || ::pipe2(ends, O_CLOEXEC) != 0)
        return;
    // Everything the keeper needs, made before the fork.
    const QByteArray name = QFile::encodeName(path);
    const pid_t child = ::fork();
    if (child == 0)
        keep(ends[0], name.constData(), original_.constData(), size_t(original_.size()));
    ::close(ends[0]);
    if (child < 0) {
        ::close(ends[1]);
        return;
    }
    keeper_ = child;
    pipe_ = ends[1];
}

KeptSetting::~KeptSetting()
{
    if (keeper_ <= 0)
        return;
    ::close(pipe_);
    int status = 0;
    while (::waitpid(keeper_, &status, 0) < 0 && errno == EINTR) {
    }
}
