#include "tests/e2e/tst_e2e.h"

#include "tests/e2e/e2e_support.h"

#include <QFile>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

// The window as the desktop meets it: a window manager that offers no way to move it, a
// Wayland platform that cannot start, and a server that resets when its last client leaves.

namespace {

// The window whose id is given, as the server sees it now; a null rectangle when it is gone.
QRect geometryNow(const MernotProcess& pad)
{
    for (const XWindow& window : pad.visibleWindows()) {
        if (window.id == pad.noteWindow().id)
            return window.geometry;
    }
    return QRect();
}

} // namespace

// The design's window cannot be moved or resized: Alt+drag, the window manager's move, leaves
// it where it opened, and the manager offers neither action.
void tst_E2e::windowManagerCannotMoveWindow()
{
    if (!server_->hasWindowManager())
        QSKIP("only a window manager moves windows");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    MernotProcess pad(*server_, executable_, folder.path());
    QVERIFY2(!openWithNotes(pad, folder, numberedLines(5)).isNull(), qPrintable(pad.report()));
    const QRect opened = pad.noteWindow().geometry;

    // Beside the sheet, where a press does nothing of the window's own.
    const QPoint start = opened.topLeft() + QPoint(110, 62);
    const QString drag = u"mousemove %1 %2 keydown alt mousedown 1 sleep 0.2 "
                         "mousemove_relative -- 60 40 sleep 0.2 mousemove_relative -- 60 40 "
                         "sleep 0.2 mouseup 1 keyup alt"_s.arg(start.x())
                             .arg(start.y());
    QVERIFY2(server_->run(u"xdotool"_s, drag.split(u' ')), qPrintable(server_->errorString()));
    QVERIFY2(pad.parkPointer(), qPrintable(pad.report()));
    QTest::qWait(1000); // a move would have shown by now
    QCOMPARE(geometryNow(pad), opened);
    QVERIFY(pad.isRunning());

    const std::optional<QByteArray> actions =
        server_->run(u"xprop"_s, {u"-id"_s, pad.noteWindow().id, u"_NET_WM_ALLOWED_ACTIONS"_s});
    QVERIFY2(actions, qPrintable(server_->errorString()));
    QVERIFY2(actions->contains("_NET_WM_ACTION_CLOSE"), actions->constData());
    QVERIFY2(!actions->contains("_NET_WM_ACTION_MOVE"), actions->constData());
    QVERIFY2(!actions->contains("_NET_WM_ACTION_RESIZE"), actions->constData());
}

void tst_E2e::waylandThatFailsFallsBackToX11_data()
{
    QTest::addColumn<QString>("loggingRules");
    QTest::addColumn<bool>("toolkitReports");

    QTest::newRow("the toolkit's reports on") << QString() << true;
    QTest::newRow("the platform's warnings off") << u"qt.qpa.*.warning=false"_s << false;
}

// With Wayland chosen but not to be had (no plugin, or no server under that name), the program
// goes to the X server it also has. The toolkit's report of the failed platform comes once the
// window is on its way, unless the user's logging rules switch it off.
void tst_E2e::waylandThatFailsFallsBackToX11()
{
    QFETCH(QString, loggingRules);
    QFETCH(bool, toolkitReports);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    MernotProcess pad(*server_, executable_, folder.path());
    pad.setEnvironment(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
    pad.setEnvironment(u"WAYLAND_DISPLAY"_s, u"mernot-none"_s);
    pad.setEnvironment(u"QT_LOGGING_RULES"_s, loggingRules);
    QVERIFY2(!openWithNotes(pad, folder, numberedLines(5)).isNull(), qPrintable(pad.report()));
    QVERIFY2(pad.click(CloseButton), qPrintable(pad.report()));
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QVERIFY2(pad.output().contains("qt.qpa.plugin: ") == toolkitReports, qPrintable(pad.report()));
}

// The program reaches the X server through the toolkit's connection alone, and opens none
// before it: a server started for one program (xinit, a kiosk session) resets when its last
// client leaves, and a connection opened and closed first would leave the window waiting for
// that reset. Counted from the system calls, since a connection already closed leaves nothing
// in the server or in the process to find.
void tst_E2e::talksToTheServerOverOneConnection()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QTemporaryDir traceFolder;
    QVERIFY(traceFolder.isValid());
    const QString trace = traceFolder.filePath(u"connections"_s);
    // With -D the tracer runs apart and the program keeps the process id it starts with,
    // which its window names.
    MernotProcess pad(*server_, u"strace"_s, folder.path());
    pad.setArguments(
        {u"-D"_s, u"-f"_s, u"-q"_s, u"-e"_s, u"trace=connect"_s, u"-o"_s, trace, executable_});
    QVERIFY2(!openWithNotes(pad, folder, numberedLines(5)).isNull(), qPrintable(pad.report()));
    const QByteArray exited = QByteArray::number(pad.processId()) + " +++ exited with 0 +++";
    QVERIFY2(pad.click(CloseButton), qPrintable(pad.report()));
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));

    QByteArray calls;
    QList<QByteArray> lines;
    const auto traced = [&] {
        QFile log(trace);
        calls = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        lines = calls.split('\n');
        // The tracer has written all it saw. It pads process ids to five places, so the
        // spaces after one depend on its length.
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QByteArray& line) { return line.simplified() == exited; });
    };
    QTRY_VERIFY2(traced(), calls.constData());
    const auto connections = std::count_if(lines.begin(), lines.end(), [](const QByteArray& call) {
        return call.contains(".X11-unix/X") && call.endsWith(") = 0");
    });
    QVERIFY2(connections == 1, calls.constData());
}
