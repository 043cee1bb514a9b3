#include "tests/support/store/test_files.h"
#include "tests/support/window/window_fixture.h"

#include "store/journal.h"
#include "window/picture_button.h"
#include "window/sheet_format.h"
#include "window/tmemo.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

namespace {

// Lines of words, of which the sheet shows some on one row and most on two or three.
QByteArray wrappingLines(int count)
{
    QByteArray notes;
    for (int i = 1; i <= count; ++i)
        notes += "line " + QByteArray::number(i) + QByteArray(" and more").repeated(i % 4) + "\r\n";
    return notes;
}

// Far more lines than the sheet shows, so that the load goes in in two steps.
QByteArray manyLines()
{
    return numberedLines(1000);
}

} // namespace

// A large load shows its first lines first and puts the rest in right after the first
// paint; nothing may see the sheet in between.
class tst_SheetLoad : public QObject {
    Q_OBJECT

private slots:
    void firstPaintShowsWhatStays_data();
    void firstPaintShowsWhatStays();
    void firstViewLaysOutNoLineAboveIt_data();
    void firstViewLaysOutNoLineAboveIt();
    void startsAsAWholeLoadWould_data();
    void startsAsAWholeLoadWould();
    void eventBeforeFirstPaintSeesWholeText_data();
    void eventBeforeFirstPaintSeesWholeText();
    void closeButtonBeforeFirstPaintSavesWholeText();
    void tickBeforeFirstPaintLeavesSheetAlone();
    void inputDuringFillActsAsAfterIt_data();
    void inputDuringFillActsAsAfterIt();
};

void tst_SheetLoad::firstPaintShowsWhatStays_data()
{
    QTest::addColumn<QByteArray>("notes");
    QTest::newRow("short lines") << manyLines();
    QTest::newRow("lines that wrap") << wrappingLines(1000);
}

void tst_SheetLoad::firstPaintShowsWhatStays()
{
    QFETCH(QByteArray, notes);
    WindowFixture pad(notes, 1252, false);
    TMemo* sheet = pad.controls().memo1;
    QVERIFY(sheet->loadPending());
    QVERIFY(sheet->document()->blockCount() < 1000);
    const QImage first = pad.grab();
    QVERIFY(QTest::qWaitForWindowExposed(pad.window()));
    QTRY_VERIFY(!sheet->loadPending());
    QCOMPARE(sheet->document()->blockCount(), 1001);
    QCOMPARE(pad.grab(), first);
}

void tst_SheetLoad::firstViewLaysOutNoLineAboveIt_data()
{
    QTest::addColumn<QByteArray>("notes");
    QTest::newRow("short lines") << manyLines();
    QTest::newRow("lines that wrap") << wrappingLines(1000);
}

// Where the first view begins is found from the caret upwards: the lines it shows are laid out,
// and at most the one just above them, where the search ends. Laying out lines above that,
// which the first paint never shows, would only make the window slower to show its notes.
void tst_SheetLoad::firstViewLaysOutNoLineAboveIt()
{
    QFETCH(QByteArray, notes);
    WindowFixture pad(notes, 1252, false);
    TMemo* sheet = pad.controls().memo1;
    QVERIFY(sheet->loadPending());
    const QTextBlock top = sheet->cursorForPosition(QPoint(0, 0)).block();
    QVERIFY(top.blockNumber() >= 2);
    for (QTextBlock above = top.previous().previous(); above.isValid(); above = above.previous())
        QCOMPARE(above.layout()->lineCount(), 0);
}

void tst_SheetLoad::startsAsAWholeLoadWould_data()
{
    QTest::addColumn<QByteArray>("notes");
    QTest::addColumn<QString>("top"); // the line at the top of the sheet's view, when known

    QByteArray wrapping;
    for (int i = 1; i <= 60; ++i)
        wrapping +=
            "line " + QByteArray::number(i) + " goes on for more than the sheet is wide\r\n";
    QTest::newRow("few lines") << QByteArray("one\r\ntwo\r\n") << "one";
    QTest::newRow("60 lines") << numberedLines(60) << "Line 01";
    // With the caret after line 1000 at the sheet's bottom, the sheet's 100 lines of 13
    // pixels begin with line 902.
    QTest::newRow("1000 lines") << numberedLines(1000) << "Line 902";
    QTest::newRow("60 lines that wrap") << wrapping << QString();
    QTest::newRow("1000 lines that wrap") << wrappingLines(1000) << QString();
}

// The sheet starts with its own view where the caret after the last line puts it, so that
// the first key typed there moves nothing.
void tst_SheetLoad::startsAsAWholeLoadWould()
{
    QFETCH(QByteArray, notes);
    QFETCH(QString, top);
    WindowFixture pad(notes);
    TMemo* sheet = pad.controls().memo1;
    QTRY_VERIFY(!sheet->loadPending());
    QCOMPARE(QByteArray::fromStdString(sheet->bytes()), notes);
    // The caret after the last line break, nothing selected, that line at the bottom.
    QCOMPARE(sheet->textCursor().position(), sheet->document()->characterCount() - 1);
    QVERIFY(!sheet->textCursor().hasSelection());
    // The caret's line shown, at the bottom once the text is longer than the sheet.
    QScrollBar* view = sheet->verticalScrollBar();
    const int firstView = view->value();
    const int belowCaret = sheet->viewport()->height() - 1 - sheet->cursorRect().bottom();
    QVERIFY(belowCaret >= 0);
    if (firstView > 0)
        QVERIFY(belowCaret < LineStep);
    const QString shown = sheet->cursorForPosition(QPoint(0, 0)).block().text();
    if (!top.isEmpty())
        QCOMPARE(shown, top);
    else
        QVERIFY(view->value() > 0);
    QCOMPARE(sheet->y(), SheetHome);
    QCOMPARE(QApplication::focusWidget(), sheet);

    const QImage before = pad.grab();
    const bool caretBelowWindow = sheet->y() + sheet->cursorRect().top() >= TForm1::ClientHeight;
    QTest::keyClick(sheet, Qt::Key_X);
    QCOMPARE(view->value(), firstView);
    QCOMPARE(sheet->cursorForPosition(QPoint(0, 0)).block().text(), shown);
    if (caretBelowWindow)
        QCOMPARE(pad.grab(), before);

    // The load is no step of the undo history: the first undo takes back the key only.
    QTest::keyClick(sheet, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(QByteArray::fromStdString(sheet->bytes()), notes);
    QVERIFY(!sheet->document()->isUndoAvailable());
}

void tst_SheetLoad::eventBeforeFirstPaintSeesWholeText_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QByteArray>("added");
    QTest::newRow("typed") << int(Qt::Key_X) << int(Qt::NoModifier) << QByteArray("x");
    QTest::newRow("undo") << int(Qt::Key_Z) << int(Qt::ControlModifier) << QByteArray();
    QTest::newRow("paste") << int(Qt::Key_V) << int(Qt::ControlModifier) << QByteArray("pasted");
    QTest::newRow("select all, typed")
        << int(Qt::Key_A) << int(Qt::ControlModifier) << QByteArray("-");
}

void tst_SheetLoad::eventBeforeFirstPaintSeesWholeText()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QByteArray, added);
    QGuiApplication::clipboard()->setText("pasted");
    WindowFixture pad(manyLines(), 1252, false);
    TMemo* sheet = pad.controls().memo1;
    QVERIFY(sheet->loadPending());
    QTest::keyClick(sheet, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(!sheet->loadPending());
    if (key == Qt::Key_A) {
        // All of the text was selected, not the part shown first.
        QCOMPARE(sheet->textCursor().selectedText().size(), manyLines().size() - 1000);
        QTest::keyClick(sheet, Qt::Key_Minus);
        QCOMPARE(QByteArray::fromStdString(sheet->bytes()), added);
        return;
    }
    QCOMPARE(QByteArray::fromStdString(sheet->bytes()), manyLines() + added);
}

void tst_SheetLoad::closeButtonBeforeFirstPaintSavesWholeText()
{
    WindowFixture pad(manyLines(), 1252, false);
    QVERIFY(pad.controls().memo1->loadPending());
    pad.click(pad.controls().Image12);
    QCOMPARE(pad.host().saves, QList<QByteArray>{manyLines()});
}

void tst_SheetLoad::tickBeforeFirstPaintLeavesSheetAlone()
{
    WindowFixture pad(manyLines(), 1252, false);
    TMemo* sheet = pad.controls().memo1;
    QVERIFY(sheet->loadPending());
    QTimerEvent tick(pad.controls().ta->timerId());
    QCoreApplication::sendEvent(pad.controls().ta, &tick);
    QCOMPARE(sheet->y(), SheetHome);
    // Once acted on, the ticker moves the whole text.
    pad.click(pad.controls().Image10);
    QVERIFY(!sheet->loadPending());
    pad.effectiveTick();
    QCOMPARE(sheet->y(), SheetHome - 1);
    QCOMPARE(QByteArray::fromStdString(sheet->bytes()), manyLines());
}

void tst_SheetLoad::inputDuringFillActsAsAfterIt_data()
{
    // Each step is a key, "paste", "click" or "|", from where on the steps come after the
    // fill in both runs.
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("moves") << QStringList{"Down", "Up", "Up", "Alt+Down", "PgUp", "Home"};
    QTest::newRow("enter, typing, backspace")
        << QStringList{"Return", "a", "b", "BackSpace", "Return", "c"};
    QTest::newRow("typing goes on after the fill") << QStringList{"a", "b", "|", "c", "Ctrl+Z"};
    QTest::newRow("paste, then typing after it") << QStringList{"paste", "|", "d", "Ctrl+Z"};
    QTest::newRow("undo and redo")
        << QStringList{"x", "Return", "y", "Ctrl+Z", "Ctrl+Z", "Ctrl+Y", "Ctrl+Z", "z"};
    QTest::newRow("undone steps redone after the fill")
        << QStringList{"x", "Return", "y", "Ctrl+Z", "Ctrl+Z", "|", "Ctrl+Y", "Ctrl+Y"};
    QTest::newRow("click, selection, typing")
        << QStringList{"click", "Shift+Up", "Shift+Up", "q", "Up", "BackSpace"};
    QTest::newRow("up past the first page") << QStringList(150, "Up") + QStringList{"w"};
    QTest::newRow("select all") << QStringList{"a", "Ctrl+A", "s"};
    QTest::newRow("to the start") << QStringList{"Ctrl+Home", "t", "Ctrl+End", "u"};
}

namespace {

void act(WindowFixture& pad, const QString& step)
{
    TMemo* sheet = pad.controls().memo1;
    if (step == "paste") {
        QGuiApplication::clipboard()->setText("pasted\nin two lines");
        QTest::keyClick(sheet, Qt::Key_V, Qt::ControlModifier);
    } else if (step == "click") {
        pad.pressAt(QPoint(40, 50), Qt::LeftButton);
        pad.releaseAt(QPoint(40, 50), Qt::LeftButton);
    } else {
        const QKeyCombination key = QKeySequence::fromString(step, QKeySequence::PortableText)[0];
        QTest::keyClick(sheet, key.key(), key.keyboardModifiers());
    }
}

QString picture(const QImage& image)
{
    const QByteArrayView bits(image.constBits(), image.sizeInBytes());
    return QCryptographicHash::hash(bits, QCryptographicHash::Sha1).toHex();
}

// What the sheet and the window show and hold, and every state the undo history leads to.
QStringList stateOf(WindowFixture& pad)
{
    TMemo* sheet = pad.controls().memo1;
    QTextDocument& text = *sheet->document();
    const QTextCursor caret = sheet->textCursor();
    QStringList state{
        QString::fromLatin1(sheet->bytes()),
        QString("caret %1, anchor %2").arg(caret.position()).arg(caret.anchor()),
        QString("view from %1").arg(sheet->cursorForPosition(QPoint(0, 0)).position()),
        QString("sheet at %1").arg(sheet->y()),
        QString("modified %1").arg(text.isModified()),
        picture(pad.grab())};
    // The document counts the commands of its steps, not the steps.
    int undone = 0;
    for (; text.isUndoAvailable(); ++undone) {
        text.undo();
        state << QString::fromLatin1(sheet->bytes()) +
                     QString(" modified %1").arg(text.isModified());
    }
    while (text.isRedoAvailable()) {
        text.redo();
        state << QString::fromLatin1(sheet->bytes());
    }
    state << QString("%1 steps undone").arg(undone);
    return state;
}

} // namespace

// Keys, clicks and pastes while the lines above the first page are still going in act at once,
// and leave the window, the text, its undo history and what a save writes as they would be had
// the fill ended first.
void tst_SheetLoad::inputDuringFillActsAsAfterIt()
{
    QFETCH(QStringList, steps);
    QByteArray notes;
    for (int i = 1; i <= 20000; ++i)
        notes += "line " + QByteArray::number(i) + QByteArray(" and more").repeated(i % 4) + "\r\n";

    QStringList whenFilled;
    QList<QByteArray> whenFilledSavedAfterEachStep;
    {
        WindowFixture pad(notes);
        QTRY_VERIFY(!pad.controls().memo1->loadPending());
        for (const QString& step : steps) {
            if (step != "|") {
                act(pad, step);
                whenFilledSavedAfterEachStep
                    << QByteArray::fromStdString(pad.controls().memo1->bytes());
            }
        }
        whenFilled = stateOf(pad);
    }

    WindowFixture pad(notes, 1252, false);
    TMemo* sheet = pad.controls().memo1;
    bool filling = true;
    QList<QByteArray> savedAfterEachStep;
    for (const QString& step : steps) {
        if (step == "|") {
            QVERIFY(sheet->loadPending());
            sheet->finishLoad();
            filling = false;
            continue;
        }
        act(pad, step);
        savedAfterEachStep << QByteArray::fromStdString(sheet->bytes()); // lines still waiting
        if (filling && sheet->loadPending())
            sheet->loadPiece();
    }
    QVERIFY(QTest::qWaitForWindowExposed(pad.window()));
    QTRY_VERIFY(!sheet->loadPending());
    QCOMPARE(savedAfterEachStep, whenFilledSavedAfterEachStep);
    // What the window tells its host for the recovery journal, folded as the journal folds it.
    std::vector<store::TextEdit> edits;
    for (const store::TextEdit& edit : pad.host().edits)
        store::addEdit(edits, edit);
    std::string edited = QByteArray(notes).replace("\r\n", "\n").toStdString();
    QVERIFY(store::applyEdits(edited, edits));
    QCOMPARE(QByteArray::fromStdString(edited),
             QByteArray::fromStdString(
                 encodeLoadedLines(sheet->document()->toRawText(), pad.codePage())));
    QCOMPARE(stateOf(pad), whenFilled);
}

MERNOT_WINDOW_TEST_MAIN(tst_SheetLoad)
#include "tst_sheet_load.moc"
