#include "tests/e2e/tst_e2e.h"

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/image_match.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

// Start-up and the notes file: the first start, typed text saved and loaded, and what the
// end of the session, and the end of the X server, do to the file.

namespace {

int signalNamed(const QString& name)
{
    if (name == u"SIGINT"_s)
        return SIGINT;
    return name == u"SIGHUP"_s ? SIGHUP : SIGTERM;
}

// Notes whose file was written long ago, so that any rewrite shows in its time.
const QDateTime LongAgo(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);

bool writeOldFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush() &&
           file.setFileTime(LongAgo, QFileDevice::FileModificationTime);
}

} // namespace

void tst_E2e::initTestCase()
{
    executable_ = qEnvironmentVariable("MERNOT_EXECUTABLE");
    QVERIFY2(QFileInfo(executable_).isExecutable(),
             "MERNOT_EXECUTABLE must name the built mernot program");
    const QString desktop = qEnvironmentVariable("MERNOT_E2E_DESKTOP", u"bare"_s);
    QVERIFY2(desktop == u"bare"_s || desktop == u"openbox"_s,
             "MERNOT_E2E_DESKTOP must be bare or openbox");
    QVERIFY2(!picture(u"stop_unlit"_s).isNull(), "the window's pictures are missing");

    server_ = std::make_unique<XServer>(desktop == u"openbox"_s ? XServer::Desktop::Openbox
                                                                : XServer::Desktop::Bare);
    QVERIFY2(server_->start(), qPrintable(server_->errorString()));
}

// Every test starts with the pointer away from where the window will be, so that no hint
// of the last test's button appears over the new window.
void tst_E2e::init()
{
    QVERIFY2(server_->run(u"xdotool"_s, {u"mousemove"_s, u"0"_s, u"0"_s}),
             qPrintable(server_->errorString()));
}

void tst_E2e::cleanupTestCase()
{
    server_.reset();
}

void tst_E2e::firstStartReportsMissingFileBeforeWindow()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    MernotProcess pad(*server_, executable_, folder.path());
    QVERIFY2(pad.start(), qPrintable(pad.report()));

    const std::optional<XWindow> box = pad.waitForOtherWindow();
    QVERIFY2(box, qPrintable(pad.report()));
    QCOMPARE(box->name, u"mernot"_s); // the title: the executable's name
    // The note window waits for the box, however long the user takes to answer it.
    QTest::qWait(1000);
    const QList<XWindow> whileAsking = pad.visibleWindows();
    QCOMPARE(whileAsking.size(), 1);
    QCOMPARE(whileAsking.first().geometry, box->geometry);

    QVERIFY2(pad.keys({u"Return"_s}), qPrintable(pad.report()));
    QVERIFY2(pad.waitForNoteWindow(), qPrintable(pad.report()));
    const QSize screen = XServer::ScreenSize;
    const QRect centred(QPoint((screen.width() - MernotProcess::WindowSize.width()) / 2,
                               (screen.height() - MernotProcess::WindowSize.height()) / 2),
                        MernotProcess::WindowSize);
    QCOMPARE(pad.noteWindow().geometry, centred);
    QTRY_COMPARE(pad.visibleWindows().size(), 1);

    // An empty sheet: silver all over, but for the caret at its very start.
    QTRY_COMPARE(pad.grab().countOtherThan(ViewportButCaret, {WindowShot::Silver}), 0);
    QVERIFY(!QFile::exists(notesPath(folder)));

    QVERIFY2(pad.click(CloseButton), qPrintable(pad.report()));
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QCOMPARE(readBytes(notesPath(folder)), QByteArray());
}

void tst_E2e::typedCyrillicIsSavedInWindowsCodePage()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray expected = Privet + "\r\nHello 1\r\n";
    {
        MernotProcess pad(*server_, executable_, folder.path());
        QVERIFY2(pad.start() && pad.waitForOtherWindow(), qPrintable(pad.report()));
        QVERIFY2(pad.keys({u"Return"_s}), qPrintable(pad.report()));
        QVERIFY2(pad.waitForNoteWindow(), qPrintable(pad.report()));

        QVERIFY2(pad.type(u"Привет"_s) && pad.keys({u"Return"_s}) && pad.type(u"Hello 1"_s) &&
                     pad.keys({u"Return"_s}),
                 qPrintable(pad.report()));
        QVERIFY2(pad.click(CloseButton), qPrintable(pad.report()));
        QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    }
    QCOMPARE(readBytes(notesPath(folder)), expected);
    QCOMPARE(filesIn(folder.path()), QStringList{u"Mernot.dat"_s});

    // The next start shows both lines, without any message, and keeps them as they were.
    MernotProcess pad(*server_, executable_, folder.path());
    QVERIFY2(pad.start() && pad.waitForNoteWindow(), qPrintable(pad.report()));
    QCOMPARE(pad.visibleWindows().size(), 1);
    QTRY_VERIFY2(pad.grab().countDark(FirstLine) > 20 && pad.grab().countDark(SecondLine) > 20,
                 qPrintable(pad.report()));
    QCOMPARE(pad.grab().countDark(BelowSecondLineButCaret), 0);
    QVERIFY2(pad.click(CloseButton), qPrintable(pad.report()));
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QCOMPARE(readBytes(notesPath(folder)), expected);
}

void tst_E2e::sessionEndSavesOnlyChanges_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("typed");
    // Keys pressed after the typing; the last moves the sheet, which shows when all is taken.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("moved");
    QTest::addColumn<QByteArray>("added"); // to the end of the notes, when they are written
    QTest::addColumn<bool>("written");

    const QStringList enter{u"Return"_s};
    const QByteArray note = Zametka + "\r\n";
    QTest::newRow("SIGTERM after typing")
        << u"SIGTERM"_s << u"Заметка"_s << enter << LineStep << note << true;
    QTest::newRow("SIGTERM without edits")
        << u"SIGTERM"_s << QString() << QStringList() << 0 << QByteArray() << false;
    // The same text as loaded is no change, however it came about.
    QTest::newRow("SIGTERM after a line break typed and erased")
        << u"SIGTERM"_s << QString() << QStringList{u"Return"_s, u"BackSpace"_s, u"Down"_s}
        << 2 * LineStep << QByteArray() << false;
    QTest::newRow("SIGHUP after typing")
        << u"SIGHUP"_s << u"Заметка"_s << enter << LineStep << note << true;
    QTest::newRow("SIGHUP without edits")
        << u"SIGHUP"_s << QString() << QStringList() << 0 << QByteArray() << false;
    // Ctrl+C in the terminal Mernot was started from.
    QTest::newRow("SIGINT after typing")
        << u"SIGINT"_s << u"Заметка"_s << enter << LineStep << note << true;
    QTest::newRow("SIGINT without edits")
        << u"SIGINT"_s << QString() << QStringList() << 0 << QByteArray() << false;
    // Closing the window that way is how a user throws the changes away.
    QTest::newRow("window manager's close after typing")
        << u"close"_s << u"Заметка"_s << enter << LineStep << note << false;
}

void tst_E2e::sessionEndSavesOnlyChanges()
{
    QFETCH(QString, ending);
    QFETCH(QString, typed);
    QFETCH(QStringList, keys);
    QFETCH(int, moved);
    QFETCH(QByteArray, added);
    QFETCH(bool, written);
    if (ending == u"close"_s && !server_->hasWindowManager())
        QSKIP("closing a window takes a window manager");

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray notes = Pervaya + "\r\n" + Vtoraya + "\r\n" + numberedLines(2);
    QVERIFY(writeOldFile(notesPath(folder), notes));

    MernotProcess pad(*server_, executable_, folder.path());
    QVERIFY2(pad.start() && pad.waitForNoteWindow(), qPrintable(pad.report()));
    QTRY_VERIFY2(pad.grab().countDark(SecondLine) > 20, qPrintable(pad.report()));
    const WindowShot before = pad.grab();
    if (!typed.isEmpty())
        QVERIFY2(pad.type(typed), qPrintable(pad.report()));
    if (!keys.isEmpty())
        QVERIFY2(pad.keys(keys), qPrintable(pad.report()));
    // The signal does not queue behind the keys: wait until the line that was `moved` rows
    // down shows at the top, which the last key brings about.
    QTRY_VERIFY2(
        imagematch::rowsEqual(pad.grab().viewport(), 0, before.viewport(), moved, LineStep),
        qPrintable(pad.report()));

    if (ending == u"close"_s)
        QVERIFY2(pad.closeThroughWindowManager(), qPrintable(pad.report()));
    else
        pad.sendSignal(signalNamed(ending));
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));

    if (written) {
        QCOMPARE(readBytes(notesPath(folder)), notes + added);
    } else {
        QCOMPARE(readBytes(notesPath(folder)), notes);
        QCOMPARE(QFileInfo(notesPath(folder)).lastModified().toUTC(), LongAgo);
    }
    QCOMPARE(filesIn(folder.path()), QStringList{u"Mernot.dat"_s});
}

void tst_E2e::displayLostSavesWhatChanged_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("written");

    QTest::newRow("after typing") << u"Заметка"_s << true;
    QTest::newRow("without edits") << QString() << false;
}

// The X server goes away under the program (killed, or the machine's display stopped): the
// toolkit then ends the program, which saves what changed first.
void tst_E2e::displayLostSavesWhatChanged()
{
    QFETCH(QString, typed);
    QFETCH(bool, written);
    if (server_->hasWindowManager())
        QSKIP("an X server of its own, the same with or without a window manager");

    std::optional<XServer> display;
    display.emplace(XServer::Desktop::Bare);
    QVERIFY2(display->start(), qPrintable(display->errorString()));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray notes = Pervaya + "\r\n" + Vtoraya + "\r\n";
    QVERIFY(writeOldFile(notesPath(folder), notes));
    MernotProcess pad(*display, executable_, folder.path());
    QVERIFY2(pad.start() && pad.waitForNoteWindow(), qPrintable(pad.report()));
    QTRY_VERIFY2(pad.grab().countDark(SecondLine) > 20, qPrintable(pad.report()));
    const WindowShot before = pad.grab();
    if (!typed.isEmpty()) {
        QVERIFY2(pad.keys({u"ctrl+End"_s}) && pad.type(typed) && pad.keys({u"Return"_s}),
                 qPrintable(pad.report()));
        // Every key is taken once the sheet has moved a line.
        QTRY_VERIFY2(
            imagematch::rowsEqual(pad.grab().viewport(), 0, before.viewport(), LineStep, LineStep),
            qPrintable(pad.report()));
    }

    display.reset(); // Xvfb ended; nothing of it may be used from here on
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QVERIFY2(pad.output().contains("The X11 connection broke"), qPrintable(pad.report()));
    if (written) {
        QCOMPARE(readBytes(notesPath(folder)), notes + Zametka + "\r\n");
    } else {
        QCOMPARE(readBytes(notesPath(folder)), notes);
        QCOMPARE(QFileInfo(notesPath(folder)).lastModified().toUTC(), LongAgo);
    }
    QCOMPARE(filesIn(folder.path()), QStringList{u"Mernot.dat"_s});
}

QTEST_GUILESS_MAIN(tst_E2e)
