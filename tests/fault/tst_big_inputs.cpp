#include "store/load_notes.h"
#include "store/save_notes.h"
#include "tests/fault/notes_driver.h"
#include "tests/fault/sheet_text.h"
#include "tests/fault/test_files.h"
#include "tests/notes_file_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace fault;

namespace {

constexpr size_t MB = 1000 * 1000;
// What a loader may need beyond the lines it returns: the program itself and a read buffer;
// well below the sizes of the files, so a loader that copies the text, or grows it step by
// step and so holds it twice while it moves, fails.
constexpr long BaselineKiB = 8 * 1024;

// A notes file of about bytes bytes: one long line, or a sheet of many lines.
std::string makeFile(bool oneLine, size_t bytes, bool finalBreak)
{
    if (!oneLine)
        return makeSheet('b', bytes);
    return makeLine(bytes, 0) + (finalBreak ? "\r\n" : "");
}

} // namespace

// Very large files and lines load and save whole up to the load's limits, and loading one
// takes memory for its lines once; beyond the limits, and from an endless device, the load
// stops with the lines read so far.
class tst_BigInputs : public QObject {
    Q_OBJECT

private slots:
    void loadsAndSavesWhole_data();
    void loadsAndSavesWhole();
    void stopsAtLimit_data();
    void stopsAtLimit();

private:
    // Loads the file in a program of its own, which keeps nothing but the lines, and checks
    // what it counted and the peak of its memory.
    void checkLoadInOwnProcess(const QString& path, const std::string& sheet);
};

void tst_BigInputs::loadsAndSavesWhole_data()
{
    QTest::addColumn<bool>("oneLine");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("finalBreak"); // a sheet of many lines always has one

    // Just under the load's limit.
    QTest::newRow("19 MB of lines") << false << qint64(19 * MB) << true;
    QTest::newRow("one 10 MB line") << true << qint64(10 * MB) << true;
    QTest::newRow("one 10 MB line, no final break") << true << qint64(10 * MB) << false;
}

void tst_BigInputs::checkLoadInOwnProcess(const QString& path, const std::string& sheet)
{
    NotesDriver load({"load", path});
    QVERIFY2(load.finish(), qPrintable(load.errorOutput()));
    const QList<QByteArray> figures = load.output().trimmed().split(' ');
    QCOMPARE(figures.size(), 3);
    const auto lines = size_t(std::count(sheet.begin(), sheet.end(), '\n'));
    QCOMPARE(figures[0].toULongLong(), qulonglong(lines));
    QCOMPARE(figures[1].toULongLong(), qulonglong(sheet.size()));
    const long peakKiB = figures[2].toLong();
    qInfo("loading took %ld KiB at its peak", peakKiB);
    QVERIFY(peakKiB > 0);
    QVERIFY(peakKiB < BaselineKiB + long((sheet.size() - lines) / 1024)); // CR LF loads as LF
}

void tst_BigInputs::loadsAndSavesWhole()
{
    QFETCH(bool, oneLine);
    QFETCH(qint64, bytes);
    QFETCH(bool, finalBreak);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString notes = dir.filePath("Mernot.dat");
    std::string sheet = makeFile(oneLine, size_t(bytes), finalBreak);
    QVERIFY(writeFile(notes, sheet));
    if (!finalBreak)
        sheet.append("\r\n");
    checkLoadInOwnProcess(notes, sheet);
    if (QTest::currentTestFailed())
        return;

    const std::string loaded = loadSheet(notes).toStdString();
    QVERIFY2(loaded == sheet, qPrintable(describeDifference(loaded, sheet)));
    store::SaveNotes(notes.toStdString(), loaded);
    const std::string saved = readFile(notes);
    QVERIFY2(saved == sheet, qPrintable(describeDifference(saved, sheet)));
}

void tst_BigInputs::stopsAtLimit_data()
{
    QTest::addColumn<QString>("device"); // the file is a link to it when set
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qint64>("lines");
    QTest::addColumn<qint64>("kept");

    const auto maxLines = qint64(store::MaxLoadedLines);
    QTest::newRow("/dev/zero") << "/dev/zero" << QByteArray() << qint64(0) << qint64(0);
    QTest::newRow("many short lines") << "" << QByteArray("a\r\n") << 3 * maxLines << maxLines;
    QTest::newRow("many bytes") << "" << QByteArray(998, 'b') + "\r\n"
                                << 2 * maxLines / 10 << qint64(store::MaxLoadedBytes / 1000);
}

void tst_BigInputs::stopsAtLimit()
{
    QFETCH(QString, device);
    QFETCH(QByteArray, line);
    QFETCH(qint64, lines);
    QFETCH(qint64, kept);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString notes = dir.filePath("Mernot.dat");
    if (!device.isEmpty()) {
        QVERIFY(QFile::link(device, notes));
    } else {
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (qint64 i = 0; i < lines; ++i)
            QCOMPARE(file.write(line), line.size());
    }
    NotesDriver load({"load", notes});
    QCOMPARE(load.exitCode(), 1);
    QVERIFY(load.errorOutput().contains("Mernot.dat"));
    const QList<QByteArray> figures = load.output().trimmed().split(' ');
    QCOMPARE(figures.size(), 3);
    QCOMPARE(figures[0].toLongLong(), kept);
    const long peakKiB = figures[2].toLong();
    qInfo("stopping took %ld KiB at its peak", peakKiB);
    // The lines read up to the limit are the most the loader holds; of a device, whose
    // size is not known beforehand, twice while the text grows.
    QVERIFY(peakKiB > 0);
    QVERIFY(peakKiB < BaselineKiB + long(2 * store::MaxLoadedBytes / 1024));
}

QTEST_GUILESS_MAIN(tst_BigInputs)
#include "tst_big_inputs.moc"
