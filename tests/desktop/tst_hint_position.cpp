/*
 * Checks hint placement twice: through a real window whose button is hovered, and by calling
 * HintController::placeHint directly with plain numbers. In the first, the fixture's form is
 * moved, the pointer is put on a button's centre, and the shown hint's rectangle is compared with
 * the screen and the pointer. The second needs no window and pins exact coordinates. Both take the
 * screen to be 320 x 240, which initTestCase confirms before any row runs.
 */
#include "tests/support/app/note_pad_fixture.h"

#include "window/picture_button.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

// Where a picture button's hint goes: like a tooltip, beside the pointer and wholly on the
// screen the pointer is on, also with the window in a corner of a small screen (320 x 240,
// set by the command line's platform).
class tst_HintPosition : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void hintStaysOnScreenInEveryCorner_data();
    void hintStaysOnScreenInEveryCorner();
    void placesHintBesidePointerInsideArea_data();
    void placesHintBesidePointerInsideArea();
};

void tst_HintPosition::initTestCase()
{
    // The corner rows are computed from these numbers, so on another screen size they would no
    // longer put the window in the corners; a failure here keeps the other tests from running.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 320, 240));
}

void tst_HintPosition::hintStaysOnScreenInEveryCorner_data()
{
    QTest::addColumn<QPoint>("windowAt");
    QTest::addColumn<QString>("button");

    const QPoint topLeft(0, 0);
    const QPoint topRight(320 - TForm1::ClientWidth, 0);
    const QPoint bottomLeft(0, 240 - TForm1::ClientHeight);
    const QPoint bottomRight(topRight.x(), bottomLeft.y());
    // The buttons nearest each corner of the screen, and one across the window from it.
    QTest::newRow("top left, up glyph") << topLeft << "Image15";
    QTest::newRow("top left, play") << topLeft << "Image10";
    QTest::newRow("top right, up glyph") << topRight << "Image15";
    QTest::newRow("top right, reset glyph") << topRight << "Image14";
    QTest::newRow("bottom left, play") << bottomLeft << "Image10";
    QTest::newRow("bottom left, up glyph") << bottomLeft << "Image15";
    QTest::newRow("bottom right, name label") << bottomRight << "Image13";
    QTest::newRow("bottom right, minus") << bottomRight << "Image12";
    // Partly off the screen, as a window manager allows, the pointer still on it.
    QTest::newRow("beyond the bottom right, play") << QPoint(260, 150) << "Image10";
}

void tst_HintPosition::hintStaysOnScreenInEveryCorner()
{
    QFETCH(QPoint, windowAt);
    QFETCH(QString, button);
    NotePadFixture pad;
    pad.form().move(windowAt);
    // The move may take effect later, and the hover point is mapped from the window's position, so
    // the test waits for it.
    QTRY_COMPARE(pad.form().pos(), windowAt);
    auto* hovered = pad.form().findChild<PictureButton*>(button);
    // findChild gives null when no PictureButton has that name; stopping here keeps the lines
    // below from dereferencing it.
    QVERIFY(hovered);

    QTest::mouseMove(pad.window(), centreOf(hovered));
    // Waits until the hint shows this button's text, so that the geometry read next belongs to it.
    QTRY_COMPARE(pad.shownHint(), hovered->hint());
    const QRect hint = pad.shownHintGeometry();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(screen.contains(hint), qPrintable(QStringLiteral("hint at %1,%2 %3x%4")
                                                   .arg(hint.x())
                                                   .arg(hint.y())
                                                   .arg(hint.width())
                                                   .arg(hint.height())));
    // Beside the pointer, not over it.
    QVERIFY(!hint.contains(pad.window()->mapToGlobal(centreOf(hovered))));
}

void tst_HintPosition::placesHintBesidePointerInsideArea_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QSize>("hint");
    QTest::addColumn<QPoint>("place");

    // With this size the expected places follow from the pointer: 20 below it (50 + 20 = 70), or,
    // when that does not fit, the hint's height and 4 more above it (230 - 20 - 4 = 206). Sideways
    // it starts at the pointer's x, or ends 4 left of it (300 - 100 - 4 = 196).
    const QSize hint(100, 20);
    QTest::newRow("room below") << QPoint(50, 50) << hint << QPoint(50, 70);
    QTest::newRow("no room below: above") << QPoint(50, 230) << hint << QPoint(50, 206);
    QTest::newRow("no room right: left of the pointer")
        << QPoint(300, 50) << hint << QPoint(196, 70);
    QTest::newRow("bottom right corner") << QPoint(319, 239) << hint << QPoint(215, 215);
    QTest::newRow("wider than the room on either side: against the left edge")
        << QPoint(80, 50) << QSize(250, 20) << QPoint(0, 70);
    // Left of the pointer would be 300 - 400 - 4, below zero, so x is held at 0 and the hint's
    // right end runs past the area.
    QTest::newRow("wider than the area: its left edge inside")
        << QPoint(300, 50) << QSize(400, 20) << QPoint(0, 70);
    QTest::newRow("taller than the area: its top edge inside")
        << QPoint(50, 50) << QSize(100, 300) << QPoint(50, 0);
}

void tst_HintPosition::placesHintBesidePointerInsideArea()
{
    QFETCH(QPoint, pointer);
    QFETCH(QSize, hint);
    QFETCH(QPoint, place);
    QCOMPARE(HintController::placeHint(pointer, hint, QRect(0, 0, 320, 240)), place);
}

MERNOT_NOTE_PAD_TEST_MAIN(tst_HintPosition)
#include "tst_hint_position.moc"
