#include "store/notes_error.h"
#include "store/notes_file.h"
#include "tests/notes_file_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// What keeps a save from destroying text the window has not shown: the load's limits, the
// file's stamp and the backup of a file that changed or was loaded only in part.
class tst_NotesFileGuards : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stopsAtLoadLimit_data();
    void stopsAtLoadLimit();
    void stopsBeforeLongLine_data();
    void stopsBeforeLongLine();
    void stampFollowsFile();
    void keepsBackupOfUnseenText_data();
    void keepsBackupOfUnseenText();
    void refusesSaveWhenBackupFails();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString notesPath() const { return dir_->filePath("Mernot.dat"); }
};

void tst_NotesFileGuards::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void tst_NotesFileGuards::cleanup()
{
    QDir::setCurrent(QDir::tempPath());
    dir_.reset();
}

void tst_NotesFileGuards::stopsAtLoadLimit_data()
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
    QTest::newRow("bare LF lines")
        << QByteArray("\n") << 3 * maxLines << maxLines << tooLarge.arg(maxLines);
    // 1000 bytes a line: the byte limit comes first, and cuts a line, which is left out.
    const qint64 lineBytes = 1000;
    const qint64 byteLimitLines = qint64(store::MaxLoadedBytes) / lineBytes;
    QTest::newRow("too many bytes")
        << QByteArray(lineBytes - 2, 'b') + "\r\n"
        << byteLimitLines + 10 << byteLimitLines << tooLarge.arg(byteLimitLines);
    QTest::newRow("one line too long")
        << QByteArray(qsizetype(store::MaxLoadedBytes), 'c') << qint64(2) << qint64(0)
        << "Nothing of Mernot.dat was read: its first line is too long for Mernot";
}

void tst_NotesFileGuards::stopsAtLoadLimit()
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
    QVERIFY(QDir::setCurrent(dir_->path()));
    std::string loaded;
    const QString error = errorOf([&] { store::LoadNotes(store::NoteFileName, loaded); });
    QCOMPARE(error, message.isEmpty() ? "<no error>" : message);
    // Whole lines only, each as the file holds it.
    const QByteArray expected = QByteArray(line).chopped(line.endsWith("\r\n") ? 2 : 1) + '\n';
    QCOMPARE(qint64(loaded.size()), kept * expected.size());
    QCOMPARE(QByteArray::fromStdString(loaded), expected.repeated(kept));
}

void tst_NotesFileGuards::stopsBeforeLongLine_data()
{
    QTest::addColumn<QByteArray>("notes");
    QTest::addColumn<qint64>("kept");     // whole lines the load hands over
    QTest::addColumn<QString>("message"); // empty: no error

    const qsizetype longest = qsizetype(store::MaxLoadedLineBytes);
    const QByteArray fits(longest, 'w');
    const QByteArray tooLong(longest + 1, 'w');
    QTest::newRow("longest lines") << fits + "\r\n" + fits + "\n" + fits << qint64(3) << QString();
    // A lone CR is dropped, so it makes no line longer.
    QTest::newRow("longest line with a lone CR") << fits.left(10) + "\r" + fits.mid(10) + "\r\n"
                                                 << qint64(1) << QString();
    QTest::newRow("first line too long")
        << tooLong + "\r\nshort\r\n"
        << qint64(0) << "Nothing of Mernot.dat was read: its first line is too long for Mernot";
    QTest::newRow("second line too long")
        << "short\r\n" + tooLong + "\r\n"
        << qint64(1)
        << "Only the first line of Mernot.dat was read: its second line is too long for Mernot";
    QTest::newRow("last line too long, no line break")
        << "a\r\nb\r\n" + tooLong << qint64(2)
        << "Only the first 2 lines of Mernot.dat were read: line 3 is too long for Mernot";
    // The line ends past the first chunk that the load reads.
    QTest::newRow("too long across chunks")
        << QByteArray("a\n").repeated(200'000) + tooLong << qint64(200'000)
        << "Only the first 200000 lines of Mernot.dat were read: line 200001 is too long for "
           "Mernot";
}

void tst_NotesFileGuards::stopsBeforeLongLine()
{
    QFETCH(QByteArray, notes);
    QFETCH(qint64, kept);
    QFETCH(QString, message);
    writeBytes(notesPath(), notes);
    QVERIFY(QDir::setCurrent(dir_->path()));
    std::string loaded;
    const QString error = errorOf([&] { store::LoadNotes(store::NoteFileName, loaded); });
    QCOMPARE(error, message.isEmpty() ? "<no error>" : message);
    QCOMPARE(qint64(std::count(loaded.begin(), loaded.end(), '\n')), kept);
    // The lines kept are the file's first lines, whole.
    QByteArray lines = notes.replace("\r\n", "\n").replace("\r", "");
    if (!lines.endsWith('\n'))
        lines += '\n';
    QVERIFY(lines.startsWith(QByteArray::fromStdString(loaded)));
}

void tst_NotesFileGuards::stampFollowsFile()
{
    std::string lines;
    store::FileStamp missing;
    QVERIFY(!errorOf([&] {
                 store::LoadNotes(notesPath().toStdString(), lines, &missing);
             }).contains("<no error>"));
    QCOMPARE(missing, store::FileStamp());
    writeBytes(notesPath(), "old\r\n");
    store::FileStamp loaded;
    store::LoadNotes(notesPath().toStdString(), lines, &loaded);
    QVERIFY(loaded.exists());
    const store::SaveResult saved = store::SaveNotes(notesPath().toStdString(), "new\r\n");
    QVERIFY(saved.saved.exists());
    QVERIFY(saved.saved != loaded);
    store::FileStamp reloaded;
    store::LoadNotes(notesPath().toStdString(), lines, &reloaded);
    QCOMPARE(reloaded, saved.saved);
}

void tst_NotesFileGuards::keepsBackupOfUnseenText_data()
{
    QTest::addColumn<bool>("partlyLoaded");
    QTest::addColumn<bool>("changedOnDisk");
    QTest::addColumn<bool>("expectBackup");

    QTest::newRow("ordinary save") << false << false << false;
    QTest::newRow("partly loaded") << true << false << true;
    QTest::newRow("changed on disk") << false << true << true;
}

void tst_NotesFileGuards::keepsBackupOfUnseenText()
{
    QFETCH(bool, partlyLoaded);
    QFETCH(bool, changedOnDisk);
    QFETCH(bool, expectBackup);
    writeBytes(notesPath(), "seen\r\n");
    writeBytes(notesPath() + "~", "older backup\r\n");
    QVERIFY(::chmod(QFile::encodeName(notesPath()), 0640) == 0);
    std::string lines;
    store::FileStamp stamp;
    store::LoadNotes(notesPath().toStdString(), lines, &stamp);
    if (changedOnDisk) {
        QTest::qWait(20); // a later modification time, on any clock granularity
        writeBytes(notesPath(), "written by another program\r\n");
    }
    const QByteArray onDisk = readBytes(notesPath());
    const store::SaveResult result = store::SaveNotes(
        notesPath().toStdString(), "mine\r\n", {.expected = stamp, .partlyLoaded = partlyLoaded});
    QCOMPARE(readBytes(notesPath()), "mine\r\n");
    QCOMPARE(QString::fromStdString(result.backup), expectBackup ? notesPath() + "~" : QString());
    QCOMPARE(readBytes(notesPath() + "~"), expectBackup ? onDisk : "older backup\r\n");
    QCOMPARE(filesIn(dir_->path()), (QStringList{"Mernot.dat", "Mernot.dat~"}));
    if (expectBackup) {
        struct stat info;
        QVERIFY(::stat(QFile::encodeName(notesPath() + "~"), &info) == 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0640));
    }
}

void tst_NotesFileGuards::refusesSaveWhenBackupFails()
{
    writeBytes(notesPath(), "unseen\r\n");
    QVERIFY(QDir(dir_->path()).mkdir("Mernot.dat~")); // a folder where the backup would go
    const QString error = errorOf([&] {
        store::SaveNotes(notesPath().toStdString(), "mine\r\n",
                         {.expected = {}, .partlyLoaded = true});
    });
    QCOMPARE(error, "Cannot create file \"" + notesPath() + "~\". Is a directory");
    QCOMPARE(readBytes(notesPath()), "unseen\r\n");
    QCOMPARE(filesIn(dir_->path()), (QStringList{"Mernot.dat", "Mernot.dat~"}));
}

QTEST_GUILESS_MAIN(tst_NotesFileGuards)
#include "tst_notes_file_guards.moc"
