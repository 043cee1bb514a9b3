/*
 * Drives the note pad's picture buttons through simulated mouse, keyboard, timer and accessibility
 * input, then checks positions, pictures, sheet and shared state. A press only pushes a button two
 * pixels right and down; the action comes with the release. Which button acts depends on the mouse
 * button: a left press keeps the release for the place where it began, while a right or middle
 * release goes to whatever picture button is then under the pointer. Each test builds its own
 * fixture, so no clicks, scroll or marquee state carry over from one test or row to the next.
 */
#include "tests/note_pad_fixture.h"

#include "window/picture_button.h"
#include "window/timage.h"
#include "window/tmemo.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMenu>
#include <QTest>

namespace {

// Looks a button up by its object name, so that data rows can carry plain strings.
PictureButton* button(TForm1& form, const QString& name)
{
    // The result is null when no picture button has that name.
    // releaseOverButtonActsWherePressBegan relies on this to tell a button's name from a written
    // point; the other callers pass known names and use the pointer unchecked.
    return form.findChild<PictureButton*>(name);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot named without that ending. Renaming one of such a pair without the other separates the test
// from its rows.
class tst_PictureButtons : public QObject {
    Q_OBJECT

private slots:
    void pressPushesButtonOnly_data();
    void pressPushesButtonOnly();
    void releaseActs_data();
    void releaseActs();
    void everyMouseButtonActs_data();
    void everyMouseButtonActs();
    void rightReleaseOverAnotherButtonActsThere();
    void rightReleaseElsewhereLeavesButtonPressed();
    void releaseOverButtonActsWherePressBegan_data();
    void releaseOverButtonActsWherePressBegan();
    void rightPressOnSheetOpensItsMenu();
    void rightPressAtCornerMissesMovedButton();
    void leftReleaseOutsideWindowStillActs();
    void lostCaptureActsOnce_data();
    void lostCaptureActsOnce();
    void resetNeedsTwoReleasesInARow();
    void resetSurvivesTypingAndTicks();
    void doubleClickOnResetClears();
    void resetKeepsAutoScrollAndFile();
    void marqueeTogglesAndRestarts();
    void backToTopKeepsMarquee();
    void buttonsAreAccessible_data();
    void buttonsAreAccessible();
    void accessiblePressActsAsRelease();
    void hintShowsAfterRestAndHidesOnKey();
};

// Each place is the resting place plus (2, 2): Image10 rests at (6, 2) and so is expected at (8,
// 4).
void tst_PictureButtons::pressPushesButtonOnly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("pressedPlace");

    QTest::newRow("Image10") << "Image10" << QPoint(8, 4);
    QTest::newRow("Image11") << "Image11" << QPoint(32, 4);
    QTest::newRow("Image12") << "Image12" << QPoint(56, 4);
    QTest::newRow("Image13") << "Image13" << QPoint(76, 9);
    QTest::newRow("Image14") << "Image14" << QPoint(107, 40);
    QTest::newRow("Image15") << "Image15" << QPoint(107, 14);
}

void tst_PictureButtons::pressPushesButtonOnly()
{
    QFETCH(QString, name);
    QFETCH(QPoint, pressedPlace);
    NotePadFixture pad("text\r\n");
    // A count of 1 rather than 0 shows both kinds of mistake: a press that adds to the count and a
    // press that clears it.
    pad.state().ResetClicks = 1;
    PictureButton* pressed = button(pad.form(), name);
    pad.press(pressed);
    QCOMPARE(pressed->pos(), pressedPlace);
    QCOMPARE(pad.state().ResetClicks, 1);
    QCOMPARE(pad.state().AutoScroll, 0);
    QCOMPARE(pad.state().MarqueeOn, 0);
    // This matters for the Image12 row, whose hint says that it closes the program: pressing alone
    // must not end the session.
    QVERIFY(pad.EndStatuses.isEmpty());
    // Never released: it stays pushed.
    QTest::qWait(50);
    QCOMPARE(pressed->pos(), pressedPlace);
}

// Image12 and Image14 have no row here. The shared checks expect the text to survive, but with the
// count preset to 1 a release of Image14 would be the second in a row and clear the sheet.
void tst_PictureButtons::releaseActs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("restingPlace");
    QTest::addColumn<int>("autoScroll");
    QTest::addColumn<int>("marqueeOn");
    QTest::addColumn<int>("sheetTop");
    QTest::addColumn<QString>("image10Holder");
    QTest::addColumn<QString>("image11Holder");

    // Each starts from auto-scroll running with the sheet moved down the text.
    QTest::newRow("play") << "Image10" << QPoint(6, 2) << 1 << 0 << -40 << "Image5"
                          << "Image6";
    QTest::newRow("stop") << "Image11" << QPoint(30, 2) << 0 << 0 << -40 << "Image4"
                          << "Image7";
    QTest::newRow("name") << "Image13" << QPoint(74, 7) << 1 << 1 << -40 << "Image5"
                          << "Image6";
    QTest::newRow("top") << "Image15" << QPoint(105, 12) << 0 << 0 << 12 << "Image4"
                         << "Image7";
}

void tst_PictureButtons::releaseActs()
{
    QFETCH(QString, name);
    QFETCH(QPoint, restingPlace);
    QFETCH(int, autoScroll);
    QFETCH(int, marqueeOn);
    QFETCH(int, sheetTop);
    QFETCH(QString, image10Holder);
    QFETCH(QString, image11Holder);
    NotePadFixture pad("text\r\n");
    TForm1& form = pad.form();
    const FormControls& controls = pad.controls();
    // Auto-scroll is started first so that the stop and top rows have something to switch off. The
    // play row then shows that a second release leaves it running rather than toggling it.
    pad.click(controls.Image10);
    controls.memo1->move(5, -40);
    // Stands for one earlier release of the reset button. Any other button's release must break
    // that run, so each row expects 0 afterwards.
    pad.state().ResetClicks = 1;

    pad.click(button(form, name));
    QCOMPARE(button(form, name)->pos(), restingPlace);
    QCOMPARE(pad.state().ResetClicks, 0);
    QCOMPARE(pad.state().AutoScroll, autoScroll);
    QCOMPARE(pad.state().MarqueeOn, marqueeOn);
    QCOMPARE(controls.memo1->y(), sheetTop);
    // The pictures follow the auto-scroll state, not the button clicked: while it runs, Image10
    // shows Image5 and Image11 shows Image6; once it stops they show Image4 and Image7. The name
    // row therefore expects the running pair.
    QVERIFY(showsPictureOf(controls.Image10, form.findChild<TImage*>(image10Holder)));
    QVERIFY(showsPictureOf(controls.Image11, form.findChild<TImage*>(image11Holder)));
    QVERIFY(showsPictureOf(controls.Image12, controls.Image8));
    QCOMPARE(controls.memo1->toPlainText(), "text\n");
}

void tst_PictureButtons::everyMouseButtonActs_data()
{
    QTest::addColumn<Qt::MouseButton>("mouseButton");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void tst_PictureButtons::everyMouseButtonActs()
{
    QFETCH(Qt::MouseButton, mouseButton);
    NotePadFixture pad;
    pad.click(pad.controls().Image10, mouseButton);
    QCOMPARE(pad.state().AutoScroll, 1);
    QCOMPARE(pad.controls().Image10->pos(), QPoint(6, 2));
}

// The press and the release are on different buttons, and each has its own effect: the release
// runs play's action, while stop, having had no release, is not put back.
void tst_PictureButtons::rightReleaseOverAnotherButtonActsThere()
{
    NotePadFixture pad;
    const FormControls& form = pad.controls();
    pad.press(form.Image11, Qt::RightButton);
    pad.release(form.Image10, Qt::RightButton);
    QCOMPARE(pad.state().AutoScroll, 1);          // play acted, though never pressed
    QCOMPARE(form.Image11->pos(), QPoint(32, 4)); // stop stays pushed
    QVERIFY(showsPictureOf(form.Image11, form.Image6));
}

void tst_PictureButtons::rightReleaseElsewhereLeavesButtonPressed()
{
    NotePadFixture pad;
    const FormControls& form = pad.controls();
    pad.press(form.Image10, Qt::RightButton);
    pad.releaseAt(QPoint(50, 40), Qt::RightButton); // over the sheet
    QCOMPARE(pad.state().AutoScroll, 0);
    QCOMPARE(form.Image10->pos(), QPoint(8, 4));
    // The button is still pushed when this click presses it again. The release must set the
    // resting place itself: merely undoing one push from (10, 6) would leave the button at (8, 4).
    pad.click(form.Image10, Qt::RightButton); // its next release puts it back
    QCOMPARE(form.Image10->pos(), QPoint(6, 2));
    QCOMPARE(pad.state().AutoScroll, 1);
}

void tst_PictureButtons::releaseOverButtonActsWherePressBegan_data()
{
    QTest::addColumn<QPoint>("pressAt"); // in the window
    QTest::addColumn<Qt::MouseButton>("mouseButton");
    QTest::addColumn<QString>("releasedOver"); // a button, or a point "x,y" in the window
    QTest::addColumn<int>("marqueeOn");

    const QPoint bottomBar(28, 90);    // between play and stop
    const QPoint belowLabel(100, 100); // the bottom bar under the name label
    const QPoint besideSheet(110, 62); // the background right of the sheet, below the glyphs
    const QPoint leftOfSheet(2, 40);
    const QPoint titleStrip(50, 5);
    const QPoint sheet(50, 40);
    // Right and middle presses share these rows because neither holds the mouse where it began.
    // The sheet is left out of the loop, as the two differ there.
    for (const Qt::MouseButton mouseButton : {Qt::RightButton, Qt::MiddleButton}) {
        const char* name = mouseButton == Qt::RightButton ? "right" : "middle";
        QTest::addRow("%s, bottom bar", name) << bottomBar << mouseButton << "Image13" << 1;
        QTest::addRow("%s, bottom bar under the label", name)
            << belowLabel << mouseButton << "Image13" << 1;
        QTest::addRow("%s, beside the sheet", name) << besideSheet << mouseButton << "Image13" << 1;
        QTest::addRow("%s, left of the sheet", name)
            << leftOfSheet << mouseButton << "Image13" << 1;
        QTest::addRow("%s, title strip", name) << titleStrip << mouseButton << "Image13" << 1;
        // Nothing acts where no picture button is under the pointer.
        QTest::addRow("%s, bottom bar to the background", name)
            << bottomBar << mouseButton << "110,62" << 0;
        QTest::addRow("%s, label to the background", name)
            << QPoint(96, 90) << mouseButton << "110,62" << 0;
    }
    // The sheet's right press opens its context menu instead, below.
    QTest::newRow("middle, sheet") << sheet << Qt::MiddleButton << "Image13" << 1;
    // A left press keeps the mouse where it began: only a button takes it.
    QTest::newRow("left, bottom bar") << bottomBar << Qt::LeftButton << "Image13" << 0;
    QTest::newRow("left, beside the sheet") << besideSheet << Qt::LeftButton << "Image13" << 0;
}

void tst_PictureButtons::releaseOverButtonActsWherePressBegan()
{
    QFETCH(QPoint, pressAt);
    QFETCH(Qt::MouseButton, mouseButton);
    QFETCH(QString, releasedOver);
    QFETCH(int, marqueeOn);
    NotePadFixture pad("notes\r\n");
    const FormControls& form = pad.controls();
    pad.pressAt(pressAt, mouseButton);
    // A name finds its button and the release goes to its centre. Text such as "110,62" matches no
    // button, so the lookup gives null and the text is split into x = 110 and y = 62.
    if (PictureButton* target = button(pad.form(), releasedOver)) {
        pad.release(target, mouseButton);
    } else {
        const QStringList xy = releasedOver.split(u',');
        pad.releaseAt(QPoint(xy[0].toInt(), xy[1].toInt()), mouseButton);
    }
    QCOMPARE(pad.state().MarqueeOn, marqueeOn);
    // The panel's position must agree with the flag: at 0 while the marquee is on, at its parking
    // place while it is off.
    QCOMPARE(form.Panel3->x(), marqueeOn ? 0 : MarqueeParkLeft);
    // A label pressed and released elsewhere stays pushed; one never pressed stays at rest.
    QCOMPARE(form.Image13->pos(), pressAt == QPoint(96, 90) ? QPoint(76, 9) : QPoint(74, 7));
    QCOMPARE(form.memo1->toPlainText(), "notes\n");
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
}

void tst_PictureButtons::rightPressOnSheetOpensItsMenu()
{
    NotePadFixture pad("notes\r\n");
    const FormControls& form = pad.controls();
    pad.pressAt(QPoint(50, 40), Qt::RightButton);
    QWidget* menu = QApplication::activePopupWidget();
    QVERIFY(qobject_cast<QMenu*>(menu));
    // The menu takes the release, wherever it is: the label does not act behind it.
    pad.release(form.Image13, Qt::RightButton);
    QCOMPARE(QApplication::activePopupWidget(), menu);
    QCOMPARE(pad.state().MarqueeOn, 0);
    // The menu has to be gone before the next click, or it would take that one too. The click then
    // shows that the label works normally again once the menu is closed.
    menu->close();
    QTRY_COMPARE(QApplication::activePopupWidget(), nullptr);
    pad.click(form.Image13, Qt::RightButton);
    QCOMPARE(pad.state().MarqueeOn, 1);
}

// The release is matched against the button's pushed position, not the one it had at the press.
// Image15 rests at (105, 12), so the point is (106, 13) beside it; pushed to (107, 14), the button
// no longer covers that point and stays pushed.
void tst_PictureButtons::rightPressAtCornerMissesMovedButton()
{
    NotePadFixture pad;
    const FormControls& form = pad.controls();
    // One pixel inside the top-left corner: after the 2-pixel push it lies outside.
    const QPoint corner = form.Image15->mapTo(&pad.form(), QPoint(1, 1));
    pad.pressAt(corner, Qt::RightButton);
    pad.releaseAt(corner, Qt::RightButton);
    QCOMPARE(form.Image15->pos(), QPoint(107, 14));
    pad.click(form.Image10);
    form.memo1->move(5, -100);
    QCOMPARE(pad.state().AutoScroll, 1); // the top button never acted
}

// The release point lies above and to the right of the window, over no button at all. Play still
// acts because the left press holds the mouse for it.
void tst_PictureButtons::leftReleaseOutsideWindowStillActs()
{
    NotePadFixture pad;
    const FormControls& form = pad.controls();
    pad.press(form.Image10);
    pad.releaseAt(QPoint(300, -50), Qt::LeftButton);
    QCOMPARE(pad.state().AutoScroll, 1);
    QCOMPARE(form.Image10->pos(), QPoint(6, 2));
}

void tst_PictureButtons::lostCaptureActsOnce_data()
{
    QTest::addColumn<QString>("lostBy");
    QTest::newRow("another window activated") << "activation";
    // What the toolkit reports when another program takes the pointer.
    QTest::newRow("pointer left the window") << "leave";
}

void tst_PictureButtons::lostCaptureActsOnce()
{
    QFETCH(QString, lostBy);
    NotePadFixture pad;
    TForm1& form = pad.form();
    const FormControls& controls = pad.controls();
    pad.press(controls.Image13);
    // Declared outside the branch so that it lives until the test ends. Destroyed earlier, it
    // could hand the activation back to the form before the checks below.
    QWidget other;
    if (lostBy == "activation") {
        other.show();
        other.activateWindow();
        // Activation goes through the window system and arrives later, so the test waits for it
        // instead of checking at once.
        QTRY_VERIFY(!form.isActiveWindow());
    } else {
        // Sent straight to the form, because the test cannot make another program take the
        // pointer.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&form, &leave);
    }
    QCOMPARE(pad.state().MarqueeOn, 1); // acted when the capture went
    QCOMPARE(controls.Image13->pos(), QPoint(74, 7));
    pad.releaseAt(centreOf(controls.Image13), Qt::LeftButton); // the real release, later
    QCOMPARE(pad.state().MarqueeOn, 1);                        // acts no second time
}

// The count goes 1, 0, 1 over the first three clicks: Image15 in between breaks the run, so the
// second click on Image14 counts as a first one. Only the fourth click completes the pair, clears
// the text and sets the count back to 0.
void tst_PictureButtons::resetNeedsTwoReleasesInARow()
{
    NotePadFixture pad("notes\r\n");
    const FormControls& form = pad.controls();
    pad.click(form.Image14);
    pad.click(form.Image15);
    pad.click(form.Image14);
    QCOMPARE(form.memo1->toPlainText(), "notes\n");
    QCOMPARE(pad.state().ResetClicks, 1);
    pad.click(form.Image14);
    QCOMPARE(form.memo1->toPlainText(), QString());
    QCOMPARE(pad.state().ResetClicks, 0);
    QCOMPARE(form.Image14->pos(), QPoint(105, 38));
}

void tst_PictureButtons::resetSurvivesTypingAndTicks()
{
    NotePadFixture pad("notes\r\n");
    const FormControls& form = pad.controls();
    // Moves the sheet away from home, so that the final position check proves that the reset
    // brings it back.
    form.memo1->move(5, -27);
    pad.click(form.Image14);
    typeText(form.memo1, "more");
    // A key press, like typing and a tick, must not count as an action between the two reset
    // releases; only another button's release breaks the run.
    QTest::keyClick(pad.window(), Qt::Key_Down);
    pad.effectiveTick();
    pad.click(form.Image14);
    QCOMPARE(form.memo1->toPlainText(), QString());
    QCOMPARE(form.memo1->textCursor().position(), 0);
    QCOMPARE(form.memo1->y(), SheetHome);
}

// A double click brings two releases over the same button, which is the pair that the reset needs.
void tst_PictureButtons::doubleClickOnResetClears()
{
    NotePadFixture pad("notes\r\n");
    const FormControls& form = pad.controls();
    QTest::mouseDClick(pad.window(), Qt::LeftButton, {}, centreOf(form.Image14));
    QCOMPARE(form.memo1->toPlainText(), QString());
    QCOMPARE(form.Image14->pos(), QPoint(105, 38));
}

void tst_PictureButtons::resetKeepsAutoScrollAndFile()
{
    NotePadFixture pad("notes\r\n");
    const FormControls& form = pad.controls();
    pad.click(form.Image10);
    pad.click(form.Image14);
    pad.click(form.Image14);
    QCOMPARE(pad.state().AutoScroll, 1);
    // Clearing the sheet does not write the file: the old notes stay on disk after the reset.
    QCOMPARE(pad.notesBytes(), "notes\r\n");
    pad.effectiveTick();
    QCOMPARE(form.memo1->y(), SheetHome - 1); // goes on from the home position
}

// Three releases switch the marquee on, off and on again. The two ticks before each click move the
// credit picture only while the marquee is on, so it reaches two pixels left of its start before
// the second click, stays there while off, and is back at the start after the third.
void tst_PictureButtons::marqueeTogglesAndRestarts()
{
    NotePadFixture pad;
    const FormControls& form = pad.controls();
    const int expectedLeft[] = {0, MarqueeParkLeft, 0};
    const int expectedOn[] = {1, 0, 1};
    for (int release = 0; release < 3; ++release) {
        pad.effectiveTick();
        pad.effectiveTick();
        pad.click(form.Image13);
        QCOMPARE(pad.state().MarqueeOn, expectedOn[release]);
        QCOMPARE(form.Panel3->x(), expectedLeft[release]);
        QCOMPARE(form.Image13->pos(), QPoint(74, 7));
        if (expectedOn[release] == 1)
            QCOMPARE(form.Image16->x(), MarqueeParkLeft); // enters from the right edge
        else
            QCOMPARE(form.Image16->x(), MarqueeParkLeft - 2); // frozen where it was
    }
}

void tst_PictureButtons::backToTopKeepsMarquee()
{
    NotePadFixture pad;
    const FormControls& form = pad.controls();
    pad.click(form.Image13);
    pad.click(form.Image10);
    pad.click(form.Image15);
    QCOMPARE(pad.state().MarqueeOn, 1);
    QCOMPARE(pad.state().AutoScroll, 0);
    // One tick moves the credit picture one pixel, which shows that the marquee really runs on and
    // not just that its flag is still set.
    pad.effectiveTick();
    QCOMPARE(form.Image16->x(), MarqueeParkLeft - 1);
}

void tst_PictureButtons::buttonsAreAccessible_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("hint");

    QTest::newRow("Image10") << "Image10"
                             << "Включить автоматичекую прокрутку.";
    QTest::newRow("Image11") << "Image11"
                             << "Выключить автоматическую прокрутку.";
    QTest::newRow("Image12") << "Image12"
                             << "Закрытие программы с сохранением данных.";
    QTest::newRow("Image13") << "Image13"
                             << "Бегущая строка с именем автора программы.";
    QTest::newRow("Image14") << "Image14"
                             << "Двойной щелчок = обнуление базы.";
    QTest::newRow("Image15") << "Image15"
                             << "Вернуться в начало текста.";
}

void tst_PictureButtons::buttonsAreAccessible()
{
    QFETCH(QString, name);
    QFETCH(QString, hint);
    NotePadFixture pad;
    PictureButton* pictureButton = button(pad.form(), name);
    QCOMPARE(pictureButton->hint(), hint);
    // Qt keeps and owns the interface it returns, so the test must not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(pictureButton);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Button);
    // The buttons carry pictures instead of text, so the hint doubles as the name that a screen
    // reader announces. Changing a hint changes that name as well.
    QCOMPARE(accessible->text(QAccessible::Name), hint);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
}

// No mouse press comes before the action, so it must do the whole work of a release by itself,
// including the change of picture.
void tst_PictureButtons::accessiblePressActsAsRelease()
{
    NotePadFixture pad;
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(pad.controls().Image10);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(pad.state().AutoScroll, 1);
    QVERIFY(showsPictureOf(pad.controls().Image10, pad.controls().Image5));
}

void tst_PictureButtons::hintShowsAfterRestAndHidesOnKey()
{
    NotePadFixture pad;
    const FormControls& form = pad.controls();
    QTest::mouseMove(pad.window(), centreOf(form.Image11));
    QCOMPARE(pad.hints().shownHint(), QString()); // not before the pointer has rested
    QTRY_COMPARE(pad.hints().shownHint(), form.Image11->hint());
    QTest::keyClick(pad.window(), Qt::Key_A);
    QCOMPARE(pad.hints().shownHint(), QString());
    // Waits longer than a full show delay, so a hint timer wrongly started again by the key would
    // have run out and shown the hint by now.
    QTest::qWait(HintController::ShowDelayMs + 200);
    QCOMPARE(pad.hints().shownHint(), QString()); // not again while over the same button
}

// The test class is declared in this source file, so the moc output included below must come after
// the class definition it refers to.
MERNOT_WINDOW_TEST_MAIN(tst_PictureButtons)
#include "tst_picture_buttons.moc"
