/*
 * Drives a note pad through NotePadFixture and compares what the sheet shows, what the notes file
 * holds and what the recorded edits make. The first test replays the edits collected from the
 * sheet over the loaded text. The second watches the journal file appear and go in the state
 * folder. The third plants a journal for the pad to find at its start and follows the recovered
 * text from the sheet into the file.
 */
#include "tests/support/app/note_pad_fixture.h"

#include "store/journal.h"
#include "store/load_notes.h"
#include "store/text_digest.h"
#include "window/sheet_format.h"
#include "window/tmemo.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

// The edits the sheet tells of, for the recovery journal, make its text from the lines loaded,
// whatever edited it; the journal gets them after a pause in typing and goes with a save; a
// start after a crash shows what the journal holds and saves it on the ways out.

namespace {

using Script = std::function<void(NotePadFixture&)>;

QByteArray manyLines()
{
    QByteArray lines;
    for (int i = 1; i <= 1000; ++i)
        lines += "line " + QByteArray::number(i) + "\r\n";
    return lines;
}

// Without an anchor both positions coincide and nothing is selected. With one, the text between
// them is selected, and the caret may end up on either side of the anchor.
void moveCaret(TMemo* sheet, int position, int anchor = -1)
{
    QTextCursor cursor = sheet->textCursor();
    cursor.setPosition(anchor < 0 ? position : anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    // textCursor gives a copy, so the sheet's own caret moves only here.
    sheet->setTextCursor(cursor);
}

QStringList journalsIn(const QString& folder)
{
    // Names that begin with a dot are listed only with QDir::Hidden.
    return QDir(folder).entryList({u"*.journal*"_s}, QDir::Files | QDir::Hidden);
}

} // namespace

Q_DECLARE_METATYPE(Script)

class tst_SheetJournal : public QObject {
    Q_OBJECT

private slots:
    void editsMakeTheSheetsText_data();
    void editsMakeTheSheetsText();
    void journalFollowsTypingAndGoesWithSave();
    void startAfterCrashShowsJournalsNotes();
};

void tst_SheetJournal::editsMakeTheSheetsText_data()
{
    QTest::addColumn<QByteArray>("notes");
    QTest::addColumn<Script>("script");

    QTest::newRow("typing and Enter") << QByteArray("one\r\n") << Script([](NotePadFixture& pad) {
        typeText(pad.controls().memo1, u"ab"_s);
        QTest::keyClick(pad.controls().memo1, Qt::Key_Return);
        typeText(pad.controls().memo1, u"Привет"_s); // not in the code page: "?"
    });
    QTest::newRow("backspace across a line break")
        << QByteArray("one\r\ntwo\r\n") << Script([](NotePadFixture& pad) {
               // Position 4 is the start of "two": Backspace takes the line break and Delete the
               // "t", which leaves "onewo".
               moveCaret(pad.controls().memo1, 4);
               QTest::keyClick(pad.controls().memo1, Qt::Key_Backspace);
               QTest::keyClick(pad.controls().memo1, Qt::Key_Delete);
           });
    QTest::newRow("paste of lines over a selection")
        << QByteArray("abc\r\ndef\r\n") << Script([](NotePadFixture& pad) {
               // A line break counts as one position, so 1 to 6 selects "bc", the break and "de".
               // The paste, which mixes both kinds of line break, leaves "ax", "y" and "zf".
               moveCaret(pad.controls().memo1, 6, 1);
               QGuiApplication::clipboard()->setText(u"x\ny\r\nz"_s);
               pad.controls().memo1->paste();
           });
    QTest::newRow("undo and redo") << QByteArray("text\r\n") << Script([](NotePadFixture& pad) {
        typeText(pad.controls().memo1, u"more"_s);
        // The caret goes before the anchor, so "te" is selected backwards for Delete. The undos
        // and the redo then change the text without any typing, and those changes must be told of
        // too.
        moveCaret(pad.controls().memo1, 0, 2);
        QTest::keyClick(pad.controls().memo1, Qt::Key_Delete);
        pad.controls().memo1->undo();
        pad.controls().memo1->undo();
        pad.controls().memo1->redo();
    });
    QTest::newRow("cleared by the reset glyph, and back")
        << QByteArray("all of it\r\ngone\r\n") << Script([](NotePadFixture& pad) {
               pad.click(pad.controls().Image14);
               pad.click(pad.controls().Image14);
               typeText(pad.controls().memo1, u"new"_s);
               pad.controls().memo1->undo();
               pad.controls().memo1->undo();
           });
    // The lines before the first page go in first; the edits count them.
    QTest::newRow("many lines, typed at the top") << manyLines() << Script([](NotePadFixture& pad) {
        QTest::keyClick(pad.controls().memo1, Qt::Key_Home, Qt::ControlModifier);
        typeText(pad.controls().memo1, u"top "_s);
    });
}

void tst_SheetJournal::editsMakeTheSheetsText()
{
    QFETCH(QByteArray, notes);
    QFETCH(Script, script);
    NotePadFixture pad(notes);
    TMemo* sheet = pad.controls().memo1;
    std::vector<store::TextEdit> edits;
    // Connected once the pad has its notes and before the script runs, so the edits lead from the
    // loaded text to the final one.
    QObject::connect(sheet, &TMemo::edited,
                     [&](const store::TextEdit& edit) { store::addEdit(edits, edit); });
    script(pad);
    // Without this, a script whose changes cancel out would pass even if the sheet told of
    // nothing.
    QVERIFY(!edits.empty());
    // Edits count a line break as one byte, so "one\r\n", five bytes in the file, is replayed as
    // the four of "one\n".
    std::string text = QByteArray(notes).replace("\r\n", "\n").toStdString();
    QVERIFY(store::applyEdits(text, edits));
    // toRawText keeps characters that toPlainText would replace, such as no-break spaces. Encoding
    // in the pad's code page puts the shown text in the same bytes as the edits.
    const std::string shown = encodeLoadedLines(sheet->document()->toRawText(), pad.codePage());
    QCOMPARE(QByteArray::fromStdString(text), QByteArray::fromStdString(shown));
}

void tst_SheetJournal::journalFollowsTypingAndGoesWithSave()
{
    NotePadFixture pad("notes\r\n");
    // Leaves time for a delayed write to happen, so that finding no journal means something.
    QTest::qWait(200);
    QCOMPARE(journalsIn(pad.stateFolder()), QStringList()); // nothing typed, nothing written
    typeText(pad.controls().memo1, u"typed"_s);
    // The journal is written only after a pause in typing, so this keeps running the event loop
    // until the file is there.
    QTRY_COMPARE(journalsIn(pad.stateFolder()).size(), 1);
    pad.saveCheckpoint();
    QCOMPARE(pad.notesBytes(), "notes\r\ntyped");
    QCOMPARE(journalsIn(pad.stateFolder()), QStringList());
}

// A journal that a window killed while typing left: the next start shows its notes, says so,
// writes nothing, and saves them on a way out although nothing was typed since.
void tst_SheetJournal::startAfterCrashShowsJournalsNotes()
{
    // Stands in for the killed window. The journal's path comes from the current directory, so the
    // fixture has to call this with the pad's folder current and the notes already written.
    const auto leaveJournal = [] {
        store::LoadReport report;
        std::string lines;
        store::LoadNotes(store::NoteFileName, lines, &report);
        store::Journal crashed(QDir::current().absoluteFilePath("Mernot.dat").toStdString());
        // Ties the journal to the exact notes its edits apply to, by their digest, length and file
        // stamp.
        crashed.restart({store::TextDigest::of(lines), lines.size(), report.stamp});
        // Offset 5 is the end of "kept\n", and 0 bytes are removed there. A failed QVERIFY returns
        // from the lambda only, so the test body would still go on.
        QVERIFY(crashed.append(std::vector<store::TextEdit>{{5, 0, "typed before the crash\n"}}));
    };
    NotePadFixture pad("kept\r\n", 1252, true, leaveJournal);
    QCOMPARE(pad.reports().size(), 1);
    QVERIFY2(pad.reports().first().contains("Mernot did not end properly last time. The notes "
                                            "are shown as they were then; press minus to keep "
                                            "them."),
             qPrintable(pad.reports().first()));
    QCOMPARE(pad.controls().memo1->bytes(), "kept\r\ntyped before the crash\r\n");
    // Recovery changes the sheet alone; the file keeps its old bytes until a save.
    QCOMPARE(pad.notesBytes(), "kept\r\n");
    // Nothing was typed in this run, so the recovered text itself has to count as a change here,
    // or it would be lost at the end.
    pad.saveIfChangedAndEnd();
    QCOMPARE(pad.endStatuses(), QList<int>{0});
    QCOMPARE(pad.notesBytes(), "kept\r\ntyped before the crash\r\n");
    QCOMPARE(journalsIn(pad.stateFolder()), QStringList());
}

MERNOT_NOTE_PAD_TEST_MAIN(tst_SheetJournal)
#include "tst_sheet_journal.moc"
