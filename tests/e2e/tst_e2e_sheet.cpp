#include "tests/e2e/tst_e2e.h"

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/image_match.h"
#include "tests/e2e/input_grab.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

// How the sheet moves: the picture buttons, the keys, auto-scroll and the marquee.

void tst_E2e::rightPressActsWhereReleased_data()
{
    QTest::addColumn<QPoint>("pressAt");
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<bool>("scrolls");
    // Which picture each of the two auto-scroll buttons shows afterwards, and where.
    QTest::addColumn<QString>("playPicture");
    QTest::addColumn<QPoint>("playPlace");
    QTest::addColumn<QString>("stopPicture");
    QTest::addColumn<QPoint>("stopPlace");

    const QPoint playRest(6, 78);
    const QPoint playPushed(8, 80);
    const QPoint stopRest(30, 78);
    const QPoint stopPushed(32, 80);
    QTest::newRow("stop, released over play") << StopButton << PlayButton << true << u"play_lit"_s
                                              << playRest << u"stop_unlit"_s << stopPushed;
    QTest::newRow("play, released over the sheet")
        << PlayButton << SheetPoint << false << u"play_unlit"_s << playPushed << u"stop_lit"_s
        << stopRest;
    QTest::newRow("play, released outside the window")
        << PlayButton << QPoint(60, -40) << false << u"play_unlit"_s << playPushed << u"stop_lit"_s
        << stopRest;
}

void tst_E2e::rightPressActsWhereReleased()
{
    QFETCH(QPoint, pressAt);
    QFETCH(QPoint, releaseAt);
    QFETCH(bool, scrolls);
    QFETCH(QString, playPicture);
    QFETCH(QPoint, playPlace);
    QFETCH(QString, stopPicture);
    QFETCH(QPoint, stopPlace);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    MernotProcess pad(*server_, executable_, folder.path());
    const WindowShot before = openWithNotes(pad, folder, numberedLines(40));
    QVERIFY2(!before.isNull(), qPrintable(pad.report()));

    QVERIFY2(pad.press(pressAt, 3) && pad.release(releaseAt, 3) && pad.parkPointer(),
             qPrintable(pad.report()));
    if (scrolls) {
        QTRY_VERIFY2_WITH_TIMEOUT(sheetMovedSince(before, pad) > 0, qPrintable(pad.report()), 5000);
    } else {
        // Auto-scroll at speed 1 would have moved the sheet by some 15 rows meanwhile.
        QTest::qWait(1500);
        QCOMPARE(sheetMovedSince(before, pad), 0);
    }
    // Each button's picture is where the row says, not 2 pixels off either way.
    const WindowShot after = pad.grab();
    const QPoint push(2, 2);
    for (const auto& [name, place] :
         {std::pair(playPicture, playPlace), std::pair(stopPicture, stopPlace)}) {
        const QImage drawn = picture(name);
        QVERIFY2(after.showsPicture(drawn, place), qPrintable(name));
        QVERIFY2(!after.showsPicture(drawn, place + push), qPrintable(name));
        QVERIFY2(!after.showsPicture(drawn, place - push), qPrintable(name));
    }
}

void tst_E2e::resetGlyphClearsOnSecondClick_data()
{
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("clears");
    QTest::addColumn<bool>("undone"); // Ctrl+Z after the clicks

    QTest::newRow("single click") << 1 << false << false;
    QTest::newRow("double click") << 2 << true << false;
    QTest::newRow("double click, Ctrl+Z") << 2 << true << true;
}

void tst_E2e::resetGlyphClearsOnSecondClick()
{
    QFETCH(int, clicks);
    QFETCH(bool, clears);
    QFETCH(bool, undone);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray notes = numberedLines(40);
    MernotProcess pad(*server_, executable_, folder.path());
    const WindowShot before = openWithNotes(pad, folder, notes);
    QVERIFY2(!before.isNull(), qPrintable(pad.report()));
    QVERIFY(before.countDark(ViewportButCaret) > 0);

    QVERIFY2(pad.click(ResetGlyph, 1, clicks) && pad.parkPointer(), qPrintable(pad.report()));
    if (clears) {
        QTRY_COMPARE(pad.grab().countOtherThan(ViewportButCaret, {WindowShot::Silver}), 0);
    } else {
        QTest::qWait(1000);
        QCOMPARE(pad.grab().viewport(), before.viewport());
    }
    if (undone) {
        QVERIFY2(pad.keys({u"ctrl+z"_s}), qPrintable(pad.report()));
        QTRY_VERIFY2(pad.grab().countDark(ViewportButCaret) > 0, "the text is not back");
    }

    QVERIFY2(pad.click(CloseButton), qPrintable(pad.report()));
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QCOMPARE(readBytes(notesPath(folder)), clears && !undone ? QByteArray() : notes);
}

void tst_E2e::sheetKeysMoveByLines_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("moved");        // rows the sheet moves up
    QTest::addColumn<QByteArray>("typed"); // what the keys add to the end of the notes

    QTest::newRow("Down") << QStringList{u"Down"_s} << LineStep << QByteArray();
    QTest::newRow("Down, Down, Up")
        << QStringList{u"Down"_s, u"Down"_s, u"Up"_s} << LineStep << QByteArray();
    QTest::newRow("Up at the top") << QStringList{u"Up"_s} << 0 << QByteArray();
    QTest::newRow("Enter") << QStringList{u"Return"_s} << LineStep << QByteArray("\r\n");
    // Every Enter key breaks the line as plain Enter does, and steps the sheet once.
    for (const QString& enter :
         {u"shift+Return"_s, u"ctrl+Return"_s, u"shift+KP_Enter"_s, u"ctrl+KP_Enter"_s})
        QTest::addRow("%s", qPrintable(enter))
            << QStringList{enter} << LineStep << QByteArray("\r\n");
    QTest::newRow("keypad plus, Down")
        << QStringList{u"KP_Add"_s, u"Down"_s} << LineStep << QByteArray("+");
    QTest::newRow("keypad minus, Down, Down")
        << QStringList{u"KP_Subtract"_s, u"Down"_s, u"Down"_s} << 2 * LineStep << QByteArray("-");
}

void tst_E2e::sheetKeysMoveByLines()
{
    QFETCH(QStringList, keys);
    QFETCH(int, moved);
    QFETCH(QByteArray, typed);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray notes = numberedLines(40);
    MernotProcess pad(*server_, executable_, folder.path());
    const WindowShot home = openWithNotes(pad, folder, notes);
    QVERIFY2(!home.isNull(), qPrintable(pad.report()));

    QVERIFY2(pad.keys(keys), qPrintable(pad.report()));
    QTRY_COMPARE_WITH_TIMEOUT(sheetMovedSince(home, pad), moved, 5000);
    QTest::qWait(500); // and no further
    QCOMPARE(sheetMovedSince(home, pad), moved);

    QVERIFY2(pad.click(CloseButton), qPrintable(pad.report()));
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QCOMPARE(readBytes(notesPath(folder)), notes + typed);
}

void tst_E2e::autoScrollMovesAtChosenSpeed()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    MernotProcess pad(*server_, executable_, folder.path());
    WindowShot page = openWithNotes(pad, folder, numberedLines(60));
    QVERIFY2(!page.isNull(), qPrintable(pad.report()));

    // A map of the sheet's rows 0 to 323, put together from views four Down presses apart;
    // any later view is found on it, and with it the sheet's top.
    constexpr int Pages = 6;
    constexpr int PageStep = 4 * LineStep;
    const QRect viewport = WindowShot::Viewport;
    QImage map(viewport.width(), (Pages - 1) * PageStep + viewport.height(), QImage::Format_RGB32);
    copyRows(map, 0, page.viewport());
    for (int i = 1; i < Pages; ++i) {
        const QImage previous = page.viewport();
        QVERIFY2(pad.keys({u"Down"_s, u"Down"_s, u"Down"_s, u"Down"_s}), qPrintable(pad.report()));
        QTRY_VERIFY(pad.grab().viewport() != previous);
        page = settledShot(pad);
        QVERIFY2(!page.isNull(), qPrintable(pad.report()));
        // The rows both views show agree only if the sheet moved by exactly four lines.
        QVERIFY(imagematch::rowsEqual(previous, PageStep, page.viewport(), 0,
                                      viewport.height() - PageStep));
        copyRows(map, i * PageStep, page.viewport());
    }

    // Back to the top, four times faster than the start speed of 1, and go.
    QVERIFY2(pad.click(UpGlyph) && pad.parkPointer(), qPrintable(pad.report()));
    QTRY_COMPARE(imagematch::rowOf(map, pad.grab().viewport()).value_or(-1), 0);
    QVERIFY2(pad.keys({u"KP_Add"_s, u"KP_Add"_s, u"KP_Add"_s, u"KP_Add"_s}),
             qPrintable(pad.report()));
    QVERIFY2(pad.click(PlayButton) && pad.parkPointer(), qPrintable(pad.report()));
    QTRY_VERIFY_WITH_TIMEOUT(imagematch::rowOf(map, pad.grab().viewport()).value_or(0) > 0, 5000);

    QElapsedTimer clock;
    clock.start();
    const TimedShot first = timedGrab(pad, clock);
    QTest::qWait(2500);
    const TimedShot second = timedGrab(pad, clock);

    const std::optional<int> firstRow = imagematch::rowOf(map, first.shot.viewport());
    const std::optional<int> secondRow = imagematch::rowOf(map, second.shot.viewport());
    QVERIFY2(firstRow && secondRow, "a view of the moving sheet is not on the map");
    // Every tick moves the sheet by the speed, 5 rows, from the top.
    QCOMPARE(*firstRow % 5, 0);
    QCOMPARE(*secondRow % 5, 0);
    const double rowsPerSecond =
        (*secondRow - *firstRow) * 1000.0 / double(second.atMs - first.atMs);
    // Ten ticks a second, give or take what a busy machine does to a timer.
    QVERIFY2(rowsPerSecond >= 25 && rowsPerSecond <= 75,
             qPrintable(u"%1 rows a second"_s.arg(rowsPerSecond)));
}

void tst_E2e::marqueeRunsLeftOverBlackStrip()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    MernotProcess pad(*server_, executable_, folder.path());
    const WindowShot before = openWithNotes(pad, folder, numberedLines(40));
    QVERIFY2(!before.isNull(), qPrintable(pad.report()));
    // The strip shows nothing but the credit picture's colours; before, the sheet is there.
    const QList<QRgb> strip = coloursOf(picture(u"credit"_s));
    QVERIFY(before.countOtherThan(WindowShot::MarqueeStrip, strip) > 0);

    QVERIFY2(pad.click(NameLabel) && pad.parkPointer(), qPrintable(pad.report()));
    // The credit line enters from beyond the right edge at a pixel a tick; a few letters in,
    // its two views can only fit one way.
    QTRY_VERIFY_WITH_TIMEOUT(
        pad.grab().countOtherThan(WindowShot::MarqueeStrip, {qRgb(0, 0, 0)}) >= 60, 15000);
    const WindowShot first = pad.grab();
    QTest::qWait(1000);
    const WindowShot second = pad.grab();

    QCOMPARE(first.countOtherThan(WindowShot::MarqueeStrip, strip), 0);
    QCOMPARE(second.countOtherThan(WindowShot::MarqueeStrip, strip), 0);
    const std::optional<int> moved = imagematch::horizontalShift(
        first.region(WindowShot::MarqueeStrip), second.region(WindowShot::MarqueeStrip), 40);
    QVERIFY2(moved, "the second view of the strip is not the first one moved sideways");
    // About ten pixels in that second, with room for a busy machine.
    QVERIFY2(*moved >= 3 && *moved <= 30, qPrintable(u"moved %1 pixels left"_s.arg(*moved)));
}

void tst_E2e::heldButtonActsWhenInputIsTaken_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("actsWhileHeld");

    QTest::newRow("another program grabs the input") << u"grab"_s << true;
    // The button keeps the pointer: leaving the window is no loss of it.
    QTest::newRow("the pointer leaves the window") << u"leave"_s << false;
}

void tst_E2e::heldButtonActsWhenInputIsTaken()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, actsWhileHeld);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeBytes(notesPath(folder), numberedLines(40)));
    MernotProcess pad(*server_, executable_, folder.path());
    QVERIFY2(pad.start() && pad.waitForNoteWindow(), qPrintable(pad.report()));
    QVERIFY2(!settledShot(pad).isNull(), qPrintable(pad.report()));

    const QPoint playRest(6, 78);
    const QPoint playPushed(8, 80);
    QVERIFY2(pad.press(PlayButton, 1), qPrintable(pad.report()));
    QTRY_VERIFY2(pad.grab().showsPicture(picture(u"play_unlit"_s), playPushed),
                 qPrintable(pad.report()));

    std::optional<InputGrab> grab;
    if (meanwhile == u"grab"_s) {
        grab.emplace(server_->clientEnvironment().value(u"DISPLAY"_s));
        QVERIFY2(grab->hasKeyboard(), qPrintable(grab->status()));
    } else {
        const QPoint outside = pad.noteWindow().geometry.topLeft() + QPoint(60, -40);
        QVERIFY2(server_->run(u"xdotool"_s, {u"mousemove"_s, QString::number(outside.x()),
                                             QString::number(outside.y())}),
                 qPrintable(server_->errorString()));
    }
    // Back at rest and lit: the button acted, its real release still to come.
    const auto acted = [&pad, playRest] {
        return pad.grab().showsPicture(picture(u"play_lit"_s), playRest);
    };
    if (actsWhileHeld) {
        QTRY_VERIFY2(acted(), qPrintable(pad.report()));
    } else {
        QTest::qWait(1000);
        QVERIFY2(pad.grab().showsPicture(picture(u"play_unlit"_s), playPushed),
                 qPrintable(pad.report()));
    }

    grab.reset();
    QVERIFY2(pad.release(QPoint(60, -40), 1), qPrintable(pad.report()));
    QTRY_VERIFY2(acted(), qPrintable(pad.report()));
}
