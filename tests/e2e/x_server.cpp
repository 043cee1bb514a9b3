/*
 * Brings up an X server for tests and talks to it through command-line tools. Starting goes in
 * steps: a private runtime folder, then Xvfb, whose printed number becomes the display name, then
 * openbox if asked for. The client environment carries that name to each tool, so nothing here
 * works before the server is up. Window searches, screen grabs and the wait for the window manager
 * all go through one tool runner, while key mapping opens its own Xlib connection. Failures leave
 * their text in a shared error string.
 */
#include "tests/e2e/x_server.h"

#include "tests/e2e/child_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
#include <QThread>

#include <X11/Xlib.h>

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

namespace {

// Limits each wait on its own: for Xvfb's number, for openbox to start and for openbox to take
// over the display.
constexpr int StartTimeoutMs = 15000;
constexpr int ToolTimeoutMs = 10000;

// Values of the KEY=value lines that "xdotool getwindowgeometry --shell" prints.
int shellValue(const QByteArray& output, const char* key)
{
    // Multiline mode lets ^ and $ match at each line, so from "X=10" and "Y=-5" on two lines the
    // key Y gives -5. A missing key gives -1, which a coordinate can also be.
    const QRegularExpression line(QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(key)),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(output));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

XServer::XServer(Desktop desktop)
    : desktop_(desktop)
{
}

XServer::~XServer()
{
    // The window manager is a client of Xvfb, so it goes first, while its server still runs.
    stopProcess(openbox_);
    stopProcess(xvfb_);
}

bool XServer::start()
{
    if (!home_.isValid()) {
        error_ = QStringLiteral("no temporary folder: %1").arg(home_.errorString());
        return false;
    }
    // Qt wants its runtime folder private to the user.
    const QString runtime = home_.filePath(QStringLiteral("runtime"));
    if (!QDir().mkpath(runtime) ||
        !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        error_ = QStringLiteral("cannot prepare %1").arg(runtime);
        return false;
    }
    if (!startXvfb())
        return false;
    return desktop_ == Desktop::Bare || startOpenbox();
}

bool XServer::startXvfb()
{
    // The project's one Xvfb starter: it becomes the server, on a display nobody uses, and
    // prints the display's number once the server accepts connections.
    xvfb_.setProgram(QStringLiteral("bash"));
    xvfb_.setArguments({QStringLiteral(MERNOT_XVFB_SCRIPT),
                        QStringLiteral("%1x%2").arg(ScreenSize.width()).arg(ScreenSize.height())});
    killWithParent(xvfb_);
    xvfb_.start();
    QByteArray number;
    const QDeadlineTimer deadline(StartTimeoutMs);
    // The number may arrive in pieces, so only the newline proves it whole: without it, the "1" of
    // "12" could pass for the display. All rounds share one deadline.
    while (!number.contains('\n')) {
        if (deadline.hasExpired() || xvfb_.state() == QProcess::NotRunning) {
            error_ =
                QStringLiteral("Xvfb did not start: %1 %2")
                    .arg(xvfb_.errorString(), QString::fromLocal8Bit(xvfb_.readAllStandardError()));
            return false;
        }
        xvfb_.waitForReadyRead(int(deadline.remainingTime()));
        number += xvfb_.readAllStandardOutput();
    }
    // Output of "12" and a newline becomes ":12", the form that DISPLAY and XOpenDisplay take.
    display_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    return true;
}

bool XServer::startOpenbox()
{
    // Needs display_, so Xvfb must be up by now. This is a copy, and the folders set below apply
    // to openbox alone.
    QProcessEnvironment environment = clientEnvironment();
    // Its defaults, not whatever configuration the machine's user has.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home_.filePath(QStringLiteral("cache")));
    openbox_.setProcessEnvironment(environment);
    openbox_.setProgram(QStringLiteral("openbox"));
    openbox_.setArguments({QStringLiteral("--sm-disable")});
    openbox_.setStandardOutputFile(QProcess::nullDevice());
    openbox_.setStandardErrorFile(QProcess::nullDevice());
    killWithParent(openbox_);
    openbox_.start();
    if (!openbox_.waitForStarted(StartTimeoutMs)) {
        error_ = QStringLiteral("openbox did not start: %1").arg(openbox_.errorString());
        return false;
    }
    return waitForWindowManager();
}

// A window manager that follows the desktop conventions announces itself on the root
// window once it manages windows.
bool XServer::waitForWindowManager()
{
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!deadline.hasExpired()) {
        const std::optional<QByteArray> check =
            run(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        // A successful xprop run is not enough, since it can also report that the property is
        // absent; the text has to name a window.
        if (check && check->contains("window id"))
            return true;
        if (openbox_.state() == QProcess::NotRunning)
            break;
        QThread::msleep(100);
    }
    error_ = QStringLiteral("openbox did not take over the display %1").arg(display_);
    return false;
}

QProcessEnvironment XServer::clientEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // keys() returns a list of its own, so removing entries does not disturb the loop. LC_
    // variables have to go because they would override the LANG set below.
    for (const QString& name : environment.keys()) {
        if (name.startsWith(QLatin1String("QT_")) || name.startsWith(QLatin1String("LC_")) ||
            name.startsWith(QLatin1String("XDG_SESSION")))
            environment.remove(name);
    }
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("SESSION_MANAGER"));
    environment.remove(QStringLiteral("XAUTHORITY"));
    environment.insert(QStringLiteral("DISPLAY"), display_);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                       home_.filePath(QStringLiteral("runtime")));
    // The tools read their arguments (text to type) as UTF-8.
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    return environment;
}

bool XServer::mapKeysFor(const QString& text) const
{
    // The deleter closes the connection on every return path, and is not called when the
    // connection failed.
    const std::unique_ptr<Display, int (*)(Display*)> x(
        XOpenDisplay(display_.toLocal8Bit().constData()), XCloseDisplay);
    if (!x) {
        error_ = QStringLiteral("cannot connect to %1 to map keys").arg(display_);
        return false;
    }
    int low = 0;
    int high = 0;
    XDisplayKeycodes(x.get(), &low, &high);
    int perKey = 0;
    KeySym* map = XGetKeyboardMapping(x.get(), KeyCode(low), high - low + 1, &perKey);
    // The map is one flat array with perKey entries for each keycode, starting at low. With low 8
    // and perKey 7, keycode 10 owns entries 14 to 20. The copy outlives XFree and is kept up to
    // date below.
    std::vector<KeySym> keysyms(map, map + (high - low + 1) * perKey);
    XFree(map);
    const auto keysOf = [&](int keycode) {
        return std::span(keysyms).subspan(size_t((keycode - low) * perKey), size_t(perKey));
    };
    const auto isSpare = [&](int keycode) {
        return std::ranges::all_of(keysOf(keycode), [](KeySym held) { return held == NoSymbol; });
    };
    int spares = 0;
    for (int keycode = low; keycode <= high; ++keycode)
        spares += isSpare(keycode);
    int spare = high; // spare keys are taken from the top, far from xdotool's own
    for (const char32_t character : text.toUcs4()) {
        if (character < 0x80)
            continue;                           // the server's map has every ASCII character
        KeySym keysym = 0x01000000 + character; // the Unicode keysym, which xdotool looks for
        // Finds keys given out earlier in this loop too, so a repeated character takes one key.
        // For U+20AC the keysym is 0x010020AC; a key holding the same character under another
        // keysym does not count.
        if (std::ranges::find(keysyms, keysym) != keysyms.end())
            continue;
        // With 5 spare keys, three new characters get one and the fourth ends the loop. The
        // characters left over stay unmapped and the result is still true.
        if (spares <= 2)
            break;
        // More than two spares remain here, so the search downwards meets one before it passes
        // low.
        while (!isSpare(spare))
            --spare;
        XChangeKeyboardMapping(x.get(), spare, 1, &keysym, 1);
        // Marks the key as taken in the local copy, which both isSpare and the search for known
        // keysyms read.
        keysOf(spare)[0] = keysym;
        --spares;
    }
    // Clients hear of the new map in an event that the server queues for them before any key
    // pressed after this returns.
    XSync(x.get(), False);
    return true;
}

std::optional<QByteArray> XServer::run(const QString& program, const QStringList& arguments) const
{
    QProcess tool;
    tool.setProcessEnvironment(clientEnvironment());
    tool.start(program, arguments);
    // False for a tool that could not start as well as for one that ran out of time. The error
    // text is taken before stopping the tool, which could change it.
    if (!tool.waitForFinished(ToolTimeoutMs)) {
        error_ = QStringLiteral("%1 %2: %3").arg(program, arguments.join(u' '), tool.errorString());
        stopProcess(tool);
        return std::nullopt;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        error_ = QStringLiteral("%1 %2 failed: %3")
                     .arg(program, arguments.join(u' '),
                          QString::fromLocal8Bit(tool.readAllStandardError()));
        return std::nullopt;
    }
    return tool.readAllStandardOutput();
}

// An empty list means either no match or a failed search, and in both cases run() has left a
// message in error_.
QList<XWindow> XServer::visibleWindows(qint64 pid) const
{
    // --all: every condition must hold; xdotool's default would accept either.
    const std::optional<QByteArray> ids =
        run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
             QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
             QStringLiteral(".*")});
    QList<XWindow> windows;
    if (!ids)
        return windows; // xdotool fails when nothing matches
    // The output ends in a newline, so split() yields an empty last piece, which is skipped.
    for (const QByteArray& id : ids->split('\n')) {
        if (id.trimmed().isEmpty())
            continue;
        const QString window = QString::fromLatin1(id.trimmed());
        const std::optional<QByteArray> geometry =
            run(QStringLiteral("xdotool"),
                {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
        const std::optional<QByteArray> name =
            run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window});
        if (!geometry || !name)
            continue; // gone in the meantime
        windows.append({window, QString::fromUtf8(name->trimmed()),
                        QRect(shellValue(*geometry, "X"), shellValue(*geometry, "Y"),
                              shellValue(*geometry, "WIDTH"), shellValue(*geometry, "HEIGHT"))});
    }
    return windows;
}

QImage XServer::grabScreen() const
{
    const std::optional<QByteArray> png =
        run(QStringLiteral("import"), {QStringLiteral("-silent"), QStringLiteral("-window"),
                                       QStringLiteral("root"), QStringLiteral("png:-")});
    if (!png)
        return QImage();
    // Bytes that are not a readable PNG give a null image, and the conversion keeps it null, so
    // callers have one failure value to test.
    return QImage::fromData(*png, "PNG").convertToFormat(QImage::Format_RGB32);
}
