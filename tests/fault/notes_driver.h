#pragma once

#include <QProcess>
#include <QStringList>

// The mernot_notes_driver program running in a process of its own (see
// notes_driver_main.cpp for its commands). A driver still running when the object goes
// away is killed, so a failed test leaves no process behind.
class NotesDriver {
public:
    explicit NotesDriver(const QStringList& arguments);
    // Runs the driver as that user, with the user's own group and supplementary groups.
    NotesDriver(const QString& user, const QStringList& arguments);
    // Runs the driver under wrapper, a command line that runs the program after it (strace
    // with its options); as that user unless user is empty.
    NotesDriver(const QStringList& wrapper, const QString& user, const QStringList& arguments);
    ~NotesDriver();
    NotesDriver(const NotesDriver&) = delete;
    NotesDriver& operator=(const NotesDriver&) = delete;

    // The driver's executable, for tests that start it under another program (strace).
    static QString program();

    qint64 pid() const { return pid_; }
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }

    // Waits until a save command announces that its save starts; false if it never does.
    bool waitUntilSaving();
    // Waits for the next line of output and tells whether it is line.
    bool waitForLine(const QByteArray& line);
    // Writes a line to the driver's standard input.
    void tell(const QByteArray& line);
    // Closes the driver's standard input (ends a hold).
    void endInput();
    void kill();
    // Waits for the end and tells whether the driver exited with status 0; a driver that
    // hangs counts as a failure after a minute.
    bool finish();
    // Waits for the end like finish and returns the exit status; -1 for a hang or a crash.
    int exitCode();
    // Notices an end without waiting.
    void poll();
    QByteArray output();
    QString errorOutput();

private:
    QProcess process_;
    qint64 pid_ = 0; // kept, since QProcess forgets it once the process has ended
};
