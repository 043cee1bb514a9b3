/*
 * Starts the driver program as a child process and lets a test step through its run over the
 * child's standard streams. The shorter constructors delegate to the last, which builds the
 * command line and waits for the start. A test then reads announcements with waitForLine, answers
 * with tell or endInput, and ends with kill, finish or exitCode. Lines taken by waitForLine are
 * gone from what output returns later.
 */
#include "tests/fault/notes_driver.h"

namespace {

constexpr int StartMsecs = 30'000;
constexpr int FinishMsecs = 60'000;

} // namespace

NotesDriver::NotesDriver(const QStringList& arguments)
    : NotesDriver({}, {}, arguments)
{
}

NotesDriver::NotesDriver(const QString& user, const QStringList& arguments)
    : NotesDriver({}, user, arguments)
{
}

NotesDriver::NotesDriver(const QStringList& wrapper, const QString& user,
                         const QStringList& arguments)
{
    QStringList command = wrapper;
    if (!user.isEmpty())
        command << "setpriv"
                << "--reuid" << user << "--regid" << user << "--init-groups";
    command << MERNOT_NOTES_DRIVER << arguments;
    // start takes the list by reference, so it sees it without the program name whichever argument
    // is evaluated first.
    process_.start(command.takeFirst(), command);
    process_.waitForStarted(StartMsecs);
    pid_ = process_.processId();
}

NotesDriver::~NotesDriver()
{
    if (isRunning()) {
        kill();
        process_.waitForFinished(FinishMsecs);
    }
}

bool NotesDriver::waitUntilSaving()
{
    return waitForLine("saving");
}

bool NotesDriver::waitForLine(const QByteArray& line)
{
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(StartMsecs))
            return false;
    }
    return process_.readLine() == line + "\n";
}

void NotesDriver::tell(const QByteArray& line)
{
    process_.write(line + "\n");
    process_.waitForBytesWritten(StartMsecs);
}

void NotesDriver::endInput()
{
    process_.closeWriteChannel();
}

void NotesDriver::kill()
{
    process_.kill(); // SIGKILL: no handler, no clean-up, as in a crash or a power cut
}

bool NotesDriver::finish()
{
    // waitForFinished also returns false for a process that has already ended, hence the isRunning
    // check first.
    if (isRunning() && !process_.waitForFinished(FinishMsecs))
        return false;
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

int NotesDriver::exitCode()
{
    if (isRunning() && !process_.waitForFinished(FinishMsecs))
        return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

QString NotesDriver::program()
{
    return MERNOT_NOTES_DRIVER;
}

void NotesDriver::poll()
{
    // Lets QProcess update the state that isRunning reads even when no event loop runs.
    process_.waitForFinished(0);
}

QByteArray NotesDriver::output()
{
    return process_.readAllStandardOutput();
}

QString NotesDriver::errorOutput()
{
    return QString::fromLocal8Bit(process_.readAllStandardError());
}
