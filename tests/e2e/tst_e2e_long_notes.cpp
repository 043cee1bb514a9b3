#include "tests/e2e/tst_e2e.h"

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/image_match.h"

#include <QDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

// Long notes: more lines than the sheet holds, whose first view must be the one the first key
// leaves, lines far longer than the sheet is wide, and notes whose lines the sheet takes
// seconds to take in, while it answers every key.

namespace {

// The lines numberedLines writes, from first to last.
QByteArray numberedLinesFrom(int first, int last)
{
    QByteArray lines;
    for (int i = first; i <= last; ++i)
        lines += "Line " + QByteArray::number(i).rightJustified(2, '0') + "\r\n";
    return lines;
}

// One line of hexadecimal digits, where the sheet finds no break point, and its line break.
QByteArray hexLine(qsizetype length)
{
    QByteArray line;
    for (qsizetype i = 0; i < length; ++i)
        line += "0123456789abcdef"[(i * 7 + i / 16) % 16];
    return line + "\r\n";
}

// One line of words, as a pasted paragraph, and its line break.
QByteArray wordsLine(qsizetype length)
{
    QByteArray line;
    for (int i = 0; line.size() < length; ++i)
        line += "word" + QByteArray::number(i) + ' ';
    return line.left(length) + "\r\n";
}

} // namespace

void tst_E2e::firstViewStaysAtFirstKey_data()
{
    QTest::addColumn<QByteArray>("notes");
    // Notes that show the same at their top, their caret below the view.
    QTest::addColumn<QByteArray>("sameView");

    // The caret after line 1000 at the bottom of the sheet's 100 lines puts line 902 on top.
    QTest::newRow("1000 lines") << numberedLines(1000) << numberedLinesFrom(902, 911);
    QTest::newRow("60 lines") << numberedLines(60) << numberedLines(10);
}

void tst_E2e::firstViewStaysAtFirstKey()
{
    QFETCH(QByteArray, notes);
    QFETCH(QByteArray, sameView);

    QImage expected;
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        MernotProcess pad(*server_, executable_, folder.path());
        const WindowShot shot = openWithNotes(pad, folder, sameView);
        QVERIFY2(!shot.isNull(), qPrintable(pad.report()));
        expected = shot.viewport();
    }
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    MernotProcess pad(*server_, executable_, folder.path());
    const WindowShot before = openWithNotes(pad, folder, notes);
    QVERIFY2(!before.isNull(), qPrintable(pad.report()));
    QCOMPARE(before.viewport(), expected);

    QVERIFY2(pad.type(u"x"_s), qPrintable(pad.report()));
    QTest::qWait(1000);
    QCOMPARE(settledShot(pad).viewport(), before.viewport());
    QVERIFY2(pad.click(CloseButton), qPrintable(pad.report()));
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QCOMPARE(readBytes(notesPath(folder)), notes + "x");
}

void tst_E2e::sheetScrollsTextOnlyPastItsEdges_data()
{
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QStringList>("steps"); // keys, and "click N" into the Nth line shown
    // Rows the shown text moves up: 13 for each step of the sheet, and 13 for each line the
    // sheet's own view moves down the text, which it does only when the caret passes its
    // edge. The caret starts after the last line, on the sheet's last row once the notes fill
    // the sheet's 100 rows.
    QTest::addColumn<int>("moved");
    QTest::addColumn<int>("removed"); // bytes the steps take off the end of the notes

    struct Walk {
        const char* name;
        QStringList steps;
        int movedWhenShort; // 60 lines: the caret is never at an edge of the sheet
        int movedWhenLong;
        int removed;
    };
    const Walk walks[] = {
        // Enter on the last row: the sheet steps, and its view follows the caret a line.
        {"Enter and BackSpace at the end",
         {u"Return"_s, u"BackSpace"_s},
         LineStep,
         2 * LineStep,
         0},
        {"the end taken away", {u"BackSpace"_s, u"BackSpace"_s}, 0, 0, 3},
        {"a line split and joined",
         {u"Up"_s, u"Up"_s, u"Return"_s, u"BackSpace"_s},
         LineStep,
         LineStep,
         0},
        // Back at home with the caret on the sheet's top row, the last Up passes the top edge
        // where there is a line above it.
        {"a click, arrows and an edit",
         {u"click 3"_s, u"Down"_s, u"Up"_s, u"Up"_s, u"alt+Down"_s, u"Up"_s, u"Return"_s,
          u"BackSpace"_s, u"Home"_s, u"Up"_s},
         0,
         -LineStep,
         0},
    };
    for (const int lineCount : {60, 149, 1000})
        for (const Walk& walk : walks)
            QTest::addRow("%d lines: %s", lineCount, walk.name)
                << lineCount << walk.steps
                << (lineCount < 100 ? walk.movedWhenShort : walk.movedWhenLong) << walk.removed;
}

// The sheet moves by the keys' steps and scrolls its own text only when the caret passes its
// edge: Enter, BackSpace and text taken away at the end leave the line at its top in place.
void tst_E2e::sheetScrollsTextOnlyPastItsEdges()
{
    QFETCH(int, lineCount);
    QFETCH(QStringList, steps);
    QFETCH(int, moved);
    QFETCH(int, removed);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray notes = numberedLines(lineCount);
    MernotProcess pad(*server_, executable_, folder.path());
    const WindowShot home = openWithNotes(pad, folder, notes);
    QVERIFY2(!home.isNull(), qPrintable(pad.report()));

    for (const QString& step : steps) {
        const bool done =
            step.startsWith(u"click "_s)
                ? pad.click(FirstLine.center() + QPoint(0, (step.mid(6).toInt() - 1) * LineStep))
                : pad.keys({step});
        QVERIFY2(done, qPrintable(pad.report()));
    }
    QVERIFY2(waitUntilIdle(pad), qPrintable(pad.report()));
    const WindowShot now = settledShot(pad);
    QVERIFY2(!now.isNull(), qPrintable(pad.report()));
    // The caret ends at a line's start, if it is shown, where the shift leaves it out.
    const std::optional<int> shift =
        imagematch::verticalShift(home.region(ViewportButCaret), now.region(ViewportButCaret), 24);
    QVERIFY2(shift.has_value(), "the text shown is not the text shown before, moved");
    QCOMPARE(*shift, moved);

    QVERIFY2(pad.click(CloseButton), qPrintable(pad.report()));
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QCOMPARE(readBytes(notesPath(folder)), notes.chopped(removed));
}

void tst_E2e::longLineTakesKeys_data()
{
    QTest::addColumn<QByteArray>("notes");
    QTest::newRow("100 KB with nowhere to break") << hexLine(100'000);
    QTest::newRow("100 KB of words") << wordsLine(100'000);
}

// A long line, with or without somewhere to break, shows and takes a key at its start.
void tst_E2e::longLineTakesKeys()
{
    QFETCH(QByteArray, notes);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    MernotProcess pad(*server_, executable_, folder.path());
    const WindowShot before = openWithNotes(pad, folder, notes);
    QVERIFY2(!before.isNull(), qPrintable(pad.report()));
    QVERIFY(before.countDark(ViewportButCaret) > 0);

    QVERIFY2(pad.keys({u"ctrl+Home"_s}) && pad.type(u"x"_s), qPrintable(pad.report()));
    QTRY_VERIFY2_WITH_TIMEOUT(pad.grab().viewport() != before.viewport(), qPrintable(pad.report()),
                              5000);
    QVERIFY2(!settledShot(pad).isNull(), qPrintable(pad.report()));
    QVERIFY2(pad.click(CloseButton), qPrintable(pad.report()));
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QCOMPARE(readBytes(notesPath(folder)), "x" + notes);
}

// Lines of any length load whole, with the lines after them: no message, and what is saved is
// the whole file and what was typed.
void tst_E2e::longLinesLoadWhole()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray notes = "Line 01\r\n" + wordsLine(60'000) + hexLine(20'000) + "Line 04\r\n";
    MernotProcess pad(*server_, executable_, folder.path());
    const WindowShot before = openWithNotes(pad, folder, notes);
    QVERIFY2(!before.isNull(), qPrintable(pad.report()));
    QCOMPARE(pad.visibleWindows().size(), 1); // no message box
    QVERIFY(before.countDark(ViewportButCaret) > 0);

    QVERIFY2(pad.type(u"x"_s), qPrintable(pad.report()));
    QVERIFY2(pad.click(CloseButton), qPrintable(pad.report()));
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QCOMPARE(readBytes(notesPath(folder)), notes + "x");
    QCOMPARE(filesIn(folder.path()), QStringList{u"Mernot.dat"_s}); // no copy: nothing was cut
}

// While the lines above the first page go in, the window shows what it first showed.
void tst_E2e::fillKeepsTheFirstPicture()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeBytes(notesPath(folder), twentyMegabytesOfLines()));
    MernotProcess pad(*server_, executable_, folder.path());
    QVERIFY2(pad.start() && pad.waitForNoteWindow(), qPrintable(pad.report()));
    QTRY_VERIFY2(pad.grab().countDark(ViewportButCaret) > 0, qPrintable(pad.report()));
    const QImage first = pad.grab().viewport();
    const long long ticksAtFirst = cpuTicksOf(pad.processId());
    long long ticks = ticksAtFirst;
    for (int unchanged = 0; unchanged < 5; QTest::qWait(100)) {
        QCOMPARE(pad.grab().viewport(), first);
        const long long now = cpuTicksOf(pad.processId());
        unchanged = now == ticks ? unchanged + 1 : 0;
        ticks = now;
    }
    QVERIFY2(ticks > ticksAtFirst, "the fill was over before the first look");
    QVERIFY2(pad.click(CloseButton), qPrintable(pad.report()));
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
}

void tst_E2e::endingDuringFillSavesWholeText_data()
{
    QTest::addColumn<bool>("byMinus"); // else by SIGTERM
    QTest::newRow("minus") << true;
    QTest::newRow("SIGTERM") << false;
}

// A key typed and the program ended while the lines above the first page still go in: the
// save holds every line and the key.
void tst_E2e::endingDuringFillSavesWholeText()
{
    QFETCH(bool, byMinus);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray notes = twentyMegabytesOfLines();
    QVERIFY(writeBytes(notesPath(folder), notes));
    MernotProcess pad(*server_, executable_, folder.path());
    QVERIFY2(pad.start() && pad.waitForNoteWindow(), qPrintable(pad.report()));
    QVERIFY2(pad.type(u"x"_s), qPrintable(pad.report()));
    if (byMinus)
        QVERIFY2(pad.click(CloseButton), qPrintable(pad.report()));
    else
        pad.sendSignal(SIGTERM);
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QCOMPARE(readBytes(notesPath(folder)), notes + "x");
}
