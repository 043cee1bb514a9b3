/*
 * The program runs as a child process and is handled only from outside: xdotool and wmctrl send
 * input, screen grabs and a log file bring back what it did. start() comes first, then
 * waitForNoteWindow(), which stores the window's place in window_; pointer actions and grab()
 * translate through that place. Steps that fail leave their reason in error_, which report() joins
 * with the exit state and the output.
 */
#include "tests/e2e/mernot_process.h"

#include "tests/e2e/child_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <csignal>

namespace {

constexpr int WindowTimeoutMs = 20000;
constexpr int ExitTimeoutMs = 15000;

} // namespace

// The server is kept by reference and used even in the destructor, so it must outlive this object.
MernotProcess::MernotProcess(const XServer& server, const QString& executable,
                             const QString& folder)
    : server_(server)
    , executable_(executable)
    , folder_(folder)
{
}

MernotProcess::~MernotProcess()
{
    // A failed test may leave a button down; the next test must find the pointer free.
    for (const int button : std::as_const(heldButtons_))
        server_.run(QStringLiteral("xdotool"),
                    {QStringLiteral("mouseup"), QString::number(button)});
    if (process_.state() != QProcess::NotRunning) {
        // The program has to be gone before the members are destroyed, because logFolder_ then
        // removes the directory its output goes to.
        process_.kill();
        process_.waitForFinished(ExitTimeoutMs);
    }
}

void MernotProcess::setEnvironment(const QString& name, const QString& value)
{
    extraEnvironment_.insert(name, value);
}

bool MernotProcess::start()
{
    QProcessEnvironment environment = server_.clientEnvironment();
    environment.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    // Inserted last, so a value from setEnvironment() wins over the server's and over LANG.
    environment.insert(extraEnvironment_);
    process_.setProcessEnvironment(environment);
    process_.setWorkingDirectory(folder_);
    // To a file, not a pipe that nobody drains while the test waits.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardOutputFile(logFolder_.filePath(QStringLiteral("output.log")));
    killWithParent(process_);
    process_.start(executable_, arguments_);
    // This confirms only that the executable was launched; its window comes later, in
    // waitForNoteWindow().
    if (!process_.waitForStarted(WindowTimeoutMs)) {
        error_ = QStringLiteral("%1 did not start: %2").arg(executable_, process_.errorString());
        return false;
    }
    return true;
}

QList<XWindow> MernotProcess::visibleWindows() const
{
    return server_.visibleWindows(process_.processId());
}

std::optional<XWindow> MernotProcess::waitForOtherWindow()
{
    const QDeadlineTimer deadline(WindowTimeoutMs);
    while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
        for (const XWindow& window : visibleWindows()) {
            // Size alone tells the windows apart: whatever is not 120 x 104 counts as the other
            // window.
            if (window.geometry.size() != WindowSize)
                return window;
        }
        QThread::msleep(100);
    }
    error_ = QStringLiteral("no window besides the note window appeared");
    return std::nullopt;
}

bool MernotProcess::waitForNoteWindow()
{
    const QDeadlineTimer deadline(WindowTimeoutMs);
    while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
        for (const XWindow& window : visibleWindows()) {
            if (window.geometry.size() == WindowSize) {
                // The place is read once. If the window moves later, clicks and grabs go on using
                // the old one until this is called again.
                window_ = window;
                return true;
            }
        }
        QThread::msleep(100);
    }
    error_ = QStringLiteral("the 120 x 104 window did not appear");
    return false;
}

QPoint MernotProcess::onScreen(QPoint at) const
{
    // With the window at (300, 200), the point (16, 89) becomes (316, 289) on the screen.
    return window_.geometry.topLeft() + at;
}

bool MernotProcess::xdotool(const QStringList& arguments)
{
    if (server_.run(QStringLiteral("xdotool"), arguments))
        return true;
    error_ = server_.errorString();
    return false;
}

bool MernotProcess::press(QPoint at, int button)
{
    // Noted before the command runs, so the destructor lifts the button even if xdotool reports a
    // failure halfway.
    heldButtons_.insert(button);
    return moveAndDo(at, {QStringLiteral("mousedown"), QString::number(button)});
}

bool MernotProcess::release(QPoint at, int button)
{
    heldButtons_.remove(button);
    return moveAndDo(at, {QStringLiteral("mouseup"), QString::number(button)});
}

// No --sync on the moves: xdotool would wait forever for a pointer already in place, and the
// server handles the move and the button in the order they are sent anyway.
bool MernotProcess::moveAndDo(QPoint at, const QStringList& command)
{
    const QPoint point = onScreen(at);
    // The move and the command go into one xdotool call, so they travel over one connection and
    // keep their order.
    return xdotool(QStringList{QStringLiteral("mousemove"), QString::number(point.x()),
                               QString::number(point.y())} +
                   command);
}

bool MernotProcess::click(QPoint at, int button, int count)
{
    // The repeats are 80 ms apart, so a count of 2 can arrive as a double click.
    return moveAndDo(at,
                     {QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(count),
                      QStringLiteral("--delay"), QStringLiteral("80"), QString::number(button)});
}

bool MernotProcess::parkPointer()
{
    // These are screen coordinates, which is why they bypass onScreen().
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
}

bool MernotProcess::keys(const QStringList& keys)
{
    return xdotool(
        QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")} + keys);
}

bool MernotProcess::type(const QString& text)
{
    // The keys are mapped first; if that fails, nothing is typed and the server's error is kept.
    if (!server_.mapKeysFor(text)) {
        error_ = server_.errorString();
        return false;
    }
    return xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("120"), text});
}

bool MernotProcess::closeThroughWindowManager()
{
    // Success means that the request went out, not that the program has ended; waitForExit() waits
    // for that.
    if (server_.run(QStringLiteral("wmctrl"),
                    {QStringLiteral("-i"), QStringLiteral("-c"), window_.id}))
        return true;
    error_ = server_.errorString();
    return false;
}

WindowShot MernotProcess::grab() const
{
    const QImage screen = server_.grabScreen();
    if (screen.isNull())
        return WindowShot();
    // The piece is cut out of the whole screen, so anything lying over the window is in the shot
    // too.
    return WindowShot(screen.copy(window_.geometry));
}

void MernotProcess::sendSignal(int signal)
{
    ::kill(pid_t(process_.processId()), signal);
}

bool MernotProcess::waitForExit()
{
    // False on a timeout, but also when the process is already known to have finished;
    // exitedWith() tells how it ended.
    return process_.waitForFinished(ExitTimeoutMs);
}

bool MernotProcess::exitedWith(int status) const
{
    // QProcess notices an exit in waitForFinished() or in the event loop, so one of them has to
    // run before this can be true.
    return process_.state() == QProcess::NotRunning &&
           process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == status;
}

QByteArray MernotProcess::output() const
{
    QFile log(logFolder_.filePath(QStringLiteral("output.log")));
    // The log can be read while the program still runs; one that cannot be opened counts as no
    // output.
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

QString MernotProcess::report() const
{
    QString state;
    if (process_.state() != QProcess::NotRunning)
        state = QStringLiteral("still running");
    else if (process_.exitStatus() == QProcess::CrashExit)
        state = QStringLiteral("killed by a signal");
    else
        state = QStringLiteral("exit status %1").arg(process_.exitCode());
    // All three texts go into one arg() call, so a %1 inside the program's output is not taken for
    // a placeholder. A later success does not clear error_, so it may come from an earlier step.
    return QStringLiteral("[mernot: %1; last error: %2; output: %3]")
        .arg(state, error_, QString::fromLocal8Bit(output()).trimmed());
}
