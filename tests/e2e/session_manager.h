#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

// libSM's handles; its headers stay out of here, as their macros clash with Qt's.
struct _IceConn;
struct _IceListenObj;
struct _SmsConn;

// A small X session manager (XSMP, through libSM) for one client, run on the test's own
// thread: nothing happens between the calls, and each call handles the protocol's messages
// until what it waits for has arrived, within a bounded time. The client finds it through
// the SESSION_MANAGER variable, set to address(). One at a time: libSM keeps the callback
// for new clients globally.
class SessionManager {
public:
    SessionManager();
    ~SessionManager();
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    // Listens on a local socket; false with errorString() when it cannot.
    bool start();
    QString errorString() const { return error_; }
    // The value of SESSION_MANAGER for the client.
    QString address() const { return address_; }

    // Waits until a client has connected and registered. A Qt client connects while its
    // application object is made, and waits for the answer there.
    bool waitForClient();
    // Sends "save yourself" (both the global and the local state, no interaction) and waits
    // for the client's "save yourself done"; the client's answer (success), or nothing when
    // none came. A checkpoint (shutdown false) is then completed with "save complete".
    std::optional<bool> saveYourself(bool shutdown);
    // Sends "die", the end of the session, and waits until the client has gone.
    bool die();
    // Breaks the connection to the client without a word, as when the manager is killed.
    void breakConnection();

    // The properties the client has set, by name: each value's bytes (one for a single
    // value, such as CurrentDirectory, or a CARD8 such as RestartStyleHint; a list for a
    // command).
    const QMap<QByteArray, QList<QByteArray>>& properties() const { return properties_; }

private:
    friend struct SessionManagerCallbacks;

    bool handleMessagesUntil(const std::function<bool()>& done);
    void dropClient();

    int listenerCount_ = 0;
    _IceListenObj** listeners_ = nullptr;
    QString address_;
    _IceConn* ice_ = nullptr;
    _SmsConn* client_ = nullptr;
    bool registered_ = false;
    std::optional<bool> saveDone_;
    QMap<QByteArray, QList<QByteArray>> properties_;
    QString error_;
};
