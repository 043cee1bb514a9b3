#pragma once

#include <QObject>

class QGuiApplication;
class QSessionManager;
struct _IceConn; // libICE's, whose header stays out of here: its macros clash with Qt's

// The program's part in the desktop session (XSMP, through the toolkit's session manager),
// beyond saving the notes: how the session manager is to restart it at the next login, and
// going on without a session manager that has gone away.
class DesktopSession : public QObject {
    Q_OBJECT

public:
    // Describes the restart to application's session manager each time it saves the session,
    // and from now on outlives a broken connection to it: libICE's own handler for that ends
    // the process. One at a time.
    explicit DesktopSession(QGuiApplication& application);
    // Gives libICE its own handler back.
    ~DesktopSession() override;

    // The restart command, CurrentDirectory and restart style for the program in the current
    // folder (see SessionRestart).
    static void describeRestart(QSessionManager& manager);

signals:
    // The connection to the session manager broke (the manager was killed, or crashed), once
    // the event being handled is done. The program goes on without a session manager.
    void managerLost();

private:
    // In place of libICE's handler of a broken connection, which ends the process.
    static void onBrokenConnection(_IceConn* connection);
    void reportLoss();

    bool lost_ = false;
};
