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
    for (const int scale : {1, 2}) {
        const QString file = name + (scale == 2 ? "@2x.bmp" : ".bmp");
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

QTEST_GUILESS_MAIN(tst_Pictures)
#include "tst_pictures.moc"
