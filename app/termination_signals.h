#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGHUP (the system shutting down, the terminal going away) into a Qt
// signal on the main thread. The signal handler only writes a byte into a pipe; all the
// work happens in the event loop, where it is safe.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received();

private:
    void drainPipe();

    QSocketNotifier* notifier_;
};
