#include "tests/support/window/window_fixture.h"

#include "window/picture_button.h"
#include "window/tmemo.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

namespace {

PictureButton* button(TForm1& form, const QString& name)
{
    return form.findChild<PictureButton*>(name);
}

} // namespace

// Which picture button a press and a release reach: a left press captures the mouse, a
// right or middle one captures nothing.
class tst_MouseRouting : public QObject {
    Q_OBJECT

private slots:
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
};

void tst_MouseRouting::everyMouseButtonActs_data()
{
    QTest::addColumn<Qt::MouseButton>("mouseButton");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void tst_MouseRouting::everyMouseButtonActs()
{
    QFETCH(Qt::MouseButton, mouseButton);
    WindowFixture pad;
    pad.click(pad.controls().Image10, mouseButton);
    QCOMPARE(pad.state().AutoScroll, 1);
    QCOMPARE(pad.controls().Image10->pos(), QPoint(6, 2));
}

void tst_MouseRouting::rightReleaseOverAnotherButtonActsThere()
{
    WindowFixture pad;
    const FormControls& form = pad.controls();
    pad.press(form.Image11, Qt::RightButton);
    pad.release(form.Image10, Qt::RightButton);
    QCOMPARE(pad.state().AutoScroll, 1);          // play acted, though never pressed
    QCOMPARE(form.Image11->pos(), QPoint(32, 4)); // stop stays pushed
    QVERIFY(showsPictureOf(form.Image11, form.Image6));
}

void tst_MouseRouting::rightReleaseElsewhereLeavesButtonPressed()
{
    WindowFixture pad;
    const FormControls& form = pad.controls();
    pad.press(form.Image10, Qt::RightButton);
    pad.releaseAt(QPoint(50, 40), Qt::RightButton); // over the sheet
    QCOMPARE(pad.state().AutoScroll, 0);
    QCOMPARE(form.Image10->pos(), QPoint(8, 4));
    pad.click(form.Image10, Qt::RightButton); // its next release puts it back
    QCOMPARE(form.Image10->pos(), QPoint(6, 2));
    QCOMPARE(pad.state().AutoScroll, 1);
}

void tst_MouseRouting::releaseOverButtonActsWherePressBegan_data()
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

void tst_MouseRouting::releaseOverButtonActsWherePressBegan()
{
    QFETCH(QPoint, pressAt);
    QFETCH(Qt::MouseButton, mouseButton);
    QFETCH(QString, releasedOver);
    QFETCH(int, marqueeOn);
    WindowFixture pad("notes\r\n");
    const FormControls& form = pad.controls();
    pad.pressAt(pressAt, mouseButton);
    if (PictureButton* target = button(pad.form(), releasedOver)) {
        pad.release(target, mouseButton);
    } else {
        const QStringList xy = releasedOver.split(u',');
        pad.releaseAt(QPoint(xy[0].toInt(), xy[1].toInt()), mouseButton);
    }
    QCOMPARE(pad.state().MarqueeOn, marqueeOn);
    QCOMPARE(form.Panel3->x(), marqueeOn ? 0 : MarqueeParkLeft);
    // A label pressed and released elsewhere stays pushed; one never pressed stays at rest.
    QCOMPARE(form.Image13->pos(), pressAt == QPoint(96, 90) ? QPoint(76, 9) : QPoint(74, 7));
    QCOMPARE(form.memo1->toPlainText(), "notes\n");
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
}

void tst_MouseRouting::rightPressOnSheetOpensItsMenu()
{
    WindowFixture pad("notes\r\n");
    const FormControls& form = pad.controls();
    pad.pressAt(QPoint(50, 40), Qt::RightButton);
    QWidget* menu = QApplication::activePopupWidget();
    QVERIFY(qobject_cast<QMenu*>(menu));
    // The menu takes the release, wherever it is: the label does not act behind it.
    pad.release(form.Image13, Qt::RightButton);
    QCOMPARE(QApplication::activePopupWidget(), menu);
    QCOMPARE(pad.state().MarqueeOn, 0);
    menu->close();
    QTRY_COMPARE(QApplication::activePopupWidget(), nullptr);
    pad.click(form.Image13, Qt::RightButton);
    QCOMPARE(pad.state().MarqueeOn, 1);
}

void tst_MouseRouting::rightPressAtCornerMissesMovedButton()
{
    WindowFixture pad;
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

void tst_MouseRouting::leftReleaseOutsideWindowStillActs()
{
    WindowFixture pad;
    const FormControls& form = pad.controls();
    pad.press(form.Image10);
    pad.releaseAt(QPoint(300, -50), Qt::LeftButton);
    QCOMPARE(pad.state().AutoScroll, 1);
    QCOMPARE(form.Image10->pos(), QPoint(6, 2));
}

void tst_MouseRouting::lostCaptureActsOnce_data()
{
    QTest::addColumn<QString>("lostBy");
    QTest::newRow("another window activated") << "activation";
    // What the toolkit reports when another program takes the pointer.
    QTest::newRow("pointer left the window") << "leave";
}

void tst_MouseRouting::lostCaptureActsOnce()
{
    QFETCH(QString, lostBy);
    WindowFixture pad;
    TForm1& form = pad.form();
    const FormControls& controls = pad.controls();
    pad.press(controls.Image13);
    QWidget other;
    if (lostBy == "activation") {
        other.show();
        other.activateWindow();
        QTRY_VERIFY(!form.isActiveWindow());
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&form, &leave);
    }
    QCOMPARE(pad.state().MarqueeOn, 1); // acted when the capture went
    QCOMPARE(controls.Image13->pos(), QPoint(74, 7));
    pad.releaseAt(centreOf(controls.Image13), Qt::LeftButton); // the real release, later
    QCOMPARE(pad.state().MarqueeOn, 1);                        // acts no second time
}

MERNOT_WINDOW_TEST_MAIN(tst_MouseRouting)
#include "tst_mouse_routing.moc"
