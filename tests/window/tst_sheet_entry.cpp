#include "tests/support/window/window_fixture.h"

#include "window/tmemo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>
#include <QTextDocument>

using namespace Qt::StringLiterals;

// What reaches the sheet is what the notes file brings back: text entered in any way and
// every key that breaks a line, judged by the bytes the close button saves and by the sheet
// the next start shows.

namespace {

enum class Entry { Typed, Pasted, Dropped, Composed };

// Puts text into the sheet at the caret the way the user's action would deliver it.
void enter(TMemo* sheet, Entry entry, const QString& text)
{
    switch (entry) {
    case Entry::Typed: // in one key event, as an input method or a compose key sends it
        QTest::sendKeyEvent(QTest::Click, sheet, Qt::Key_unknown, text, {});
        break;
    case Entry::Pasted:
        QGuiApplication::clipboard()->setText(text);
        sheet->paste();
        break;
    case Entry::Dropped: {
        QMimeData data;
        data.setText(text);
        // The drag's entry makes the sheet the drop's target.
        QDragEnterEvent drag(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(sheet->viewport(), &drag);
        QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(sheet->viewport(), &drop);
        break;
    }
    case Entry::Composed: {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(sheet, &commit);
        break;
    }
    }
}

// The sheet's text with its line breaks as paragraph separators and nothing else changed.
QString rawText(const TMemo* sheet)
{
    return sheet->document()->toRawText();
}

// Saves through the close button and returns the bytes the window hands to the save.
QByteArray saveAndEnd(WindowFixture& pad)
{
    pad.click(pad.controls().Image12);
    return pad.host().saves.value(0, "<no save>");
}

} // namespace

Q_DECLARE_METATYPE(Entry)

class tst_SheetEntry : public QObject {
    Q_OBJECT

private slots:
    void enteredTextComesBackAsShown_data();
    void enteredTextComesBackAsShown();
    void enterKeys_data();
    void enterKeys();
    void commandKeysTypeNothing();
};

void tst_SheetEntry::enteredTextComesBackAsShown_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("saved");

    const QString nul(QChar(0));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        const char* name;
        int codePage;
        QString input;
        QByteArray saved;
    };
    const Case cases[] = {
        {"ctrl z", 1252, u"a\x1a"_s + "b", "a?b"},
        {"lone cr", 1252, "a\rb", "a?b"},
        {"cr lf", 1252, "a\r\nb", "a\r\nb"},
        {"lf", 1252, "a\nb", "a\r\nb"},
        {"line separator", 1252, u"a\u2028b"_s, "a\r\nb"},
        {"paragraph separator", 1252, u"a\u2029b"_s, "a\r\nb"},
        {"cr before cr lf", 1252, "a\r\r\nb", "a?\r\nb"},
        {"lf cr", 1252, "a\n\rb", "a\r\n?b"},
        {"break at the end", 1252, "a\r\n", "a\r\n"},
        {"other controls", 1252, "a\x01\t\x1b\x7f" + nul + "b",
         QByteArray("a\x01\t\x1b\x7f\0b", 7)},
        {"no-break space", 1252, u"a\u00a0b"_s,
         "a\xa0"
         "b"},
        {"cyrillic in cyrillic", 1251, u"\u0401\u0436"_s, "\xa8\xe6"},
        {"latin in cyrillic", 1251, u"a\u00e4 b"_s, "a? b"},
        {"cyrillic in western", 1252, u"\u0416x"_s, "?x"},
        {"emoji is one character", 1252, "a" + emoji + "b", "a?b"},
        {"lone surrogate", 1252, "a" + QString(QChar(0xD800)) + "b", "a?b"},
        {"frame mark", 1252, u"a\uFDD0b"_s, "a?b"},
    };
    const std::pair<Entry, const char*> entries[] = {{Entry::Typed, "typed"},
                                                     {Entry::Pasted, "pasted"},
                                                     {Entry::Dropped, "dropped"},
                                                     {Entry::Composed, "composed"}};
    for (const Case& c : cases) {
        for (const auto& [entry, how] : entries)
            QTest::addRow("%s, %s", c.name, how) << entry << c.codePage << c.input << c.saved;
    }
}

void tst_SheetEntry::enteredTextComesBackAsShown()
{
    QFETCH(Entry, entry);
    QFETCH(int, codePage);
    QFETCH(QString, input);
    QFETCH(QByteArray, saved);

    QString shown;
    QByteArray written;
    {
        WindowFixture pad(QByteArray(), codePage);
        TMemo* sheet = pad.controls().memo1;
        enter(sheet, entry, input);
        shown = rawText(sheet);
        written = saveAndEnd(pad);
        QCOMPARE(pad.host().saves.size(), 1);
    }
    QCOMPARE(written, saved);

    // The next start shows the same text; a last line without a break gains one.
    WindowFixture next(written, codePage);
    const QString loaded = rawText(next.controls().memo1);
    if (shown.endsWith(QChar::ParagraphSeparator))
        QCOMPARE(loaded, shown);
    else
        QCOMPARE(loaded, shown + QChar::ParagraphSeparator);
}

void tst_SheetEntry::enterKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QByteArray>("saved"); // a, the key, b
    QTest::addColumn<int>("top");          // the sheet's top afterwards, from 12

    const Qt::KeyboardModifiers none;
    const Qt::KeyboardModifiers keypad(Qt::KeypadModifier);
    const Qt::KeyboardModifiers shift(Qt::ShiftModifier);
    const Qt::KeyboardModifiers ctrl(Qt::ControlModifier);
    const int enter = Qt::Key_Enter;
    const int ret = Qt::Key_Return;
    QTest::newRow("enter") << ret << none << QByteArray("a\r\nb") << -1;
    QTest::newRow("keypad enter") << enter << keypad << QByteArray("a\r\nb") << -1;
    QTest::newRow("shift enter") << ret << shift << QByteArray("a\r\nb") << -1;
    QTest::newRow("shift keypad enter") << enter << (shift | keypad) << QByteArray("a\r\nb") << -1;
    QTest::newRow("ctrl enter") << ret << ctrl << QByteArray("a\r\nb") << -1;
    QTest::newRow("ctrl keypad enter") << enter << (ctrl | keypad) << QByteArray("a\r\nb") << -1;
    QTest::newRow("ctrl shift enter") << ret << (ctrl | shift) << QByteArray("a\r\nb") << -1;
    // Alt+Enter is no line break for the editor; the sheet still steps as for Enter.
    QTest::newRow("alt enter") << ret << Qt::KeyboardModifiers(Qt::AltModifier) << QByteArray("ab")
                               << -1;
}

void tst_SheetEntry::enterKeys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QByteArray, saved);
    QFETCH(int, top);

    QString shown;
    QByteArray written;
    {
        WindowFixture pad;
        TMemo* sheet = pad.controls().memo1;
        QTest::keyClick(pad.window(), Qt::Key_A);
        QTest::keyClick(pad.window(), Qt::Key(key), modifiers);
        QCOMPARE(sheet->y(), top); // one step for one press
        QTest::keyClick(pad.window(), Qt::Key_B);
        shown = rawText(sheet);
        written = saveAndEnd(pad);
    }
    QCOMPARE(written, saved);
    WindowFixture next(written);
    QCOMPARE(rawText(next.controls().memo1), shown + QChar::ParagraphSeparator);
}

// Keys whose text is a control character are commands: Ctrl+M (CR) and Ctrl+J (LF) neither
// break the line nor leave a "?", and they do not move the sheet.
void tst_SheetEntry::commandKeysTypeNothing()
{
    WindowFixture pad;
    TMemo* sheet = pad.controls().memo1;
    QTest::keyClick(pad.window(), Qt::Key_A);
    QTest::sendKeyEvent(QTest::Click, sheet, Qt::Key_M, QStringLiteral("\r"), Qt::ControlModifier);
    QTest::sendKeyEvent(QTest::Click, sheet, Qt::Key_J, QStringLiteral("\n"), Qt::ControlModifier);
    QTest::sendKeyEvent(QTest::Click, sheet, Qt::Key_unknown, u"\x1a"_s, {});
    QTest::keyClick(pad.window(), Qt::Key_B);
    QCOMPARE(sheet->y(), SheetHome);
    QCOMPARE(QByteArray::fromStdString(pad.form().sheetBytes()), "ab");
}

MERNOT_WINDOW_TEST_MAIN(tst_SheetEntry)
#include "tst_sheet_entry.moc"
