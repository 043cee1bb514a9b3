#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGHUP (the system shutting down, the terminal going away) in the two stages
// of the program's life.
//
// Before the event loop runs (the toolkit starting, the notes loading, a start-up message
// box) a signal ends the process at once with status 0: nothing can have been typed yet, and
// a load that blocks, or a message box nobody answers, must not keep the program from ending.
//
// Once deliver() has run, the handler only writes a byte into a pipe and the event loop
// turns it into received() on the main thread, where saving is safe.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // Makes both signals end the process at once; call first thing, before anything can block.
    static void endProcessAtOnce();

    explicit TerminationSignals(QObject* parent = nullptr);
    // Gives both signals back their default action.
    ~TerminationSignals() override;

    // From now on both signals are delivered as received(). Call right before the event loop
    // runs: a signal that comes in between waits in the pipe for the loop.
    void deliver();

signals:
    void received();

private:
    void drainPipe();

    QSocketNotifier* notifier_;
};
