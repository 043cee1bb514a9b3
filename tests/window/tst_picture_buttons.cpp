/*
 * Checks what a press, a release or a resting pointer does to the window's picture buttons and to
 * the form behind them. The tests act through a WindowFixture of their own, then read back widget
 * positions, button pictures, the sheet's text and the counters and flags in pad.state(). The
 * central rule is that a press just shifts the button by (2, 2), while the release puts it back
 * and carries out the action. One effectiveTick() here moves a running scroll or marquee on by one
 * pixel.
 */
#include "tests/support/window/window_fixture.h"

#include "window/picture_button.h"
#include "window/timage.h"
#include "window/tmemo.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>

namespace {

// Test rows name a button by string because they are made before any form exists. The name has to
// match the object name of a PictureButton in the form, at any depth; findChild returns null for
// anything else. The form keeps ownership of the result.
PictureButton* button(TForm1& form, const QString& name)
{
    return form.findChild<PictureButton*>(name);
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// the slot of the same name, which then runs once for each row.
class tst_PictureButtons : public QObject {
    Q_OBJECT

private slots:
    void pressPushesButtonOnly_data();
    void pressPushesButtonOnly();
    void releaseActs_data();
    void releaseActs();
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
    WindowFixture pad("text\r\n");
    // Starting from 1 rather than 0 shows both ways a press could interfere: counting as a release
    // would give 2, and cancelling a pending reset would give 0.
    pad.state().ResetClicks = 1;
    PictureButton* pressed = button(pad.form(), name);
    pad.press(pressed);
    QCOMPARE(pressed->pos(), pressedPlace);
    QCOMPARE(pad.state().ResetClicks, 1);
    QCOMPARE(pad.state().AutoScroll, 0);
    QCOMPARE(pad.state().MarqueeOn, 0);
    QVERIFY(pad.host().saves.isEmpty());
    // Never released: it stays pushed.
    QTest::qWait(50);
    QCOMPARE(pressed->pos(), pressedPlace);
}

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
    // Auto-scroll shows in the pictures as a pair: while it runs, Image10 carries Image5's picture
    // and Image11 carries Image6's; once stopped, they carry those of Image4 and Image7.
    QTest::newRow("stop") << "Image11" << QPoint(30, 2) << 0 << 0 << -40 << "Image4"
                          << "Image7";
    QTest::newRow("name") << "Image13" << QPoint(74, 7) << 1 << 1 << -40 << "Image5"
                          << "Image6";
    // Going back to the top also ends auto-scroll, so this row has 0 in that column and the
    // sheet's home position, 12, as its top; the other rows leave the sheet at -40.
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
    WindowFixture pad("text\r\n");
    TForm1& form = pad.form();
    const FormControls& controls = pad.controls();
    // The order of this set-up matters. The click starts auto-scroll, and since a release of
    // Image10 sets ResetClicks to 0, the 1 has to be stored after it. The sheet is moved by hand
    // so that a return to the top can be seen.
    pad.click(controls.Image10);
    controls.memo1->move(5, -40);
    pad.state().ResetClicks = 1;

    pad.click(button(form, name));
    QCOMPARE(button(form, name)->pos(), restingPlace);
    QCOMPARE(pad.state().ResetClicks, 0);
    QCOMPARE(pad.state().AutoScroll, autoScroll);
    QCOMPARE(pad.state().MarqueeOn, marqueeOn);
    QCOMPARE(controls.memo1->y(), sheetTop);
    QVERIFY(showsPictureOf(controls.Image10, form.findChild<TImage*>(image10Holder)));
    QVERIFY(showsPictureOf(controls.Image11, form.findChild<TImage*>(image11Holder)));
    QVERIFY(showsPictureOf(controls.Image12, controls.Image8));
    QCOMPARE(controls.memo1->toPlainText(), "text\n");
}

void tst_PictureButtons::resetNeedsTwoReleasesInARow()
{
    WindowFixture pad("notes\r\n");
    const FormControls& form = pad.controls();
    pad.click(form.Image14);
    // The release of another button breaks the row: ResetClicks goes 1, 0, 1, so the text is still
    // there after the second release of Image14 and goes with the third.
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
    WindowFixture pad("notes\r\n");
    const FormControls& form = pad.controls();
    form.memo1->move(5, -27);
    pad.click(form.Image14);
    // Things other than a button release leave the count alone: typed text, a key that moves the
    // sheet and a tick all come between the two releases, and the second one still clears.
    typeText(form.memo1, "more");
    QTest::keyClick(pad.window(), Qt::Key_Down);
    pad.effectiveTick();
    pad.click(form.Image14);
    QCOMPARE(form.memo1->toPlainText(), QString());
    QCOMPARE(form.memo1->textCursor().position(), 0);
    QCOMPARE(form.memo1->y(), SheetHome);
}

void tst_PictureButtons::doubleClickOnResetClears()
{
    WindowFixture pad("notes\r\n");
    const FormControls& form = pad.controls();
    // A double click holds two releases on the same button, which is enough for the clear.
    QTest::mouseDClick(pad.window(), Qt::LeftButton, {}, centreOf(form.Image14));
    QCOMPARE(form.memo1->toPlainText(), QString());
    QCOMPARE(form.Image14->pos(), QPoint(105, 38));
}

void tst_PictureButtons::resetKeepsAutoScrollAndFile()
{
    WindowFixture pad("notes\r\n");
    const FormControls& form = pad.controls();
    pad.click(form.Image10);
    pad.click(form.Image14);
    pad.click(form.Image14);
    QCOMPARE(pad.state().AutoScroll, 1);
    QVERIFY(pad.host().saves.isEmpty());
    pad.effectiveTick();
    QCOMPARE(form.memo1->y(), SheetHome - 1); // goes on from the home position
}

void tst_PictureButtons::marqueeTogglesAndRestarts()
{
    WindowFixture pad;
    const FormControls& form = pad.controls();
    // Marquee on, off, on again. The two ticks before a release move Image16 only while the
    // marquee runs, that is before the second release, so it is then found at MarqueeParkLeft - 2.
    // The third release starts it from MarqueeParkLeft again instead of from where it stopped.
    // Panel3 sits at 0 while the marquee is on.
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
    WindowFixture pad;
    const FormControls& form = pad.controls();
    pad.click(form.Image13);
    pad.click(form.Image10);
    pad.click(form.Image15);
    QCOMPARE(pad.state().MarqueeOn, 1);
    QCOMPARE(pad.state().AutoScroll, 0);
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
    WindowFixture pad;
    PictureButton* pictureButton = button(pad.form(), name);
    QCOMPARE(pictureButton->hint(), hint);
    // The interface belongs to Qt's accessibility cache and is not to be deleted here.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(pictureButton);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Button);
    // Named in the user's language (tst_window_accessibility), described by the hint.
    QVERIFY(!accessible->text(QAccessible::Name).isEmpty());
    QCOMPARE(accessible->text(QAccessible::Description), hint);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
}

void tst_PictureButtons::accessiblePressActsAsRelease()
{
    WindowFixture pad;
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(pad.controls().Image10);
    // No mouse event is involved: one press action does the work of a full press and release.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(pad.state().AutoScroll, 1);
    QVERIFY(showsPictureOf(pad.controls().Image10, pad.controls().Image5));
}

void tst_PictureButtons::hintShowsAfterRestAndHidesOnKey()
{
    WindowFixture pad;
    const FormControls& form = pad.controls();
    QTest::mouseMove(pad.window(), centreOf(form.Image11));
    QCOMPARE(pad.shownHint(), QString()); // not before the pointer has rested
    QTRY_COMPARE(pad.shownHint(), form.Image11->hint());
    QTest::keyClick(pad.window(), Qt::Key_A);
    QCOMPARE(pad.shownHint(), QString());
    // Waits longer than the delay with the pointer still on Image11, enough time for the hint to
    // come back if the key had only restarted the wait.
    QTest::qWait(HintController::ShowDelayMs + 200);
    QCOMPARE(pad.shownHint(), QString()); // not again while over the same button
}

MERNOT_WINDOW_TEST_MAIN(tst_PictureButtons)
#include "tst_picture_buttons.moc"
