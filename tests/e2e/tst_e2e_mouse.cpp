#include "tests/e2e/tst_e2e.h"

#include "tests/e2e/e2e_support.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Where the mouse's right and middle buttons act: on the picture button they are released
// over, wherever in the window they were pressed.

void tst_E2e::releaseOverLabelActsWherePressBegan_data()
{
    QTest::addColumn<QPoint>("pressAt");
    QTest::addColumn<int>("mouseButton");
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<bool>("stripShows");

    const QPoint bottomBar(28, 90);    // between play and stop
    const QPoint besideSheet(110, 62); // the background right of the sheet
    for (const int mouseButton : {3, 2}) {
        const char* name = mouseButton == 3 ? "right" : "middle";
        QTest::addRow("%s, from the bottom bar", name)
            << bottomBar << mouseButton << NameLabel << true;
        QTest::addRow("%s, from beside the sheet", name)
            << besideSheet << mouseButton << NameLabel << true;
        // Pressed on the label and released where there is no button: nothing acts.
        QTest::addRow("%s, from the label to the background", name)
            << NameLabel << mouseButton << besideSheet << false;
    }
}

void tst_E2e::releaseOverLabelActsWherePressBegan()
{
    QFETCH(QPoint, pressAt);
    QFETCH(int, mouseButton);
    QFETCH(QPoint, releaseAt);
    QFETCH(bool, stripShows);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    MernotProcess pad(*server_, executable_, folder.path());
    const WindowShot before = openWithNotes(pad, folder, numberedLines(40));
    QVERIFY2(!before.isNull(), qPrintable(pad.report()));
    // The strip shows nothing but the credit picture's colours; before, the sheet is there.
    const QList<QRgb> strip = coloursOf(picture(u"credit"_s));
    QVERIFY(before.countOtherThan(WindowShot::MarqueeStrip, strip) > 0);

    QVERIFY2(pad.press(pressAt, mouseButton) && pad.release(releaseAt, mouseButton) &&
                 pad.parkPointer(),
             qPrintable(pad.report()));
    const QImage label = picture(u"name"_s);
    const QPoint labelRest(74, 83);
    if (stripShows) {
        QTRY_COMPARE_WITH_TIMEOUT(pad.grab().countOtherThan(WindowShot::MarqueeStrip, strip), 0,
                                  5000);
        QVERIFY(pad.grab().showsPicture(label, labelRest));
    } else {
        QTest::qWait(1500); // the strip would have come at once
        const WindowShot after = pad.grab();
        QCOMPARE(after.region(WindowShot::MarqueeStrip), before.region(WindowShot::MarqueeStrip));
        // The label pressed and never released over stays pushed, away from its rest.
        QVERIFY(!after.showsPicture(label, labelRest));
    }
}
