/*
 * Checks store::LoadNotes by writing real files, loading them and comparing the lines it hands
 * over, or the text that errorOf gives for a failure. Qt Test runs init and cleanup around each
 * data row, so a row starts with folders of its own. LoadNotes ends its lines with LF alone, while
 * loadSheet returns them with CRLF, so the expected values differ in form from test to test. The
 * last test ties the stamp that a load reports to the one that a save returns.
 */
#include "store/load_notes.h"
#include "store/notes_file.h"
#include "store/save_notes.h"
#include "tests/support/store/notes_calls.h"
#include "tests/support/store/test_files.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

// The load: the file's bytes into the sheet's lines, its limits, its failures and what it
// tells of the file it read.
class tst_LoadNotes : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loadsLines_data();
    void loadsLines();
    void loadsVeryLongLine();
    void loadFailures_data();
    void loadFailures();
    void stopsAtLoadLimit_data();
    void stopsAtLoadLimit();
    void loadsLongLinesWhole_data();
    void loadsLongLinesWhole();
    void stampFollowsFile();

private:
    std::unique_ptr<NotesFolders> folders_;
    // Usable only between init and cleanup: outside them folders_ is null.
    QString notesPath() const { return folders_->notesPath(); }
};

void tst_LoadNotes::init()
{
    // A new object for each row also lets loadFailures create its folder every time, as mkdir
    // fails on a name that exists.
    folders_ = std::make_unique<NotesFolders>();
    QVERIFY(folders_->isValid());
}

void tst_LoadNotes::cleanup()
{
    // A save that wrote in place keeps nothing in the state folder once it is done.
    QCOMPARE(filesIn(folders_->state.filePath("mernot")), QStringList());
    folders_.reset();
}

void tst_LoadNotes::loadsLines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("sheet");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("empty last line") << QByteArray("a\r\n\r\n") << QByteArray("a\r\n\r\n");
    // The last line gains the break it lacked, and LF comes back as CRLF.
    QTest::newRow("lf, no final break") << QByteArray("a\nb") << QByteArray("a\r\nb\r\n");
    // A CR that no LF follows is dropped without ending the line, so the text on both sides of it
    // joins up as xy.
    QTest::newRow("lone cr") << QByteArray("x\ry\r\n") << QByteArray("xy\r\n");
    // Byte 26 ends the text: the b line after it is not loaded. The literal is in two parts
    // because \x takes in every hex digit that follows, and b is one.
    QTest::newRow("ctrl-z") << QByteArray("a\r\n\x1a"
                                          "b\r\n")
                            << QByteArray("a\r\n");
    QTest::newRow("cyrillic cp1251")
        << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2\r\n") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2\r\n");
}

void tst_LoadNotes::loadsLines()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, sheet);
    QVERIFY(writeBytes(notesPath(), file));
    QCOMPARE(loadSheet(notesPath()), sheet);
}

void tst_LoadNotes::loadsVeryLongLine()
{
    // A line of a megabyte, across the end of the first read of 256 KiB, so that it is joined
    // from several reads.
    const QByteArray first = QByteArray("f\r\n").repeated(85'000);
    // The 85,000 short lines take 255,000 bytes, so this line begins 7,144 bytes before the
    // 262,144 of the first read. It ends at 1,255,000, beyond three more multiples of 256 KiB.
    const QByteArray line(1'000'000, 'w');
    QVERIFY(writeBytes(notesPath(), first + line + "\r\nlast"));
    QCOMPARE(loadSheet(notesPath()), first + line + "\r\nlast\r\n");
}

void tst_LoadNotes::loadFailures_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing file") << "Mernot.dat"
                                  << "File not found";
    QTest::newRow("missing folder") << "gone/Mernot.dat"
                                    << "File not found";
    QTest::newRow("folder named like the file") << "folder"
                                                << "File access denied";
    // Here plain is an ordinary file, so the path breaks at a folder part and not at its last
    // name. The text is the one that tst_NotesError expects for ENOTDIR, not the "File not found"
    // of a missing folder.
    QTest::newRow("file used as a folder") << "plain/Mernot.dat"
                                           << "Invalid filename";
}

void tst_LoadNotes::loadFailures()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, message);
    QVERIFY(QDir(folders_->notes.path()).mkdir("folder"));
    QVERIFY(writeBytes(folders_->notes.filePath("plain"), "x"));
    std::string lines;
    const auto load = [&] {
        store::LoadNotes(folders_->notes.filePath(relativePath).toStdString(), lines);
    };
    QCOMPARE(errorOf(load), message);
    // The string was empty before the call, and a load that could read nothing must add nothing to
    // it.
    QCOMPARE(lines, std::string());
}

void tst_LoadNotes::stopsAtLoadLimit_data()
{
    QTest::addColumn<QByteArray>("line"); // repeated until the file passes a limit
    QTest::addColumn<qint64>("lines");    // how many of them the file holds
    QTest::addColumn<qint64>("kept");     // whole lines the load hands over
    QTest::addColumn<QString>("message"); // empty: no error

    const qint64 maxLines = qint64(store::MaxLoadedLines);
    const QString tooLarge =
        "Only the first %1 lines of Mernot.dat were read: the file is too large for Mernot";
    QTest::newRow("as many lines as allowed")
        << QByteArray("a\r\n") << maxLines << maxLines << QString();
    QTest::newRow("one line too many")
        << QByteArray("a\r\n") << maxLines + 1 << maxLines << tooLarge.arg(maxLines);
    // One byte a line and three times the allowed count: lines are what is counted here, and empty
    // ones count too.
    QTest::newRow("bare LF lines")
        << QByteArray("\n") << 3 * maxLines << maxLines << tooLarge.arg(maxLines);
    // 1000 bytes a line: the byte limit comes first, and cuts a line, which is left out.
    const qint64 lineBytes = 1000;
    // The division rounds down to the whole lines that fit. The ten extra lines in the row below
    // take the file past the limit but add nothing to what is kept.
    const qint64 byteLimitLines = qint64(store::MaxLoadedBytes) / lineBytes;
    QTest::newRow("too many bytes")
        << QByteArray(lineBytes - 2, 'b') + "\r\n"
        << byteLimitLines + 10 << byteLimitLines << tooLarge.arg(byteLimitLines);
    // The file is twice the byte limit with no break in it, so not even one whole line fits.
    // Nothing is kept, and the message differs from that of the other cuts.
    QTest::newRow("one line too long")
        << QByteArray(qsizetype(store::MaxLoadedBytes), 'c') << qint64(2) << qint64(0)
        << "Nothing of Mernot.dat was read: its first line is too long for Mernot";
}

void tst_LoadNotes::stopsAtLoadLimit()
{
    QFETCH(QByteArray, line);
    QFETCH(qint64, lines);
    QFETCH(qint64, kept);
    QFETCH(QString, message);
    QFile file(notesPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (qint64 i = 0; i < lines; ++i)
        QCOMPARE(file.write(line), line.size());
    file.close();
    // NoteFileName is relative, so the working folder must be the one that holds the file before
    // the load starts.
    QVERIFY(QDir::setCurrent(folders_->notes.path()));
    std::string loaded;
    const QString error = errorOf([&] { store::LoadNotes(store::NoteFileName, loaded); });
    // A load cut by a limit reports an error and still fills the string, so the checks below apply
    // with an error as well as without one.
    QCOMPARE(error, message.isEmpty() ? "<no error>" : message);
    // Whole lines only, each as the file holds it.
    const QByteArray expected = QByteArray(line).chopped(line.endsWith("\r\n") ? 2 : 1) + '\n';
    // For "a\r\n" the expected line is "a\n", 2 bytes, and the load must hold twice maxLines
    // bytes. In the row that keeps 0 lines both sides are empty.
    QCOMPARE(qint64(loaded.size()), kept * expected.size());
    QCOMPARE(QByteArray::fromStdString(loaded), expected.repeated(kept));
}

void tst_LoadNotes::loadsLongLinesWhole_data()
{
    QTest::addColumn<QByteArray>("notes");

    // Words, as a pasted paragraph; a run with nowhere to break, as a key or a hash.
    QByteArray words;
    for (int i = 0; words.size() < 60'000; ++i)
        words += "word" + QByteArray::number(i) + ' ';
    // 1,250 repeats of 16 bytes. The last row joins 20 of these after 400,000 bytes of short
    // lines, so its long line runs from 400,000 to 800,000 and crosses 524,288 and 786,432, both
    // multiples of 256 KiB.
    const QByteArray hash = QByteArray("0123456789abcdef").repeated(20'000 / 16);
    QTest::newRow("60 KB of words, then more lines")
        << "first\r\n" + words + "\r\nafter\r\nlast\r\n";
    QTest::newRow("20 KB without a break, then more lines") << hash + "\r\nafter\r\n";
    QTest::newRow("long line last, no line break") << "a\r\nb\r\n" + hash;
    // A lone CR is dropped, wherever it is.
    QTest::newRow("long line with a lone CR") << hash.left(10) + "\r" + hash.mid(10) + "\r\n";
    // The line runs across the chunks that the load reads.
    QTest::newRow("across chunks")
        << QByteArray("a\n").repeated(200'000) + hash.repeated(20) + "\nend\n";
}

void tst_LoadNotes::loadsLongLinesWhole()
{
    QFETCH(QByteArray, notes);
    QVERIFY(writeBytes(notesPath(), notes));
    QVERIFY(QDir::setCurrent(folders_->notes.path()));
    std::string loaded;
    const QString error = errorOf([&] { store::LoadNotes(store::NoteFileName, loaded); });
    QCOMPARE(error, "<no error>");
    // Builds the expected text from the file's own bytes: breaks become LF, lone CRs go, and a
    // last line without a break is given one below.
    QByteArray lines = notes.replace("\r\n", "\n").replace("\r", "");
    if (!lines.endsWith('\n'))
        lines += '\n';
    QCOMPARE(QByteArray::fromStdString(loaded), lines);
}

void tst_LoadNotes::stampFollowsFile()
{
    std::string lines;
    store::LoadReport missing;
    QVERIFY(!errorOf([&] {
                 store::LoadNotes(notesPath().toStdString(), lines, &missing);
             }).contains("<no error>"));
    // A load that finds no file leaves the report with the default stamp, which is how a missing
    // file differs from one that was read.
    QCOMPARE(missing.stamp, store::FileStamp());
    QVERIFY(writeBytes(notesPath(), "old\r\n"));
    store::LoadReport loaded;
    store::LoadNotes(notesPath().toStdString(), lines, &loaded);
    QVERIFY(loaded.stamp != store::FileStamp());
    const store::SaveResult saved = store::SaveNotes(notesPath().toStdString(), "new\r\n");
    QVERIFY(saved.saved != store::FileStamp());
    // Both texts are 5 bytes long, so the size alone could not tell the two files apart.
    QVERIFY(saved.saved != loaded.stamp);
    store::LoadReport reloaded;
    store::LoadNotes(notesPath().toStdString(), lines, &reloaded);
    // The stamp returned by the save must describe the file as it then lies on disk, or a later
    // comparison would take the program's own save for a change.
    QCOMPARE(reloaded.stamp, saved.saved);
}

QTEST_GUILESS_MAIN(tst_LoadNotes)
#include "tst_load_notes.moc"
