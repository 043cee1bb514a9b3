#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (the system shutting down, Ctrl+C in the terminal, the terminal
// going away), caught in one of two ways; which one, and what a signal then does, is WaysOut's
// to say.
//
// endProcessAtOnce(): the handler ends the process at once with status 0, whatever the
// program waits for, without running anything of it.
//
// deliver(): the handler raises the request to end (store::requestEnd), so that the store's
// waits give up, writes a byte into a pipe, and the event loop turns it into received() on the
// main thread, where saving is safe.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // Makes the signals end the process at once.
    static void endProcessAtOnce();

    explicit TerminationSignals(QObject* parent = nullptr);
    // Gives the signals back their default action.
    ~TerminationSignals() override;

    // From now on the signals are delivered as received(); one that comes in before the event
    // loop runs waits in the pipe for it.
    void deliver();

signals:
    void received();

private:
    void drainPipe();

    QSocketNotifier* notifier_;
};
