#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString committed(const QString& file)
{
    return QStringLiteral(MERNOT_PICTURES_DIR "/") + file;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_Pictures : public QObject {
    Q_OBJECT

private slots:
    void committedPicturesAreWhatTheProgramDraws();
    void picturesHaveTheirSizesAndKeyColours_data();
    void picturesHaveTheirSizesAndKeyColours();
    void windowIconIsThirtyTwoPixelsInFewColours();
    void menuIconsAreDrawnForEachSize_data();
    void menuIconsAreDrawnForEachSize();
};

void tst_Pictures::committedPicturesAreWhatTheProgramDraws()
{
    QTemporaryDir dir;
    QCOMPARE(QProcess::execute(MERNOT_DRAW_PICTURES, {dir.path()}), 0);
    const QStringList drawn = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(drawn, QDir(MERNOT_PICTURES_DIR).entryList(QDir::Files, QDir::Name));
    for (const QString& file : drawn) {
        if (file.endsWith(".bmp")) {
            QVERIFY2(bytesOf(dir.filePath(file)) == bytesOf(committed(file)), qPrintable(file));
        } else { // the PNG bytes also depend on zlib's version; the pixels must not
            QCOMPARE(QImage(dir.filePath(file)), QImage(committed(file)));
        }
    }
}

void tst_Pictures::picturesHaveTheirSizesAndKeyColours_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("bottomLeft"); // invalid: any colour

    const QColor barGrey(84, 86, 86);
    QTest::newRow("background") << "background" << QSize(121, 104) << QColor();
    QTest::newRow("title") << "title" << QSize(121, 12) << QColor();
    QTest::newRow("bottombar") << "bottombar" << QSize(121, 28) << QColor();
    for (const char* button :
         {"play_unlit", "play_lit", "stop_unlit", "stop_lit", "minus_unlit", "minus_lit"})
        QTest::newRow(button) << button << QSize(20, 21) << barGrey;
    QTest::newRow("name") << "name" << QSize(45, 14) << QColor(76, 77, 78);
    QTest::newRow("reset") << "reset" << QSize(13, 12) << QColor();
    QTest::newRow("up") << "up" << QSize(13, 12) << QColor();
    QTest::newRow("credit") << "credit" << QSize(493, 19) << QColor();
}

void tst_Pictures::picturesHaveTheirSizesAndKeyColours()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QColor, bottomLeft);
    for (const int scale : {1, 2, 3}) {
        const QString file = name + (scale == 1 ? QString() : QString("@%1x").arg(scale)) + ".bmp";
        const QByteArray bytes = bytesOf(committed(file));
        QVERIFY(bytes.startsWith("BM"));
        QCOMPARE(int(bytes[28]), 24); // 24 bits a pixel
        QCOMPARE(int(bytes[30]), 0);  // uncompressed
        const QImage image(committed(file));
        QCOMPARE(image.size(), size * scale);
        if (bottomLeft.isValid())
            QCOMPARE(image.pixelColor(0, image.height() - 1), bottomLeft);
    }
}

void tst_Pictures::windowIconIsThirtyTwoPixelsInFewColours()
{
    const QImage icon(committed("icon.png"));
    QCOMPARE(icon.size(), QSize(32, 32));
    QCOMPARE(icon.format(), QImage::Format_Indexed8);
    QVERIFY(icon.colorCount() <= 256);
}

void tst_Pictures::menuIconsAreDrawnForEachSize_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {16, 22, 24, 48, 64, 128, 256})
        QTest::addRow("%d px", size) << size;
}

// Each size is blue letters on black, drawn for that size: its straight strokes fill whole
// pixels, so most of the letters' pixels are fully inked. A copy scaled from another size would
// blur them (smooth scaling) or be made of equal blocks (pixel enlargement); the latter is ruled
// out by finding a size's pixels unlike the drawing of half its size enlarged (at 32 pixels
// that is the window icon).
void tst_Pictures::menuIconsAreDrawnForEachSize()
{
    QFETCH(int, size);
    const QImage icon = QImage(committed(QString("menu_icon_%1.png").arg(size)))
                            .convertToFormat(QImage::Format_RGB32);
    QCOMPARE(icon.size(), QSize(size, size));

    QCOMPARE(icon.pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(icon.pixel(size - 1, size - 1), qRgb(0, 0, 0));
    int inked = 0;
    int blended = 0; // between black and the letters' blue
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb pixel = icon.pixel(x, y);
            if (pixel == qRgb(0, 0, 0))
                continue;
            QVERIFY2(qBlue(pixel) > qRed(pixel) && qBlue(pixel) > qGreen(pixel),
                     qPrintable(QString("(%1, %2) is not blue").arg(x).arg(y)));
            ++(qBlue(pixel) >= 200 ? inked : blended);
        }
    }
    QVERIFY(inked > size * size / 50); // the name takes a good part of the icon
    QVERIFY2(blended * 10 < inked, qPrintable(QString("%1 blurred pixels").arg(blended)));

    const QImage half(
        committed(size == 64 ? QString("icon.png") : QString("menu_icon_%1.png").arg(size / 2)));
    if (!half.isNull()) {
        QVERIFY(half.convertToFormat(QImage::Format_RGB32)
                    .scaled(icon.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation) != icon);
    }
}

QTEST_GUILESS_MAIN(tst_Pictures)
#include "tst_pictures.moc"
