#include "tests/support/window/window_fixture.h"

#include "store/load_notes.h"
#include "window/tmemo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

using namespace Qt::StringLiterals;

// A key, a paste or a drop that would leave the sheet with more than the next load reads (too
// many lines, too many bytes of the file) is refused whole, with a message; the sheet stays as
// it was and the clipboard keeps the text. A line of any length within those is taken.

namespace {

enum class Entry { Pasted, Dropped };

constexpr qsizetype MostLines = qsizetype(store::MaxLoadedLines);
constexpr qsizetype MostBytes = qsizetype(store::MaxLoadedBytes);

// count lines of length characters, each ended by a line break.
QString lines(qsizetype count, qsizetype length)
{
    return (QString(length, u'w') + u'\n').repeated(count);
}

// Enters text at the sheet's caret, in place of its selection when pasted.
void enter(TMemo* sheet, Entry entry, const QString& text)
{
    if (entry == Entry::Pasted) {
        QGuiApplication::clipboard()->setText(text);
        sheet->paste();
        return;
    }
    QMimeData data;
    data.setText(text);
    const QPoint at = sheet->cursorRect().center();
    QDragEnterEvent drag(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(sheet->viewport(), &drag);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(sheet->viewport(), &drop);
}

} // namespace

Q_DECLARE_METATYPE(Entry)

class tst_SheetLimits : public QObject {
    Q_OBJECT

private slots:
    void entryWithinLimits_data();
    void entryWithinLimits();
    void typingWithinLimits_data();
    void typingWithinLimits();
    void largePasteIsOneUndoStep();
};

void tst_SheetLimits::entryWithinLimits_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QByteArray>("notes");
    QTest::addColumn<int>("caret");       // -1: where the load leaves it, after the last line
    QTest::addColumn<bool>("selectAll");  // the entry replaces the whole text
    QTest::addColumn<QString>("entered"); // as the clipboard holds it
    QTest::addColumn<QString>("refusal"); // empty: taken

    const QString tooLarge = "the notes would be too large for Mernot";
    const QString w(100'000, u'w');
    struct Case {
        const char* name;
        QByteArray notes;
        int caret;
        bool selectAll;
        QString entered;
        QString refusal;
        bool dropToo; // also dropped; a drop inserts where it lands, replacing nothing
    };
    const Case cases[] = {
        {"long line", "", -1, false, w, "", true},
        {"long lines between breaks", "", -1, false, "short\n" + w + "\n" + w, "", true},
        {"joined to the text around the caret", "abc\r\n", 1, false, w, "", true},
        {"replaces a long line", w.toLatin1() + "\r\n", -1, true, w + u'w', "", false},
        {"most bytes", "", -1, false, lines(MostBytes / 1000, 998), "", false},
        {"a byte too many", "", -1, false, lines(MostBytes / 1000, 998) + u'x', tooLarge, true},
        // The characters fit, but every break is two bytes of the file.
        {"breaks count two bytes", "", -1, false, lines(MostBytes / 1000, 999), tooLarge, true},
        {"most lines", "a\r\n", -1, false, lines(MostLines - 1, 0), "", false},
        {"a line too many", "a\r\n", -1, false, lines(MostLines, 0), tooLarge, true},
        {"a last line without a break counts", "a\r\n", -1, false, lines(MostLines - 1, 0) + u'x',
         tooLarge, true},
    };
    for (const Case& c : cases) {
        QTest::addRow("%s, pasted", c.name)
            << Entry::Pasted << c.notes << c.caret << c.selectAll << c.entered << c.refusal;
        if (c.dropToo)
            QTest::addRow("%s, dropped", c.name)
                << Entry::Dropped << c.notes << c.caret << c.selectAll << c.entered << c.refusal;
    }
}

void tst_SheetLimits::entryWithinLimits()
{
    QFETCH(Entry, entry);
    QFETCH(QByteArray, notes);
    QFETCH(int, caret);
    QFETCH(bool, selectAll);
    QFETCH(QString, entered);
    QFETCH(QString, refusal);

    WindowFixture pad(notes);
    TMemo* sheet = pad.controls().memo1;
    QTextCursor cursor = sheet->textCursor();
    if (caret >= 0)
        cursor.setPosition(caret);
    if (selectAll)
        cursor.select(QTextCursor::Document);
    sheet->setTextCursor(cursor);
    const QString before = sheet->document()->toRawText();
    const int start = cursor.selectionStart();
    const int length = cursor.selectionEnd() - start;

    enter(sheet, entry, entered);
    if (refusal.isEmpty()) {
        QString expected = before;
        expected.replace(start, length, QString(entered).replace(u'\n', QChar::ParagraphSeparator));
        QVERIFY(sheet->document()->toRawText() == expected); // too long to print
        QCoreApplication::processEvents();
        QCOMPARE(pad.reports(), QStringList());
        return;
    }
    QVERIFY(sheet->document()->toRawText() == before);
    const QString action = entry == Entry::Pasted ? "pasted" : "dropped";
    // The message the handler raises; the application's box gives it its caption and full stop.
    QTRY_COMPARE(pad.reports(), QStringList{"Nothing was " + action + ": " + refusal});
    QVERIFY(sheet->document()->toRawText() == before);
    if (entry == Entry::Pasted)
        QVERIFY(QGuiApplication::clipboard()->text() == entered);
}

// Typing is held to the same limits: a key that would leave more than a load reads types
// nothing and says why.
void tst_SheetLimits::typingWithinLimits_data()
{
    QTest::addColumn<QString>("notes"); // pasted first, as many notes are too slow to load
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("typed"); // the key's text
    QTest::addColumn<bool>("refused");

    const QString mostBytes = lines(MostBytes / 1000, 998);
    const QString mostLines = lines(MostLines, 0);
    QTest::newRow("a letter within the limits") << u"abc\n"_s << int(Qt::Key_X) << u"x"_s << false;
    QTest::newRow("a letter past the most bytes") << mostBytes << int(Qt::Key_X) << u"x"_s << true;
    QTest::newRow("Enter past the most bytes")
        << mostBytes << int(Qt::Key_Return) << u"\r"_s << true;
    QTest::newRow("Enter past the most lines")
        << mostLines << int(Qt::Key_Return) << u"\r"_s << true;
    // On the empty line after the last break, a letter starts one line more.
    QTest::newRow("a letter starting a line too many")
        << mostLines << int(Qt::Key_X) << u"x"_s << true;
    QTest::newRow("a letter on the last line of the most lines")
        << mostLines.chopped(1) << int(Qt::Key_X) << u"x"_s << false;
}

void tst_SheetLimits::typingWithinLimits()
{
    QFETCH(QString, notes);
    QFETCH(int, key);
    QFETCH(QString, typed);
    QFETCH(bool, refused);

    WindowFixture pad;
    TMemo* sheet = pad.controls().memo1;
    enter(sheet, Entry::Pasted, notes);
    QCOMPARE(pad.reports(), QStringList());
    const std::string before = sheet->bytes();
    const int undoSteps = sheet->document()->availableUndoSteps();
    QTest::keyClick(sheet, Qt::Key(key), Qt::NoModifier);
    QCoreApplication::processEvents();
    if (!refused) {
        QCOMPARE(pad.reports(), QStringList());
        QCOMPARE(sheet->bytes().size(), before.size() + (typed == u"\r"_s ? 2 : 1));
        return;
    }
    QTRY_COMPARE(pad.reports(),
                 QStringList{"Nothing was typed: the notes would be too large for Mernot"});
    QVERIFY(sheet->bytes() == before);
    QCOMPARE(sheet->document()->availableUndoSteps(), undoSteps);
}

// A paste goes in a piece at a time, yet Ctrl+Z takes it back whole, with the text it replaced.
void tst_SheetLimits::largePasteIsOneUndoStep()
{
    WindowFixture pad("abc\r\ndef\r\n");
    TMemo* sheet = pad.controls().memo1;
    QTextCursor selection = sheet->textCursor();
    selection.setPosition(1);
    selection.setPosition(6, QTextCursor::KeepAnchor); // "bc", the break, "de"
    sheet->setTextCursor(selection);
    const QString pasted = lines(20'000, 40); // some 800,000 characters
    enter(sheet, Entry::Pasted, pasted);
    QString expected = pasted;
    expected.replace(u'\n', QChar::ParagraphSeparator);
    QVERIFY(sheet->document()->toRawText() == u'a' + expected + u"f\u2029"_s);
    QCOMPARE(sheet->textCursor().position(), 1 + pasted.size());

    QTest::keyClick(sheet, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(QByteArray::fromStdString(sheet->bytes()), "abc\r\ndef\r\n");
    QVERIFY(!sheet->document()->isUndoAvailable());
}

MERNOT_WINDOW_TEST_MAIN(tst_SheetLimits)
#include "tst_sheet_limits.moc"
