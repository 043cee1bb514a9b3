/*
 * Sends keys to the window and checks what they change: the sheet's top inside the window, the
 * scroll speed, the focus, or the part of the text the sheet shows. The control with the focus
 * gets the keys; a new fixture starts with the sheet focused, at SheetHome (12), with speed 1. A
 * LineStep is 13 pixels. Moving the sheet as a widget and scrolling the text inside its own view
 * are separate things, and the last test covers the second.
 */
#include "tests/support/store/test_files.h"
#include "tests/support/window/window_fixture.h"

#include "window/picture_button.h"
#include "window/tmemo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>

#include <algorithm>

using namespace Qt::StringLiterals;

class tst_SheetKeys : public QObject {
    Q_OBJECT

private slots:
    void arrowsAndEnterMoveSheet_data();
    void arrowsAndEnterMoveSheet();
    void stepsSnapBackOntoLimits_data();
    void stepsSnapBackOntoLimits();
    void walksWholeSheetInLineSteps();
    void enterAlsoStartsNewLine();
    void speedKeys_data();
    void speedKeys();
    void speedKeyIsAlsoTyped();
    void tabMovesFocusOnly();
    void keysAfterAutoScrollTookFocus();
    void sheetScrollsTextOnlyWhenCaretPassesEdge_data();
    void sheetScrollsTextOnlyWhenCaretPassesEdge();
};

void tst_SheetKeys::arrowsAndEnterMoveSheet_data()
{
    QTest::addColumn<int>("startTop");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("expectedTop");

    const Qt::KeyboardModifiers none;
    // The limit is checked before the step, not after it. Down subtracts 13 while the top is
    // greater than -1223 and otherwise sets it to -1223, so -1222 goes to -1235, past the floor,
    // while -1500 is pulled back to it. Up mirrors this at 12: 5 becomes 18, and 30 becomes 12.
    QTest::newRow("down from home") << 12 << int(Qt::Key_Down) << none << -1;
    QTest::newRow("down at the floor") << -1223 << int(Qt::Key_Down) << none << -1223;
    QTest::newRow("down below the floor") << -1500 << int(Qt::Key_Down) << none << -1223;
    QTest::newRow("down just above the floor") << -1222 << int(Qt::Key_Down) << none << -1235;
    QTest::newRow("up one line") << -1 << int(Qt::Key_Up) << none << 12;
    QTest::newRow("up at home") << 12 << int(Qt::Key_Up) << none << 12;
    QTest::newRow("up above home") << 30 << int(Qt::Key_Up) << none << 12;
    QTest::newRow("up just below home") << 5 << int(Qt::Key_Up) << none << 18;
    // Enter takes the same step as Down but without the limit: from -1230, where Down would give
    // -1223, it goes on to -1243.
    QTest::newRow("enter has no floor") << -1230 << int(Qt::Key_Return) << none << -1243;
    QTest::newRow("keypad enter") << 12 << int(Qt::Key_Enter)
                                  << Qt::KeyboardModifiers(Qt::KeypadModifier) << -1;
    QTest::newRow("alt down") << 12 << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::AltModifier)
                              << -1;
    QTest::newRow("shift up") << -14 << int(Qt::Key_Up) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                              << -1;
    QTest::newRow("keypad down") << 12 << int(Qt::Key_Down)
                                 << Qt::KeyboardModifiers(Qt::KeypadModifier) << -1;
    QTest::newRow("left does nothing") << 12 << int(Qt::Key_Left) << none << 12;
    QTest::newRow("page down does nothing") << 12 << int(Qt::Key_PageDown) << none << 12;
}

void tst_SheetKeys::arrowsAndEnterMoveSheet()
{
    QFETCH(int, startTop);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, expectedTop);
    WindowFixture pad("a\r\nb\r\nc\r\n");
    pad.controls().memo1->move(5, startTop);
    QTest::keyClick(pad.window(), Qt::Key(key), modifiers);
    QCOMPARE(pad.controls().memo1->y(), expectedTop);
    QCOMPARE(pad.state().ScrollSpeed, 1);
}

void tst_SheetKeys::stepsSnapBackOntoLimits_data()
{
    QTest::addColumn<int>("startTop");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("afterFirst");
    QTest::addColumn<int>("afterSecond");

    // A second press of the same key finds the top beyond the limit and puts it right on it:
    // -1222, -1235, -1223, and at the other end 5, 18, 12.
    QTest::newRow("down past the floor") << -1222 << int(Qt::Key_Down) << -1235 << -1223;
    QTest::newRow("up past home") << 5 << int(Qt::Key_Up) << 18 << 12;
}

void tst_SheetKeys::stepsSnapBackOntoLimits()
{
    QFETCH(int, startTop);
    QFETCH(int, key);
    QFETCH(int, afterFirst);
    QFETCH(int, afterSecond);
    WindowFixture pad;
    pad.controls().memo1->move(5, startTop);
    QTest::keyClick(pad.window(), Qt::Key(key));
    QCOMPARE(pad.controls().memo1->y(), afterFirst);
    QTest::keyClick(pad.window(), Qt::Key(key));
    QCOMPARE(pad.controls().memo1->y(), afterSecond);
}

void tst_SheetKeys::walksWholeSheetInLineSteps()
{
    WindowFixture pad;
    TMemo* sheet = pad.controls().memo1;
    // 95 steps of 13 are 1235 pixels, and 12 - 1235 is exactly -1223, so a walk from home lands on
    // the floor with no overshoot, and the 96th press changes nothing. Changing LineStep,
    // SheetHome or SheetFloor alone breaks this.
    for (int press = 1; press <= 95; ++press) {
        QTest::keyClick(pad.window(), Qt::Key_Down);
        QCOMPARE(sheet->y(), SheetHome - press * LineStep);
    }
    QCOMPARE(sheet->y(), SheetFloor);
    QTest::keyClick(pad.window(), Qt::Key_Down);
    QCOMPARE(sheet->y(), SheetFloor);
    for (int press = 1; press <= 95; ++press)
        QTest::keyClick(pad.window(), Qt::Key_Up);
    QCOMPARE(sheet->y(), SheetHome);
    QTest::keyClick(pad.window(), Qt::Key_Up);
    QCOMPARE(sheet->y(), SheetHome);
}

void tst_SheetKeys::enterAlsoStartsNewLine()
{
    WindowFixture pad("one\r\n");
    QTest::keyClick(pad.window(), Qt::Key_Return);
    QCOMPARE(pad.controls().memo1->y(), -1);
    QCOMPARE(pad.form().sheetBytes(), "one\r\n\r\n");
}

void tst_SheetKeys::speedKeys_data()
{
    QTest::addColumn<int>("startSpeed");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("expectedSpeed");

    const Qt::KeyboardModifiers keypad(Qt::KeypadModifier);
    // The speed stays within 0 to 11. The keypad's plus and minus change it, and the keypad flag
    // tells them from the main keys with the same key codes; holding Ctrl as well does not stop
    // them.
    QTest::newRow("keypad plus") << 1 << int(Qt::Key_Plus) << keypad << 2;
    QTest::newRow("keypad plus at 10") << 10 << int(Qt::Key_Plus) << keypad << 11;
    QTest::newRow("keypad plus at 11") << 11 << int(Qt::Key_Plus) << keypad << 11;
    QTest::newRow("keypad minus") << 1 << int(Qt::Key_Minus) << keypad << 0;
    QTest::newRow("keypad minus at 0") << 0 << int(Qt::Key_Minus) << keypad << 0;
    QTest::newRow("main plus") << 1 << int(Qt::Key_Plus) << Qt::KeyboardModifiers() << 1;
    QTest::newRow("main minus") << 1 << int(Qt::Key_Minus) << Qt::KeyboardModifiers() << 1;
    QTest::newRow("keypad plus with ctrl")
        << 3 << int(Qt::Key_Plus) << (keypad | Qt::ControlModifier) << 4;
}

void tst_SheetKeys::speedKeys()
{
    QFETCH(int, startSpeed);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, expectedSpeed);
    WindowFixture pad;
    pad.state().ScrollSpeed = startSpeed;
    QTest::keyClick(pad.window(), Qt::Key(key), modifiers);
    QCOMPARE(pad.state().ScrollSpeed, expectedSpeed);
    QCOMPARE(pad.controls().memo1->y(), SheetHome);
}

void tst_SheetKeys::speedKeyIsAlsoTyped()
{
    WindowFixture pad;
    QTest::keyClick(pad.window(), Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClick(pad.window(), Qt::Key_Minus, Qt::KeypadModifier);
    QTest::keyClick(pad.window(), Qt::Key_Plus, Qt::KeypadModifier);
    QCOMPARE(pad.state().ScrollSpeed, 2);
    QCOMPARE(pad.controls().memo1->toPlainText(), "+-+");
}

void tst_SheetKeys::tabMovesFocusOnly()
{
    WindowFixture pad;
    const FormControls& form = pad.controls();
    // The sheet has the focus at the start. Tab passes it on to Edit1 and back again, so the
    // sheet's editor must not take the key as text.
    QTest::keyClick(pad.window(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.Edit1);
    QTest::keyClick(pad.window(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.memo1);
    QTest::keyClick(pad.window(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), form.Edit1);
    QCOMPARE(form.memo1->toPlainText(), QString()); // no tab character typed
}

void tst_SheetKeys::keysAfterAutoScrollTookFocus()
{
    WindowFixture pad("notes\r\n");
    const FormControls& form = pad.controls();
    pad.click(form.Image10);
    pad.effectiveTick();
    QCOMPARE(QApplication::focusWidget(), form.Edit1);
    pad.click(form.Image11); // stopping gives the focus back to nobody
    const int top = form.memo1->y();
    QTest::keyClick(pad.window(), Qt::Key_Down);
    QTest::keyClick(pad.window(), Qt::Key_Return);
    for (const char letter : QByteArray("typed"))
        QTest::keyClick(pad.window(), letter);
    // The speed key works with the focus in Edit1 too: it raises the speed to 2 and is also typed
    // there. Down and Enter above moved nothing, because they move the sheet only when it has the
    // focus.
    QTest::keyClick(pad.window(), Qt::Key_Plus, Qt::KeypadModifier);
    QCOMPARE(form.memo1->y(), top);
    QCOMPARE(form.memo1->toPlainText(), "notes\n");
    QCOMPARE(form.Edit1->text(), "typed+");
    QCOMPARE(pad.state().ScrollSpeed, 2);
    // A click into the sheet gives it the keys back.
    QTest::mouseClick(pad.window(), Qt::LeftButton, {}, QPoint(50, 30));
    QTest::keyClick(pad.window(), Qt::Key_Down);
    QCOMPARE(form.memo1->y(), top - LineStep);
}

void tst_SheetKeys::sheetScrollsTextOnlyWhenCaretPassesEdge_data()
{
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QStringList>("steps"); // key sequences, "click N" into the Nth line shown,
                                            // "paste" three lines

    const QList<std::pair<const char*, QStringList>> walks = {
        {"the walk that scrolled",
         {"click 3", "Down", "Up", "Up", "Alt+Down", "Up", "Return", "Backspace", "Home", "Up"}},
        {"a line put in and taken out at the end", {"Return", "Backspace"}},
        {"the end taken away", {"Backspace", "Backspace", "Backspace", "Backspace"}},
        {"lines selected at the end and deleted", {"Shift+Up", "Shift+Up", "Shift+Up", "Delete"}},
        {"a paste at the end undone and redone", {"paste", "Ctrl+Z", "Ctrl+Y", "Ctrl+Z"}},
        {"typing at the end undone", {"Return", "Return", "X", "Ctrl+Z", "Ctrl+Z"}},
        {"up past the top and joined", {"click 1", "Up", "Up", "Return", "Backspace", "Up"}},
        {"down past the bottom and split", {"click 1", "Down", "Down", "Down", "Return"}},
        {"everything selected and cut", {"Ctrl+A", "Ctrl+X", "Ctrl+Z"}},
    };
    // 60 lines and the caret all fit the sheet; 149 and 1000 put the caret's line at its
    // bottom.
    for (const int lineCount : {60, 149, 1000})
        for (const auto& [name, steps] : walks)
            QTest::addRow("%d lines: %s", lineCount, name) << lineCount << steps;
}

// The sheet's own view moves only when the caret would leave it, and then just far enough to
// show the caret's line at that edge; text put in or taken out leaves the line at its top
// there, blank sheet showing below the end.
void tst_SheetKeys::sheetScrollsTextOnlyWhenCaretPassesEdge()
{
    QFETCH(int, lineCount);
    QFETCH(QStringList, steps);
    WindowFixture pad(numberedLines(lineCount));
    TMemo* sheet = pad.controls().memo1;
    // Long notes may still be loading after the window is up. Line numbers and the block count can
    // be relied on only when that is over.
    QTRY_VERIFY(!sheet->loadPending());
    const int rows = sheet->viewport()->height() / LineStep;
    QCOMPARE(rows, 100);
    // The lines do not wrap: a block is a row. The caret starts after the last line break.
    int top = std::max(0, lineCount + 1 - rows);
    // With 149 lines the caret is in the empty block 149 at the end; showing that in the last of
    // 100 rows puts block 50 at the top.
    QCOMPARE(sheet->cursorForPosition(QPoint(0, 0)).blockNumber(), top);
    QGuiApplication::clipboard()->setText(u"pasted 1\npasted 2\npasted 3"_s);

    // The variable top models the first block shown, worked out from the text and the caret alone.
    // It carries over between steps because the right answer depends on where the view was before.
    for (const QString& step : steps) {
        if (step.startsWith(u"click "_s)) {
            // N counts from 1 at the top of the view, and the click lands 6 pixels into that row:
            // "click 3" has y = 12 + 2 * 13 + 6 = 44. This holds only with the sheet at home, so a
            // click has to come before the keys that move the sheet.
            const int shownLine = step.mid(6).toInt();
            QTest::mouseClick(pad.window(), Qt::LeftButton, {},
                              QPoint(50, SheetHome + (shownLine - 1) * LineStep + 6));
        } else if (step == u"paste"_s) {
            QTest::keySequence(pad.window(), QKeySequence::Paste);
        } else {
            QTest::keySequence(pad.window(), QKeySequence(step));
        }
        const int caretLine = sheet->textCursor().blockNumber();
        // Deleting can leave fewer blocks than the old top, so it is first limited to the last
        // block; cutting everything gives 0.
        top = std::min(top, sheet->document()->blockCount() - 1);
        // Moves just enough to bring the caret's line into view. With 149 lines and top at 50,
        // Enter at the end puts the caret in block 150, so top becomes 150 - 100 + 1 = 51.
        // Backspace then returns the caret to 149, which is still in view, and top stays 51.
        if (caretLine < top)
            top = caretLine;
        else if (caretLine >= top + rows)
            top = caretLine - rows + 1;
        const QTextCursor atTop = sheet->cursorForPosition(QPoint(0, 0));
        const int shown = atTop.blockNumber();
        QVERIFY2(shown == top,
                 qPrintable(u"after %1: line %2 at the top, not %3"_s.arg(step).arg(shown + 1).arg(
                     top + 1)));
        // The block number alone would also match a line partly cut off at the top, so its offset
        // is checked too.
        QCOMPARE(sheet->cursorRect(atTop).top(), 0); // a whole line at the top
    }
}

// The class has Q_OBJECT and is defined in a .cpp file, so its moc output is included after it;
// without that the test would not link.
MERNOT_WINDOW_TEST_MAIN(tst_SheetKeys)
#include "tst_sheet_keys.moc"
