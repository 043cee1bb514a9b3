#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (the system shutting down, Ctrl+C in the terminal, the terminal
// going away) in the two stages of the program's life.
//
// Until the sheet holds the whole of the notes (the toolkit starting, the notes loading, a
// start-up message box, the rest of a large load going into the sheet after the first
// paint) a signal ends the process at once with status 0: nothing can have been typed yet,
// and a load that blocks, a message box nobody answers or a long fill must not keep the
// program from ending.
//
// Once deliver() has run, the handler only writes a byte into a pipe and the event loop
// turns it into received() on the main thread, where saving is safe.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // Makes the signals end the process at once; call first thing, before anything can block.
    static void endProcessAtOnce();

    explicit TerminationSignals(QObject* parent = nullptr);
    // Gives the signals back their default action.
    ~TerminationSignals() override;

    // From now on the signals are delivered as received(). Call once the sheet holds the
    // whole of the notes, before any event that could change it: a signal that comes in
    // between waits in the pipe for the event loop.
    void deliver();

signals:
    void received();

private:
    void drainPipe();

    QSocketNotifier* notifier_;
};
