#include "tests/e2e/clipboard_owner.h"

#include "tests/e2e/child_process.h"

#include <QDeadlineTimer>
#include <QThread>

ClipboardOwner::ClipboardOwner(const XServer& server)
    : server_(server)
{
}

ClipboardOwner::~ClipboardOwner()
{
    stopProcess(xclip_);
}

bool ClipboardOwner::offer(const QByteArray& utf8)
{
    stopProcess(xclip_);
    xclip_.setProcessEnvironment(server_.clientEnvironment());
    killWithParent(xclip_);
    xclip_.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                           QStringLiteral("clipboard"), QStringLiteral("-in")});
    if (!xclip_.waitForStarted()) {
        error_ = QStringLiteral("xclip: %1").arg(xclip_.errorString());
        return false;
    }
    // Without an event loop the input reaches xclip only when waited for, a part at a time.
    xclip_.write(utf8);
    while (xclip_.bytesToWrite() > 0) {
        if (!xclip_.waitForBytesWritten()) {
            error_ = QStringLiteral("xclip: %1").arg(xclip_.errorString());
            return false;
        }
    }
    xclip_.closeWriteChannel();
    // xclip takes the clipboard once it has read all of its input; a paste of our own tells
    // when.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && xclip_.state() == QProcess::Running) {
        const std::optional<QByteArray> pasted = server_.run(
            QStringLiteral("xclip"),
            {QStringLiteral("-out"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
        if (pasted == utf8)
            return true;
        QThread::msleep(100);
    }
    error_ = QStringLiteral("the clipboard does not hold the text; xclip said: %1")
                 .arg(QString::fromLocal8Bit(xclip_.readAll()));
    return false;
}
