/*
 * Drives the window's ticker through WindowFixture and checks what a tick does to the sheet
 * (memo1), the marquee picture (Image16), the focus and the recorded time. Some tests set the
 * fixture's clock and call tick(), so that the chosen millisecond decides whether the tick counts;
 * the others call effectiveTick(), which is expected to count on each call. Every test, and every
 * data row, builds its own window, so no position or state carries over.
 */
#include "tests/support/window/window_fixture.h"

#include "window/picture_button.h"
#include "window/timage.h"
#include "window/tmemo.h"

#include <QLineEdit>
#include <QTest>

class tst_Ticker : public QObject {
    Q_OBJECT

private slots:
    void onlyNewMillisecondsCount_data();
    void onlyNewMillisecondsCount();
    void autoScroll_data();
    void autoScroll();
    void speedZeroStillTakesFocus();
    void marqueeMakesFullPass();
    void marqueeAndAutoScrollShareTick();
    void idleTickOnlyRecordsTime();
    void stoppedAutoScrollLeavesSheet();
};

void tst_Ticker::onlyNewMillisecondsCount_data()
{
    QTest::addColumn<QList<int>>("milliseconds");
    QTest::addColumn<int>("expectedTop");

    // The recorded millisecond starts at 0, so a first tick at 0 looks like a repeat and the sheet
    // stays at 12.
    QTest::newRow("first tick at zero") << QList<int>{0} << 12;
    QTest::newRow("first tick elsewhere") << QList<int>{340} << 11;
    QTest::newRow("same millisecond twice") << QList<int>{340, 340} << 11;
    // Only the previous tick's millisecond is compared, so 340, 341 and 340 again make three
    // steps: 12 to 9.
    QTest::newRow("back and forth") << QList<int>{340, 341, 340} << 9;
    QTest::newRow("zero after a tick") << QList<int>{5, 0} << 10;
}

void tst_Ticker::onlyNewMillisecondsCount()
{
    QFETCH(QList<int>, milliseconds);
    QFETCH(int, expectedTop);
    WindowFixture pad;
    pad.state().AutoScroll = 1;
    for (int millisecond : milliseconds) {
        pad.clock().setMillisecond(millisecond);
        pad.tick();
    }
    QCOMPARE(pad.controls().memo1->y(), expectedTop);
    // Reads the row's last entry, so a row needs at least one millisecond.
    QCOMPARE(pad.state().LastTickMsec, milliseconds.last());
}

void tst_Ticker::autoScroll_data()
{
    QTest::addColumn<int>("startTop");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("expectedTop");
    QTest::addColumn<int>("stillRunning");

    QTest::newRow("one step") << 12 << 1 << 11 << 1;
    QTest::newRow("fast step") << 12 << 11 << 1 << 1;
    // The floor is reached at -1223: -1218 - 5 gives that, so the sheet is put at -1224 and
    // auto-scroll ends. In the last row -1221 - 1 = -1222 still runs on.
    QTest::newRow("step onto the floor") << -1218 << 5 << -1224 << 0;
    QTest::newRow("step across the floor") << -1220 << 5 << -1224 << 0;
    QTest::newRow("started at the floor") << -1223 << 1 << -1224 << 0;
    // -1500 - 3 is far past the floor, and the sheet is brought back to -1224 rather than left
    // there.
    QTest::newRow("started below the floor") << -1500 << 3 << -1224 << 0;
    QTest::newRow("just above the floor") << -1221 << 1 << -1222 << 1;
}

void tst_Ticker::autoScroll()
{
    QFETCH(int, startTop);
    QFETCH(int, speed);
    QFETCH(int, expectedTop);
    QFETCH(int, stillRunning);
    WindowFixture pad;
    const FormControls& form = pad.controls();
    pad.click(form.Image10);
    form.memo1->move(5, startTop);
    pad.state().ScrollSpeed = speed;
    pad.effectiveTick();
    QCOMPARE(form.memo1->y(), expectedTop);
    QCOMPARE(pad.state().AutoScroll, stillRunning);
    QCOMPARE(QApplication::focusWidget(), form.Edit1);
    // The lit pictures have to follow the state in the same tick, also when that tick is the one
    // that ends the run.
    if (stillRunning) {
        QVERIFY(showsPictureOf(form.Image10, form.Image5));
        QVERIFY(showsPictureOf(form.Image11, form.Image6));
    } else {
        QVERIFY(showsPictureOf(form.Image10, form.Image4));
        QVERIFY(showsPictureOf(form.Image11, form.Image7));
    }
}

void tst_Ticker::speedZeroStillTakesFocus()
{
    WindowFixture pad;
    const FormControls& form = pad.controls();
    pad.state().ScrollSpeed = 0;
    pad.click(form.Image10);
    for (int tick = 0; tick < 3; ++tick) {
        // Focus goes back to the sheet before each tick, so the check proves that this tick took
        // it and not an earlier one.
        form.memo1->setFocus();
        pad.effectiveTick();
        QCOMPARE(QApplication::focusWidget(), form.Edit1);
    }
    QCOMPARE(form.memo1->y(), SheetHome);
    QCOMPARE(pad.state().AutoScroll, 1);
}

void tst_Ticker::marqueeMakesFullPass()
{
    WindowFixture pad;
    const FormControls& form = pad.controls();
    pad.click(form.Image13);
    QList<int> lefts;
    for (int tick = 0; tick < 621; ++tick) {
        pad.effectiveTick();
        lefts.append(form.Image16->x());
    }
    // The first tick already moves: 124 is one left of the parking place. After 619 more steps the
    // picture is at 124 - 619 = -495.
    QCOMPARE(lefts.first(), 124);
    QCOMPARE(lefts[619], -495);
    QCOMPARE(lefts[620], 124); // 620 ticks a pass, then again from the right edge
    // Checks each step, since the end points alone would not show a jump or a pause between them.
    // Index 620 is left out because the restart is not a step of one.
    for (int tick = 1; tick < 620; ++tick)
        QCOMPARE(lefts[tick], lefts[tick - 1] - 1);
    QCOMPARE(form.memo1->y(), SheetHome);
}

void tst_Ticker::marqueeAndAutoScrollShareTick()
{
    WindowFixture pad;
    const FormControls& form = pad.controls();
    pad.click(form.Image13);
    pad.click(form.Image10);
    pad.effectiveTick();
    QCOMPARE(form.memo1->y(), SheetHome - 1);
    QCOMPARE(form.Image16->x(), MarqueeParkLeft - 1);
}

void tst_Ticker::idleTickOnlyRecordsTime()
{
    WindowFixture pad;
    const FormControls& form = pad.controls();
    // Taken before the tick, so that comparing whole pictures catches a change in any control.
    const QImage before = pad.grab();
    pad.clock().setMillisecond(777);
    pad.tick();
    QCOMPARE(pad.state().LastTickMsec, 777);
    QCOMPARE(QApplication::focusWidget(), form.memo1);
    QCOMPARE(pad.grab(), before);
}

void tst_Ticker::stoppedAutoScrollLeavesSheet()
{
    WindowFixture pad;
    const FormControls& form = pad.controls();
    pad.click(form.Image10);
    pad.effectiveTick();
    // One tick has moved the sheet by now; the tick after this click must add nothing, which
    // leaves it at SheetHome - 1.
    pad.click(form.Image11);
    pad.effectiveTick();
    QCOMPARE(form.memo1->y(), SheetHome - 1);
    QCOMPARE(QApplication::focusWidget(), form.Edit1); // nothing gives the focus back
}

MERNOT_WINDOW_TEST_MAIN(tst_Ticker)
#include "tst_ticker.moc"
