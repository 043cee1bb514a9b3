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
        if (file.endsWith(".png")) { // the PNG bytes also depend on zlib's version; the pixels
            const QImage image(dir.filePath(file)); // must not
            QVERIFY2(!image.isNull(), qPrintable(file));
            QCOMPARE(image, QImage(committed(file)));
        } else {
            QVERIFY2(bytesOf(dir.filePath(file)) == bytesOf(committed(file)), qPrintable(file));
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
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        QTest::addRow("%d px", size) << size;
}

// Each size is a light note sheet with a dark edge and the cyan play button, on a transparent
// background, drawn for that size. The sheet's straight edges fall on whole pixels, so in the
// icon's top left, where nothing but the sheet lies, only its rounded corner is partly
// transparent; a copy smoothly scaled from another size would fade its edges there too. A
// copy enlarged pixel for pixel from half the size is ruled out by comparing.
void tst_Pictures::menuIconsAreDrawnForEachSize()
{
    QFETCH(int, size);
    const QImage icon = QImage(committed(QString("menu_icon_%1.png").arg(size)))
                            .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(icon.size(), QSize(size, size));

    for (const QPoint corner : {QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1)})
        QCOMPARE(qAlpha(icon.pixel(corner)), 0);
    int paper = 0;
    int edge = 0;
    int cyan = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb pixel = icon.pixel(x, y);
            if (qAlpha(pixel) < 255)
                continue;
            paper += qGray(pixel) >= 200;
            edge += qGray(pixel) < 80;
            cyan += qGreen(pixel) > qRed(pixel) + 60 && qBlue(pixel) > qRed(pixel) + 60;
        }
    }
    QVERIFY2(paper > size * size / 6, qPrintable(QString("%1 paper pixels").arg(paper)));
    QVERIFY2(edge >= 2 * size, qPrintable(QString("%1 dark pixels").arg(edge)));
    QVERIFY2(cyan > size * size / 20, qPrintable(QString("%1 cyan pixels").arg(cyan)));

    const int corner = size * 3 / 8; // the button begins below and right of it
    int faded = 0;
    for (int y = 0; y < corner; ++y) {
        for (int x = 0; x < corner; ++x)
            faded += qAlpha(icon.pixel(x, y)) % 255 != 0;
    }
    QVERIFY2(faded <= size / 4, qPrintable(QString("%1 faded pixels").arg(faded)));

    const QImage half(committed(QString("menu_icon_%1.png").arg(size / 2)));
    if (!half.isNull()) {
        QVERIFY(half.convertToFormat(QImage::Format_ARGB32)
                    .scaled(icon.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation) != icon);
    }
}

QTEST_GUILESS_MAIN(tst_Pictures)
#include "tst_pictures.moc"
