#include "store/load_notes.h"
#include "store/save_notes.h"
#include "tests/fault/notes_driver.h"
#include "tests/fault/sheet_text.h"
#include "tests/fault/test_files.h"
#include "tests/support/app/note_pad_fixture.h"
#include "tests/support/store/notes_calls.h"
#include "tests/support/store/test_files.h"
#include "window/tmemo.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace fault;
using namespace Qt::StringLiterals;

namespace {

constexpr size_t MB = 1000 * 1000;
// What a loader may need beyond the lines it returns: the program itself and a read buffer;
// well below the sizes of the files, so a loader that copies the text, or grows it step by
// step and so holds it twice while it moves, fails.
constexpr long BaselineKiB = 8 * 1024;

// A notes file of about bytes bytes: a sheet of many lines, or of lines lineLength bytes long.
std::string makeFile(size_t lineLength, size_t bytes, bool finalBreak)
{
    if (lineLength == 0)
        return makeSheet('b', bytes);
    std::string file;
    for (size_t line = 0; file.size() + lineLength + 2 <= bytes; ++line)
        file += makeLine(lineLength, line) + "\r\n";
    if (!finalBreak)
        file.resize(file.size() - 2);
    return file;
}

// How long the window may take for what takes it a tenth of a second at most: only a freeze
// takes longer. The benchmarks measure the time.
constexpr qint64 FreezeMs = 10'000;

// One line of length characters, where the sheet finds no break point, or of words.
QString lineOf(const QString& kind, qsizetype length)
{
    QString line;
    for (qsizetype i = 0; line.size() < length; ++i) {
        if (kind == "hex")
            line += QChar(u"0123456789abcdef"[(i * 7 + i / 16) % 16]);
        else if (kind == "wide letters")
            line += u'W';
        else
            line += u"lorem ipsum dolor "_s;
    }
    return line.left(length);
}

} // namespace

// Very large files and lines load and save whole up to the load's limits, and loading one
// takes memory for its lines once; beyond the limits, and from an endless device, the load
// stops with the lines read so far. A line of 100 KB, whether or not the sheet finds where to
// break it, never freezes the window.
class tst_BigInputs : public QObject {
    Q_OBJECT

private slots:
    void loadsAndSavesWhole_data();
    void loadsAndSavesWhole();
    void stopsAtLimit_data();
    void stopsAtLimit();
    void longLineNeverFreezes_data();
    void longLineNeverFreezes();

private:
    // Loads the file in a program of its own, which keeps nothing but the lines, and checks
    // what it counted and the peak of its memory.
    void checkLoadInOwnProcess(const QString& path, const std::string& sheet);
};

void tst_BigInputs::loadsAndSavesWhole_data()
{
    QTest::addColumn<qint64>("lineLength"); // 0: lines of many lengths
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("finalBreak"); // a sheet of many lines always has one

    // Just under the load's limit; a line has no limit of its own.
    QTest::newRow("19 MB of lines") << qint64(0) << qint64(19 * MB) << true;
    QTest::newRow("19 MB of lines of 1 MB") << qint64(MB) << qint64(19 * MB) << true;
    QTest::newRow("19 MB of lines of 1 MB, no final break")
        << qint64(MB) << qint64(19 * MB) << false;
    QTest::newRow("one line of 19 MB") << qint64(19 * MB) << qint64(19 * MB + 2) << true;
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
    QFETCH(qint64, lineLength);
    QFETCH(qint64, bytes);
    QFETCH(bool, finalBreak);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString notes = dir.filePath("Mernot.dat");
    std::string sheet = makeFile(size_t(lineLength), size_t(bytes), finalBreak);
    QVERIFY(writeBytes(notes, sheet));
    if (!finalBreak)
        sheet.append("\r\n");
    checkLoadInOwnProcess(notes, sheet);
    if (QTest::currentTestFailed())
        return;

    const std::string loaded = loadSheet(notes).toStdString();
    QVERIFY2(loaded == sheet, qPrintable(describeDifference(loaded, sheet)));
    store::SaveNotes(notes.toStdString(), loaded);
    const std::string saved = readString(notes);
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

void tst_BigInputs::longLineNeverFreezes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("no break point") << "hex";
    QTest::newRow("no break point, the widest letters") << "wide letters";
    QTest::newRow("words") << "words";
}

// Loaded, typed into at both ends and pasted, the line shows long before a freeze would.
void tst_BigInputs::longLineNeverFreezes()
{
    QFETCH(QString, kind);
    const QString line = lineOf(kind, 100'000);
    QElapsedTimer clock;
    clock.start();
    NotePadFixture pad(line.toLatin1() + "\r\n");
    TMemo* sheet = pad.controls().memo1;
    QVERIFY(sheet->isVisible());
    QVERIFY2(clock.elapsed() < FreezeMs, qPrintable(QString::number(clock.elapsed())));

    clock.restart();
    QTest::keyClick(sheet, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(sheet, Qt::Key_X);
    QTest::keyClick(sheet, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(sheet, Qt::Key_Backspace); // the line break: the line's end is the end
    QTest::keyClick(sheet, Qt::Key_Backspace);
    sheet->repaint();
    QVERIFY2(clock.elapsed() < FreezeMs, qPrintable(QString::number(clock.elapsed())));
    const QString typed = u'x' + line.left(line.size() - 1);
    QCOMPARE(QString::fromLatin1(sheet->bytes()), typed);

    clock.restart();
    QGuiApplication::clipboard()->setText(u'\n' + line);
    sheet->paste();
    sheet->repaint();
    QVERIFY2(clock.elapsed() < FreezeMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(QString::fromLatin1(sheet->bytes()), typed + "\r\n" + line);
}

MERNOT_NOTE_PAD_TEST_MAIN(tst_BigInputs)
#include "tst_big_inputs.moc"
