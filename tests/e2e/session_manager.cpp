/*
 * The manager's side of the X session protocol is played here for one client at a time, on libSM
 * and libICE. start() opens the listeners and builds the address; after that nothing happens in
 * the background. waitForClient(), saveYourself() and die() each run handleMessagesUntil(), which
 * accepts the connection and lets the libraries call the callbacks. Those record the client's
 * answers in registered_, saveDone_ and properties_, the state the waits look at. dropClient()
 * brings everything back to no client.
 */
#include "tests/e2e/session_manager.h"

#include <QDeadlineTimer>
#include <QList>

#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

namespace {

// Each wait has this limit to itself; a sequence of waits can take longer.
constexpr int ReplyTimeoutMs = 15000;

// Only clients on this machine's local socket: the listeners also take other transports.
Bool localClientsOnly(char* hostName)
{
    // An id such as "local/box:/tmp/x" passes and "tcp/box:4000" does not.
    return std::strncmp(hostName, "local/", 6) == 0;
}

// A client that goes away (the program ending) is expected; the library's default handler
// would end the test process instead.
void ignoreBrokenConnection(IceConn) {}

SessionManager* manager(SmPointer data)
{
    // The pointer is the `this` that start() gave to SmsInitialize(), so the manager must stay at
    // its address while clients can call.
    return static_cast<SessionManager*>(data);
}

} // namespace

// The client's requests this manager does not act on: a request for interaction is granted
// at once.
namespace {

void deleteProperties(SmsConn, SmPointer, int count, char** names)
{
    // The callback owns the names and their array, so both are freed although nothing is deleted.
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void getProperties(SmsConn connection, SmPointer)
{
    // The client is told that it has no properties, even after setProperties() has stored some.
    SmsReturnProperties(connection, 0, nullptr);
}

void interactRequest(SmsConn connection, SmPointer, int)
{
    SmsInteract(connection);
}

void interactDone(SmsConn, SmPointer, Bool) {}

void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void saveYourselfPhase2Request(SmsConn connection, SmPointer)
{
    SmsSaveYourselfPhase2(connection);
}

void closeConnection(SmsConn, SmPointer, int count, char** reasons)
{
    // Only the reasons are released here. The client itself is dropped in handleMessagesUntil(),
    // once reading shows that the connection has ended.
    SmFreeReasons(count, reasons);
}

} // namespace

// Where libSM's calls reach the manager's state.
struct SessionManagerCallbacks {
    static Status newClient(SmsConn connection, SmPointer data, unsigned long* mask,
                            SmsCallbacks* callbacks, char** failureReason);
    static void setProperties(SmsConn connection, SmPointer data, int count, SmProp** properties);
};

void SessionManagerCallbacks::setProperties(SmsConn, SmPointer data, int count, SmProp** properties)
{
    for (int i = 0; i < count; ++i) {
        QList<QByteArray> values;
        for (int v = 0; v < properties[i]->num_vals; ++v) {
            const SmPropValue& value = properties[i]->vals[v];
            // Taken by length, because a value may contain zero bytes, and copied, because the
            // property is freed below.
            values.append(QByteArray(static_cast<const char*>(value.value), value.length));
        }
        manager(data)->properties_.insert(QByteArray(properties[i]->name), values);
        SmFreeProperty(properties[i]);
    }
    std::free(properties);
}

SessionManager::SessionManager()
{
    // The handler holds for the whole process, not just for this object.
    IceSetIOErrorHandler(ignoreBrokenConnection);
}

SessionManager::~SessionManager()
{
    // The client's connection is closed before the listeners it came through are freed.
    dropClient();
    if (listeners_)
        IceFreeListenObjs(listenerCount_, listeners_);
}

bool SessionManager::start()
{
    char error[256] = "";
    // The listeners are opened only if SmsInitialize() succeeded, so the error text comes from
    // whichever call failed.
    if (!SmsInitialize("mernot-test", "1", SessionManagerCallbacks::newClient, this,
                       localClientsOnly, sizeof error, error) ||
        !IceListenForConnections(&listenerCount_, &listeners_, sizeof error, error)) {
        error_ = QStringLiteral("cannot start the session manager: %1").arg(error);
        return false;
    }
    QStringList local;
    for (int i = 0; i < listenerCount_; ++i) {
        IceSetHostBasedAuthProc(listeners_[i], localClientsOnly);
        char* id = IceGetListenConnectionString(listeners_[i]);
        // Other transports are left out of the address, so the client is never pointed at a
        // listener that would refuse it.
        if (std::strncmp(id, "local/", 6) == 0)
            local.append(QString::fromLocal8Bit(id));
        std::free(id);
    }
    if (local.isEmpty()) {
        error_ = QStringLiteral("the session manager has no local socket");
        return false;
    }
    // Set only after everything worked: startInSession() takes an empty address as a manager still
    // to be started.
    address_ = local.join(u',');
    return true;
}

Status SessionManagerCallbacks::newClient(SmsConn connection, SmPointer data, unsigned long* mask,
                                          SmsCallbacks* callbacks, char**)
{
    SessionManager* self = manager(data);
    self->client_ = connection;
    // A new client must not appear to have the properties of the one before.
    self->properties_.clear();
    *callbacks = {};
    callbacks->register_client.callback = [](SmsConn client, SmPointer clientData,
                                             char*) -> Status {
        char* id = SmsGenerateClientID(client);
        char fallback[] = "1mernot-test";
        // Should the library fail to generate an id, the fixed one still lets the client register;
        // free() accepts the null.
        const Status replied = SmsRegisterClientReply(client, id ? id : fallback);
        std::free(id);
        manager(clientData)->registered_ = replied != 0;
        return replied;
    };
    callbacks->save_yourself_done.callback = [](SmsConn, SmPointer clientData, Bool success) {
        // False is an answer too: the client tried to save and failed. No value means that it has
        // not answered yet.
        manager(clientData)->saveDone_ = success != 0;
    };
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = saveYourselfPhase2Request;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = SessionManagerCallbacks::setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    // Only these three callbacks use the manager. The others get the null left by the clearing
    // above and must not read their data argument.
    callbacks->register_client.manager_data = data;
    callbacks->save_yourself_done.manager_data = data;
    callbacks->set_properties.manager_data = data;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    // Nonzero accepts the client. The mask has a bit for each callback set above, so a further
    // callback needs its bit as well.
    return 1;
}

bool SessionManager::waitForClient()
{
    if (handleMessagesUntil([this] { return registered_; }))
        return true;
    error_ = QStringLiteral("no client registered with the session manager");
    return false;
}

std::optional<bool> SessionManager::saveYourself(bool shutdown)
{
    // No value stands for no registered client or no answer in time; true and false are the
    // client's own report.
    if (!registered_)
        return std::nullopt;
    // An answer left from an earlier save would end the wait at once.
    saveDone_.reset();
    SmsSaveYourself(client_, SmSaveBoth, shutdown, SmInteractStyleNone, False);
    if (!handleMessagesUntil([this] { return saveDone_.has_value(); })) {
        error_ = QStringLiteral("the client did not answer \"save yourself\"");
        return std::nullopt;
    }
    // After a shutdown save the client is left waiting for what comes next, such as die();
    // otherwise this tells it to carry on.
    if (!shutdown)
        SmsSaveComplete(client_);
    return saveDone_;
}

bool SessionManager::die()
{
    if (!registered_)
        return false;
    SmsDie(client_);
    // The client shows that it obeyed by closing the connection, upon which dropClient() clears
    // ice_.
    if (handleMessagesUntil([this] { return ice_ == nullptr; }))
        return true;
    error_ = QStringLiteral("the client stayed connected after \"die\"");
    return false;
}

bool SessionManager::handleMessagesUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(ReplyTimeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Built anew on each pass, since accepting or losing a client changes what to wait for.
        // While one is connected the listeners are not watched, so a second client has to wait.
        QList<pollfd> descriptors;
        if (ice_)
            descriptors.append({IceConnectionNumber(ice_), POLLIN, 0});
        else
            for (int i = 0; i < listenerCount_; ++i)
                descriptors.append({IceGetListenConnectionNumber(listeners_[i]), POLLIN, 0});
        // A timeout or an interrupted poll is no failure by itself: the loop checks the condition
        // again, then the deadline.
        if (::poll(descriptors.data(), nfds_t(descriptors.size()), int(deadline.remainingTime())) <=
            0)
            continue;
        if (ice_) {
            // The callbacks run inside this call, on the test's own thread, so the flags need no
            // locking.
            if (IceProcessMessages(ice_, nullptr, nullptr) != IceProcessMessagesSuccess)
                dropClient();
            continue;
        }
        for (int i = 0; i < listenerCount_; ++i) {
            // Entry i belongs to listener i because the list was filled in that order with no
            // client connected.
            if (descriptors[i].revents & POLLIN) {
                IceAcceptStatus status;
                // Accepting only opens the connection. Its setup, newClient() and the registration
                // follow from messages read on later passes.
                ice_ = IceAcceptConnection(listeners_[i], &status);
                if (status != IceAcceptSuccess)
                    ice_ = nullptr;
                break;
            }
        }
    }
    return true;
}

void SessionManager::breakConnection()
{
    // The client reads the end of the connection, as when the kernel closes a killed
    // manager's socket.
    if (ice_)
        ::shutdown(IceConnectionNumber(ice_), SHUT_RDWR);
    dropClient();
}

void SessionManager::dropClient()
{
    // The session layer sits on the ICE connection, so it is cleaned up first.
    if (client_)
        SmsCleanUp(client_);
    if (ice_) {
        // Without this, closing would first negotiate with a client that may no longer answer.
        IceSetShutdownNegotiation(ice_, False);
        IceCloseConnection(ice_);
    }
    client_ = nullptr;
    ice_ = nullptr;
    // From here saveYourself() and die() refuse to run. properties_ and saveDone_ are kept, so
    // they can still be read after the client has gone.
    registered_ = false;
}
