#include "tests/e2e/tst_e2e.h"

#include "store/load_notes.h"
#include "tests/e2e/e2e_support.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Long notes: more lines than the sheet holds, whose first view must be the one the first key
// leaves, and the longest line a load takes.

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

// Whether the folder holds a file besides the notes with exactly these bytes.
bool keepsCopyOf(const QTemporaryDir& folder, const QByteArray& bytes)
{
    for (const QString& name : folderEntries(folder)) {
        if (name != u"Mernot.dat"_s && readFile(folder.filePath(name)) == bytes)
            return true;
    }
    return false;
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
    QCOMPARE(readFile(notesPath(folder)), notes + "x");
}

// The longest line a load takes, with nowhere to break, shows and takes a key at its start.
void tst_E2e::longestLineTakesKeys()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray notes = hexLine(qsizetype(store::MaxLoadedLineBytes));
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
    QCOMPARE(readFile(notesPath(folder)), "x" + notes);
}

// A line longer than that stops the load before it, with a message; the lines before it
// show, and the next save keeps the whole file as a copy first.
void tst_E2e::tooLongLineStopsLoad()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray notes =
        "Line 01\r\n" + hexLine(qsizetype(store::MaxLoadedLineBytes) + 1) + "Line 03\r\n";
    QVERIFY(writeFile(notesPath(folder), notes));
    MernotProcess pad(*server_, executable_, folder.path());
    QVERIFY2(pad.start() && pad.waitForOtherWindow(), qPrintable(pad.report()));
    QVERIFY2(pad.keys({u"Return"_s}) && pad.waitForNoteWindow(), qPrintable(pad.report()));
    QTRY_VERIFY2(pad.grab().countDark(FirstLine) > 20, qPrintable(pad.report()));
    QCOMPARE(pad.grab().countDark(BelowSecondLineButCaret), 0);

    QVERIFY2(pad.type(u"x"_s), qPrintable(pad.report()));
    QVERIFY2(pad.click(CloseButton), qPrintable(pad.report()));
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QCOMPARE(readFile(notesPath(folder)), "Line 01\r\nx");
    QVERIFY2(keepsCopyOf(folder, notes), qPrintable(folderEntries(folder).join(u", "_s)));
}
