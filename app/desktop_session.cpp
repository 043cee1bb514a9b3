#include "app/desktop_session.h"

#include "app/session_restart.h"

#include <QGuiApplication>
#include <QSessionManager>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <utility>

// Last: its macros (Bool, Status, True, False) would clash with the toolkit's headers.
#include <X11/ICE/ICElib.h>

namespace {

DesktopSession* current = nullptr;
IceIOErrorHandler previousHandler = nullptr;

// The working folder in the file system's bytes; empty when it has none (it was removed).
QByteArray currentFolder()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? QByteArray() : QByteArray::fromStdString(folder.native());
}

// Puts, under the connection's descriptor number, the read end of a pipe whose write end
// stays open for good: it never becomes readable, so the toolkit's watch on the descriptor
// falls silent instead of calling on a dead connection over and over. The number stays
// taken, so no file opened later can be mistaken for the connection.
void silenceDescriptor(int descriptor)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    ::dup3(ends[0], descriptor, O_CLOEXEC);
    ::close(ends[0]);
}

} // namespace

// libICE's default ends the process here, typed notes and all. This one may be called in the
// middle of the toolkit's own talk with the manager, so the program hears of the loss once
// the event being handled is done.
void DesktopSession::onBrokenConnection(IceConn connection)
{
    silenceDescriptor(IceConnectionNumber(connection));
    if (current)
        QMetaObject::invokeMethod(current, &DesktopSession::reportLoss, Qt::QueuedConnection);
}

DesktopSession::DesktopSession(QGuiApplication& application)
{
    current = this;
    previousHandler = IceSetIOErrorHandler(onBrokenConnection);
    connect(&application, &QGuiApplication::saveStateRequest, this, &describeRestart,
            Qt::DirectConnection);
}

DesktopSession::~DesktopSession()
{
    IceSetIOErrorHandler(previousHandler);
    current = nullptr;
}

void DesktopSession::describeRestart(QSessionManager& manager)
{
    const SessionRestart restart =
        SessionRestart::of(QCoreApplication::applicationFilePath(), currentFolder());
    if (!restart.folder.isEmpty())
        manager.setManagerProperty(QStringLiteral("CurrentDirectory"), restart.folder);
    if (restart.restartable)
        manager.setRestartCommand(
            restart.command(manager.sessionId() + u'_' + manager.sessionKey()));
    manager.setRestartHint(restart.restartable ? QSessionManager::RestartIfRunning
                                               : QSessionManager::RestartNever);
}

void DesktopSession::reportLoss()
{
    if (std::exchange(lost_, true))
        return;
    std::fputs("mernot: the connection to the session manager broke; going on without it\n",
               stderr);
    emit managerLost();
}
