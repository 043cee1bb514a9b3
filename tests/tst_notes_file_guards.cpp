#include "store/keep_copy.h"
#include "store/notes_error.h"
#include "store/notes_file.h"
#include "store/state_folder.h"
#include "tests/notes_file_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <utime.h>

// What keeps a save from destroying text the window has not shown: the load's limits, the
// file's stamp, and the copy kept of a file that changed, was loaded only in part or is
// emptied.
class tst_NotesFileGuards : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stopsAtLoadLimit_data();
    void stopsAtLoadLimit();
    void loadsLongLinesWhole_data();
    void loadsLongLinesWhole();
    void stampFollowsFile();
    void keepsCopyOfUnseenText_data();
    void keepsCopyOfUnseenText();
    void metadataChangeKeepsNoCopy();
    void numbersCopiesAfterHighest();
    void cutLoadNamesCopyTheSaveKeeps();
    void keepsNewestCopiesBeside();
    void stateNamesAreOneToOne_data();
    void stateNamesAreOneToOne();
    void copyBeforeRenameIsHardLink();
    void copyBeforeWriteInPlaceIsWholeFile();
    void copyGoesToStateFolderWhenNotBeside();
    void refusesSaveWhenNoPlaceTakesCopy();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QTemporaryDir> state_;
    QString notesPath() const { return dir_->filePath("Mernot.dat"); }
    QString copyPath(int number) const
    {
        return notesPath() + ".~" + QString::number(number) + "~";
    }
};

void tst_NotesFileGuards::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    state_ = std::make_unique<QTemporaryDir>();
    QVERIFY(state_->isValid());
    qputenv("XDG_STATE_HOME", QFile::encodeName(state_->path()));
}

void tst_NotesFileGuards::cleanup()
{
    QDir::setCurrent(QDir::tempPath());
    dir_.reset();
    state_.reset();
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

void tst_NotesFileGuards::loadsLongLinesWhole_data()
{
    QTest::addColumn<QByteArray>("notes");

    // Words, as a pasted paragraph; a run with nowhere to break, as a key or a hash.
    QByteArray words;
    for (int i = 0; words.size() < 60'000; ++i)
        words += "word" + QByteArray::number(i) + ' ';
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

void tst_NotesFileGuards::loadsLongLinesWhole()
{
    QFETCH(QByteArray, notes);
    writeBytes(notesPath(), notes);
    QVERIFY(QDir::setCurrent(dir_->path()));
    std::string loaded;
    const QString error = errorOf([&] { store::LoadNotes(store::NoteFileName, loaded); });
    QCOMPARE(error, "<no error>");
    QByteArray lines = notes.replace("\r\n", "\n").replace("\r", "");
    if (!lines.endsWith('\n'))
        lines += '\n';
    QCOMPARE(QByteArray::fromStdString(loaded), lines);
}

void tst_NotesFileGuards::stampFollowsFile()
{
    std::string lines;
    store::LoadReport missing;
    QVERIFY(!errorOf([&] {
                 store::LoadNotes(notesPath().toStdString(), lines, &missing);
             }).contains("<no error>"));
    QCOMPARE(missing.stamp, store::FileStamp());
    writeBytes(notesPath(), "old\r\n");
    store::LoadReport loaded;
    store::LoadNotes(notesPath().toStdString(), lines, &loaded);
    QVERIFY(loaded.stamp != store::FileStamp());
    const store::SaveResult saved = store::SaveNotes(notesPath().toStdString(), "new\r\n");
    QVERIFY(saved.saved != store::FileStamp());
    QVERIFY(saved.saved != loaded.stamp);
    store::LoadReport reloaded;
    store::LoadNotes(notesPath().toStdString(), lines, &reloaded);
    QCOMPARE(reloaded.stamp, saved.saved);
}

void tst_NotesFileGuards::keepsCopyOfUnseenText_data()
{
    QTest::addColumn<std::optional<QByteArray>>("file");    // no file at the load when empty
    QTest::addColumn<std::optional<QByteArray>>("written"); // by another program, after it
    QTest::addColumn<QByteArray>("sheet");                  // what the save writes
    QTest::addColumn<QString>("notice"); // empty: no copy; %1 the notes, %2 the copy

    const std::optional<QByteArray> none;
    const QString unseen = "%1 held text this window did not show: kept it as %2";
    QTest::newRow("ordinary save")
        << std::optional<QByteArray>("seen\r\n") << none << QByteArray("mine\r\n") << QString();
    QTest::newRow("changed on disk")
        << std::optional<QByteArray>("seen\r\n") << std::optional<QByteArray>("theirs\r\n")
        << QByteArray("mine\r\n") << unseen;
    // Times and modes are no reason for a copy: only text the window did not show is.
    QTest::newRow("written again with the same text")
        << std::optional<QByteArray>("seen\r\n") << std::optional<QByteArray>("seen\r\n")
        << QByteArray("mine\r\n") << QString();
    QTest::newRow("the same lines, ended by LF alone")
        << std::optional<QByteArray>("seen\r\n") << std::optional<QByteArray>("seen\n")
        << QByteArray("mine\r\n") << QString();
    QTest::newRow("the same lines, one more")
        << std::optional<QByteArray>("seen\r\n") << std::optional<QByteArray>("seen\r\n\r\n")
        << QByteArray("mine\r\n") << unseen;
    QTest::newRow("created after the load")
        << none << std::optional<QByteArray>("theirs\r\n") << QByteArray("mine\r\n") << unseen;
    QTest::newRow("text after a byte 26") << std::optional<QByteArray>("dos\r\n\x1a"
                                                                       "after\r\n")
                                          << none << QByteArray("dos\r\n") << unseen;
    // Old programs filled a file's last block with them: nothing is lost.
    QTest::newRow("only bytes 26 after the end") << std::optional<QByteArray>("dos\r\n\x1a\x1a\x1a")
                                                 << none << QByteArray("dos\r\n") << QString();
    QTest::newRow("cut by the line limit")
        << std::optional<QByteArray>(QByteArray(qsizetype(store::MaxLoadedLines) + 1, '\n')) << none
        << QByteArray("mine\r\n") << unseen;
    QTest::newRow("saved empty") << std::optional<QByteArray>("seen\r\n") << none << QByteArray()
                                 << "the sheet is empty: kept what %1 held as %2";
    QTest::newRow("empty over empty")
        << std::optional<QByteArray>("") << none << QByteArray() << QString();
}

void tst_NotesFileGuards::keepsCopyOfUnseenText()
{
    QFETCH(std::optional<QByteArray>, file);
    QFETCH(std::optional<QByteArray>, written);
    QFETCH(QByteArray, sheet);
    QFETCH(QString, notice);
    if (file)
        writeBytes(notesPath(), *file);
    // The backup of earlier versions stays as it is.
    writeBytes(notesPath() + "~", "older backup\r\n");
    store::NotesFile notes(notesPath().toStdString());
    std::string lines;
    errorOf([&] { notes.load(lines); });
    if (written) {
        QTest::qWait(20); // a later modification time, on any clock granularity
        writeBytes(notesPath(), *written);
    }
    const QByteArray onDisk = readBytes(notesPath());
    const std::vector<std::string> notices =
        notes.save(std::string_view(sheet.constData(), size_t(sheet.size())), {});
    QCOMPARE(readBytes(notesPath()), sheet);
    QCOMPARE(readBytes(notesPath() + "~"), "older backup\r\n");
    QStringList expected{"Mernot.dat", "Mernot.dat~"};
    if (notice.isEmpty()) {
        QCOMPARE(notices.size(), size_t(0));
    } else {
        QCOMPARE(notices.size(), size_t(1));
        QCOMPARE(QString::fromStdString(notices.front()), notice.arg(notesPath(), copyPath(1)));
        QCOMPARE(readBytes(copyPath(1)), onDisk);
        expected.insert(1, "Mernot.dat.~1~");
    }
    QCOMPARE(filesIn(dir_->path()), expected);
    QCOMPARE(filesIn(state_->path()), QStringList());
}

// A backup tool that only sets the file's times or mode changes its ctime: neither a copy
// nor a word of text the window did not show.
void tst_NotesFileGuards::metadataChangeKeepsNoCopy()
{
    writeBytes(notesPath(), "seen\r\n");
    store::NotesFile notes(notesPath().toStdString());
    std::string lines;
    notes.load(lines);
    QTest::qWait(20); // a later change time, on any clock granularity
    const QByteArray path = QFile::encodeName(notesPath());
    QVERIFY(::chmod(path.constData(), 0600) == 0);
    QVERIFY(::utime(path.constData(), nullptr) == 0);
    QCOMPARE(notes.save("mine\r\n", {}).size(), size_t(0));
    QCOMPARE(readBytes(notesPath()), "mine\r\n");
    QCOMPARE(filesIn(dir_->path()), QStringList{"Mernot.dat"});
}

void tst_NotesFileGuards::numbersCopiesAfterHighest()
{
    for (const QString name : {"Mernot.dat.~1~", "Mernot.dat.~7~", "Mernot.dat.~x~",
                               "Mernot.dat.~07~", "Mernot.dat.~9~.txt", "other.~12~"})
        writeBytes(dir_->filePath(name), name.toUtf8());
    writeBytes(notesPath(), "seen\r\n");
    store::NotesFile notes(notesPath().toStdString());
    std::string lines;
    notes.load(lines);
    writeBytes(notesPath(), "theirs\r\n");
    notes.save("mine\r\n", {});
    QCOMPARE(readBytes(copyPath(8)), "theirs\r\n");
    // A copy is never replaced: the next one takes the next number.
    writeBytes(notesPath(), "theirs again\r\n");
    notes.save("mine again\r\n", {});
    QCOMPARE(readBytes(copyPath(8)), "theirs\r\n");
    QCOMPARE(readBytes(copyPath(9)), "theirs again\r\n");
    QCOMPARE(readBytes(copyPath(7)), "Mernot.dat.~7~");
}

// A load cut by its limits says, in its message, where the next save keeps the whole file.
void tst_NotesFileGuards::cutLoadNamesCopyTheSaveKeeps()
{
    writeBytes(copyPath(2), "an older copy\r\n");
    const QByteArray file = QByteArray("a\r\n").repeated(qsizetype(store::MaxLoadedLines) + 1);
    writeBytes(notesPath(), file);
    store::NotesFile notes(notesPath().toStdString());
    std::string lines;
    const QString message = errorOf([&] { notes.load(lines); });
    QVERIFY2(message.endsWith(". The next save first keeps the whole file as " + copyPath(3)),
             qPrintable(message));
    QCOMPARE(lines.size(), store::MaxLoadedLines * 2);
    notes.save("shown\r\n", {});
    QCOMPARE(readBytes(copyPath(3)), file);
    QCOMPARE(readBytes(notesPath()), "shown\r\n");
}

// A copy a day does not fill the notes' folder: the newest few stay beside the notes, the
// older ones go whole to the state folder, where nothing is removed.
void tst_NotesFileGuards::keepsNewestCopiesBeside()
{
    constexpr int Saves = 5;
    writeBytes(notesPath(), "seen\r\n");
    store::NotesFile notes(notesPath().toStdString());
    std::string lines;
    notes.load(lines);
    for (int save = 1; save <= Saves; ++save) {
        writeBytes(notesPath(), "theirs " + QByteArray::number(save) + "\r\n");
        notes.save("mine\r\n", {});
    }
    QStringList beside;
    for (int number = Saves - int(store::MaxCopiesBeside) + 1; number <= Saves; ++number)
        beside << QFileInfo(copyPath(number)).fileName();
    QCOMPARE(filesIn(dir_->path()), QStringList{"Mernot.dat"} + beside);
    for (int number = Saves - int(store::MaxCopiesBeside) + 1; number <= Saves; ++number)
        QCOMPARE(readBytes(copyPath(number)), "theirs " + QByteArray::number(number) + "\r\n");
    const QString kept = state_->filePath("mernot");
    const QStringList moved = filesIn(kept);
    QCOMPARE(moved.size(), Saves - int(store::MaxCopiesBeside));
    for (int number = 1; number <= Saves - int(store::MaxCopiesBeside); ++number) {
        const QStringList named = moved.filter("Mernot.dat.~" + QString::number(number) + "~.");
        QCOMPARE(named.size(), 1);
        QCOMPARE(readBytes(kept + "/" + named.front()),
                 "theirs " + QByteArray::number(number) + "\r\n");
    }
}

void tst_NotesFileGuards::stateNamesAreOneToOne_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("a '!' before or after a '/'") << "/q/a!/b/Mernot.dat"
                                                 << "/q/a/!b/Mernot.dat";
    QTest::newRow("'!!' and '/'") << "/q/a!!b/Mernot.dat"
                                  << "/q/a/b/Mernot.dat";
    QTest::newRow("a '%' that looks like an escape") << "/q/a%21b/Mernot.dat"
                                                     << "/q/a!b/Mernot.dat";
}

// Two notes files never share a name in the state folder, where one's record of a save cut
// short would be taken for the other's.
void tst_NotesFileGuards::stateNamesAreOneToOne()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    const auto nameOf = [](const QString& path) {
        return store::StateFolder::nameFor(path.toStdString(), ".saving");
    };
    QVERIFY(nameOf(first) != nameOf(second));
    QCOMPARE(nameOf("/home/ann/Mernot.dat"), std::string("!home!ann!Mernot.dat.saving"));
}

void tst_NotesFileGuards::copyBeforeRenameIsHardLink()
{
    writeBytes(notesPath(), "seen\r\n");
    QVERIFY(::chmod(QFile::encodeName(notesPath()), 0640) == 0);
    struct stat old;
    QVERIFY(::stat(QFile::encodeName(notesPath()), &old) == 0);
    const QByteArray loaded = loadSheet(notesPath());
    QCOMPARE(loaded, "seen\r\n");
    store::SaveNotes(notesPath().toStdString(), "", {});
    // No byte copied: the old file itself, under the copy's name.
    struct stat copy;
    QVERIFY(::stat(QFile::encodeName(copyPath(1)), &copy) == 0);
    QCOMPARE(copy.st_ino, old.st_ino);
    QCOMPARE(copy.st_nlink, nlink_t(1));
    QCOMPARE(copy.st_mode & 07777, mode_t(0640));
    QCOMPARE(readBytes(copyPath(1)), "seen\r\n");
    QCOMPARE(readBytes(notesPath()), "");
}

void tst_NotesFileGuards::copyBeforeWriteInPlaceIsWholeFile()
{
    // A second hard link: the save writes into the file, so a link would be no copy.
    writeBytes(notesPath(), "seen\r\n");
    const QString other = dir_->filePath("other name");
    QVERIFY(::link(QFile::encodeName(notesPath()), QFile::encodeName(other)) == 0);
    store::SaveNotes(notesPath().toStdString(), "", {});
    struct stat notes;
    struct stat copy;
    QVERIFY(::stat(QFile::encodeName(notesPath()), &notes) == 0);
    QVERIFY(::stat(QFile::encodeName(copyPath(1)), &copy) == 0);
    QVERIFY(copy.st_ino != notes.st_ino);
    QCOMPARE(readBytes(copyPath(1)), "seen\r\n");
    QCOMPARE(readBytes(other), "");
    QCOMPARE(filesIn(dir_->path()), (QStringList{"Mernot.dat", "Mernot.dat.~1~", "other name"}));
}

void tst_NotesFileGuards::copyGoesToStateFolderWhenNotBeside()
{
    // Beside a name this long, "<name>.~1~" would pass the longest name a folder holds.
    const QString longName(253, u'n');
    writeBytes(dir_->filePath(longName), "seen\r\n");
    QVERIFY(QFile::link(longName, notesPath()));
    const std::vector<std::string> notices =
        store::SaveNotes(notesPath().toStdString(), "", {}).notices;
    QCOMPARE(readBytes(notesPath()), "");
    QCOMPARE(notices.size(), size_t(1));
    const QString stateFolder = state_->filePath("mernot");
    const QStringList kept = filesIn(stateFolder);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(QString::fromStdString(notices.front()), "the sheet is empty: kept what " +
                                                          notesPath() + " held as " + stateFolder +
                                                          "/" + kept.front());
    QCOMPARE(readBytes(stateFolder + "/" + kept.front()), "seen\r\n");
    QCOMPARE(filesIn(dir_->path()), (QStringList{"Mernot.dat", longName}));
}

void tst_NotesFileGuards::refusesSaveWhenNoPlaceTakesCopy()
{
    const QString longName(253, u'n');
    writeBytes(dir_->filePath(longName), "unseen\r\n");
    QVERIFY(QFile::link(longName, notesPath()));
    writeBytes(state_->filePath("mernot"), "a file where the state folder would be");
    const QString error = errorOf([&] { store::SaveNotes(notesPath().toStdString(), "", {}); });
    QCOMPARE(error,
             "Cannot create file \"" + dir_->filePath(longName) + ".~1~\". File name too long");
    QCOMPARE(readBytes(notesPath()), "unseen\r\n");
    QCOMPARE(filesIn(dir_->path()), (QStringList{"Mernot.dat", longName}));
}

QTEST_GUILESS_MAIN(tst_NotesFileGuards)
#include "tst_notes_file_guards.moc"
