#include "app/desktop_integration.h"
#include "tests/note_pad_fixture.h"
#include "window/tform1.h"
#include "window/tmemo.h"

#include <QTest>
#include <QWindow>

// The note window on a screen scaled by two: run with QT_SCALE_FACTOR=2, or on a 144 dpi
// screen whose factor of 1.5 is rounded to 2.
class tst_HighDensity : public QObject {
    Q_OBJECT

private slots:
    void windowIsTwiceTheSize();
    void picturesAreTheDoubleDrawings_data();
    void picturesAreTheDoubleDrawings();
    void sheetLinesAreTwentySixDevicePixels();
    void keysMoveTheSheetByLogicalLines();
};

namespace {

constexpr int Factor = 2;
const QByteArray ThreeLines = "MMMM\r\nMMMM\r\nMMMM\r\n";

QImage picture(const QString& name)
{
    return QImage(":/pictures/" + name + ".bmp").convertToFormat(QImage::Format_RGB32);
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

void tst_HighDensity::windowIsTwiceTheSize()
{
    NotePadFixture pad;
    QCOMPARE(pad.window()->devicePixelRatio(), qreal(Factor));
    QCOMPARE(pad.form().size(), QSize(TForm1::ClientWidth, TForm1::ClientHeight));
    const QImage window = pad.grab();
    QCOMPARE(window.devicePixelRatio(), qreal(Factor));
    QCOMPARE(window.size(), QSize(240, 208));
}

// Pictures whose doubled drawing has detail of its own, each where it shows in the window
// at start (logical pixels). The glyphs' doubled drawings are plain enlargements of the
// single ones and could not tell the two apart.
void tst_HighDensity::picturesAreTheDoubleDrawings_data()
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

void tst_HighDensity::picturesAreTheDoubleDrawings()
{
    QFETCH(QString, name);
    QFETCH(QPoint, origin);
    QFETCH(QRect, visible);
    QFETCH(bool, transparent);
    NotePadFixture pad;
    const QImage window = pad.grab();
    QCOMPARE(window.size(), QSize(240, 208));
    const QImage doubled = picture(name + "@2x");
    const QImage enlarged =
        picture(name).scaled(doubled.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QCOMPARE(enlarged.size(), doubled.size());
    const QRgb key = doubled.pixel(0, doubled.height() - 1); // left out when transparent

    int unlikeDrawing = 0;
    int unlikeEnlargement = 0;
    for (int y = visible.top() * Factor; y <= visible.bottom() * Factor + 1; ++y) {
        for (int x = visible.left() * Factor; x <= visible.right() * Factor + 1; ++x) {
            const QPoint inPicture = QPoint(x, y) - origin * Factor;
            if (transparent && doubled.pixel(inPicture) == key)
                continue;
            unlikeDrawing += window.pixel(x, y) != doubled.pixel(inPicture);
            unlikeEnlargement += window.pixel(x, y) != enlarged.pixel(inPicture);
        }
    }
    QCOMPARE(unlikeDrawing, 0);
    QVERIFY2(unlikeEnlargement > 0, "the window shows the single drawing enlarged");
}

void tst_HighDensity::sheetLinesAreTwentySixDevicePixels()
{
    NotePadFixture pad(ThreeLines);
    const QList<int> tops = lineTops(pad.grab());
    QCOMPARE(tops.size(), 3);
    QCOMPARE(tops[1] - tops[0], LineStep * Factor);
    QCOMPARE(tops[2] - tops[1], LineStep * Factor);
}

// The handlers keep counting in logical pixels: one Down moves the sheet by 13 of them,
// which the screen shows as 26.
void tst_HighDensity::keysMoveTheSheetByLogicalLines()
{
    NotePadFixture pad(ThreeLines);
    const QList<int> before = lineTops(pad.grab());
    QCOMPARE(before.size(), 3);

    QTest::keyClick(pad.form().memo1, Qt::Key_Down);

    QCOMPARE(pad.form().memo1->y(), SheetHome - LineStep);
    QTRY_COMPARE(lineTops(pad.grab()), QList<int>({before[0], before[1]}));
}

int main(int argc, char** argv)
{
    PrepareDesktopPlatform();
    return runWindowTest<tst_HighDensity>(argc, argv);
}

#include "tst_high_density.moc"
