#include "app/platform_start.h"
#include "tests/support/app/note_pad_fixture.h"
#include "window/tform1.h"
#include "window/tmemo.h"

#include <QTest>
#include <QWindow>

// The note window on a screen scaled by a whole factor: run with QT_SCALE_FACTOR=2, 3 or 4, or on
// a 144 dpi screen whose factor of 1.5 is rounded to 2; MERNOT_EXPECTED_FACTOR names the factor.
class tst_HighDensity : public QObject {
    Q_OBJECT

private slots:
    void windowIsScaledByTheFactor();
    void picturesAreDrawnForTheFactor_data();
    void picturesAreDrawnForTheFactor();
    void sheetLinesAreThirteenLogicalPixels();
    void keysMoveTheSheetByLogicalLines();
};

namespace {

const int Factor = qEnvironmentVariableIntValue("MERNOT_EXPECTED_FACTOR");
const QByteArray ThreeLines = "MMMM\r\nMMMM\r\nMMMM\r\n";

// The drawing of a picture at a scale, enlarged pixel for pixel by `enlargement`.
QImage picture(const QString& name, int scale, int enlargement)
{
    const QString suffix = scale == 1 ? QString() : QString("@%1x").arg(scale);
    const QImage drawing =
        QImage(":/pictures/" + name + suffix + ".bmp").convertToFormat(QImage::Format_RGB32);
    return drawing.scaled(drawing.size() * enlargement, Qt::IgnoreAspectRatio,
                          Qt::FastTransformation);
}

// The largest scale the pictures are drawn at (1, 2 or 3) that divides the factor.
int drawnScale()
{
    return Factor % 3 == 0 ? 3 : Factor % 2 == 0 ? 2 : 1;
}

// The device rows, between the title strip and the bottom bar, where a line of text
// starts: rows with a dark pixel below rows without. Columns left of x = 8 are left out,
// as the caret blinks there.
QList<int> lineTops(const QImage& window)
{
    QList<int> tops;
    bool previousDark = false;
    for (int y = 12 * Factor; y < 76 * Factor; ++y) {
        bool dark = false;
        for (int x = 8 * Factor; x < 102 * Factor && !dark; ++x)
            dark = qGray(window.pixel(x, y)) < 96;
        if (dark && !previousDark)
            tops.append(y);
        previousDark = dark;
    }
    return tops;
}

} // namespace

void tst_HighDensity::windowIsScaledByTheFactor()
{
    QVERIFY2(Factor >= 2, "MERNOT_EXPECTED_FACTOR is not set");
    NotePadFixture pad;
    QCOMPARE(pad.window()->devicePixelRatio(), qreal(Factor));
    QCOMPARE(pad.form().size(), QSize(TForm1::ClientWidth, TForm1::ClientHeight));
    const QImage window = pad.grab();
    QCOMPARE(window.devicePixelRatio(), qreal(Factor));
    QCOMPARE(window.size(), QSize(TForm1::ClientWidth, TForm1::ClientHeight) * Factor);
}

// Pictures whose larger drawings have detail of their own, each where it shows in the window
// at start (logical pixels). The glyphs' larger drawings are plain enlargements of the single
// ones and could not tell the two apart.
void tst_HighDensity::picturesAreDrawnForTheFactor_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("origin"); // the picture's top-left corner in the window
    QTest::addColumn<QRect>("visible"); // a part of the window where nothing covers it
    QTest::addColumn<bool>("transparent");

    QTest::newRow("title strip") << "title" << QPoint(0, 0) << QRect(0, 0, 120, 12) << false;
    QTest::newRow("background beside the sheet")
        << "background" << QPoint(0, 0) << QRect(102, 50, 18, 26) << false;
    QTest::newRow("bottom bar before the buttons")
        << "bottombar" << QPoint(0, 76) << QRect(0, 76, 6, 28) << false;
    QTest::newRow("play button") << "play_unlit" << QPoint(6, 78) << QRect(6, 78, 20, 21) << true;
    QTest::newRow("stop button") << "stop_lit" << QPoint(30, 78) << QRect(30, 78, 20, 21) << true;
}

// The window shows the largest drawing whose scale divides the factor, enlarged without
// smoothing by what remains: exactly, pixel for pixel, and not the single drawing enlarged.
void tst_HighDensity::picturesAreDrawnForTheFactor()
{
    QFETCH(QString, name);
    QFETCH(QPoint, origin);
    QFETCH(QRect, visible);
    QFETCH(bool, transparent);
    NotePadFixture pad;
    const QImage window = pad.grab();
    QCOMPARE(window.size(), QSize(TForm1::ClientWidth, TForm1::ClientHeight) * Factor);
    const QImage expected = picture(name, drawnScale(), Factor / drawnScale());
    const QImage enlarged = picture(name, 1, Factor);
    QCOMPARE(enlarged.size(), expected.size());
    const QRgb key = expected.pixel(0, expected.height() - 1); // left out when transparent

    int unlikeDrawing = 0;
    int unlikeEnlargement = 0;
    for (int y = visible.top() * Factor; y < (visible.bottom() + 1) * Factor; ++y) {
        for (int x = visible.left() * Factor; x < (visible.right() + 1) * Factor; ++x) {
            const QPoint inPicture = QPoint(x, y) - origin * Factor;
            if (transparent && expected.pixel(inPicture) == key)
                continue;
            unlikeDrawing += window.pixel(x, y) != expected.pixel(inPicture);
            unlikeEnlargement += window.pixel(x, y) != enlarged.pixel(inPicture);
        }
    }
    QCOMPARE(unlikeDrawing, 0);
    QVERIFY2(unlikeEnlargement > 0, "the window shows the single drawing enlarged");
}

void tst_HighDensity::sheetLinesAreThirteenLogicalPixels()
{
    NotePadFixture pad(ThreeLines);
    const QList<int> tops = lineTops(pad.grab());
    QCOMPARE(tops.size(), 3);
    QCOMPARE(tops[1] - tops[0], LineStep * Factor);
    QCOMPARE(tops[2] - tops[1], LineStep * Factor);
}

// The handlers keep counting in logical pixels: one Down moves the sheet by 13 of them,
// which the screen shows as 13 times the factor.
void tst_HighDensity::keysMoveTheSheetByLogicalLines()
{
    NotePadFixture pad(ThreeLines);
    const QList<int> before = lineTops(pad.grab());
    QCOMPARE(before.size(), 3);

    QTest::keyClick(pad.controls().memo1, Qt::Key_Down);

    QCOMPARE(pad.controls().memo1->y(), SheetHome - LineStep);
    QTRY_COMPARE(lineTops(pad.grab()), QList<int>({before[0], before[1]}));
}

int main(int argc, char** argv)
{
    prepareDesktopPlatform();
    return runOffscreenTest<TApplication, tst_HighDensity>(argc, argv);
}

#include "tst_high_density.moc"
