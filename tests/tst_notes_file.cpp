/*
 * Runs loads and saves of a notes file against real files and compares the resulting bytes, error
 * messages and folder contents. Before each test init makes a new notes folder and a new state
 * folder, and cleanup first checks that nothing stayed in the state folder, then drops both.
 * Failures are provoked through the system itself: a file size limit, the immutable attribute,
 * /dev/full and links that loop. The working folder and the environment belong to the whole
 * process, so the tests cannot share a process in parallel.
 */
#include "store/load_notes.h"
#include "store/notes_error.h"
#include "store/notes_file.h"
#include "store/save_notes.h"
#include "store/state_folder.h"
#include "tests/notes_file_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Makes writes beyond limit bytes fail with EFBIG, the way a full disk fails them, for as
// long as the object lives. Works for root too, unlike permission bits.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Only the soft limit is lowered: a process without privileges may raise it again up to
        // the hard limit, but could not restore a lowered hard one.
        const rlimit lowered{limit, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &lowered);
        // By default SIGXFSZ ends the process; ignored, it lets the write return EFBIG instead.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

// Sets or clears the immutable attribute, which stops even root from writing.
bool setImmutable(const QString& path, bool on)
{
    // The result is negative when chattr cannot be started or crashes, so a system without it
    // counts as a refusal and the callers skip their test.
    return QProcess::execute("chattr", {on ? "+i" : "-i", path}) == 0;
}

} // namespace

class tst_NotesFile : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loadsLines_data();
    void loadsLines();
    void loadsVeryLongLine();
    void loadFailures_data();
    void loadFailures();
    void readAheadLoadsAsTheLoad_data();
    void readAheadLoadsAsTheLoad();
    void readErrorMessages_data();
    void readErrorMessages();
    void createErrorMessageNamesAbsolutePath();
    void roundTripsEveryByteValue();
    void savesEmptySheetAsEmptyFile();
    void saveFailures_data();
    void saveFailures();
    void failedSaveKeepsOldFile();
    void refusesImmutableFile();
    void writesInPlaceWhenFolderRefusesNewFiles();
    void keepsPermissionBits();
    void keepsSymbolicLink();
    void savesThroughLinkToLongestName();
    void removesStaleTemporaries();
    void usesWorkingFolderAtEachCall();
    void refusesLinkLoop_data();
    void refusesLinkLoop();
    void keepsHardLinks();

private:
    // Held by pointer so that init can make a new folder for each test; destroying a QTemporaryDir
    // removes the folder with its contents.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QTemporaryDir> state_;
    QString notesPath() const { return dir_->filePath("Mernot.dat"); }
};

void tst_NotesFile::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    state_ = std::make_unique<QTemporaryDir>();
    QVERIFY(state_->isValid());
    // Set before a test saves anything, so that what a save records goes to the temporary state
    // folder and not to the user's own.
    qputenv("XDG_STATE_HOME", QFile::encodeName(state_->path()));
}

void tst_NotesFile::cleanup()
{
    // A save that wrote in place keeps nothing in the state folder once it is done.
    QCOMPARE(filesIn(state_->filePath("mernot")), QStringList());
    // Some tests make dir_ the working folder; the process has to leave it before it is removed,
    // or it would stand in a folder that no longer exists.
    QDir::setCurrent(QDir::tempPath());
    dir_.reset();
    state_.reset();
}

void tst_NotesFile::loadsLines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("sheet");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("empty last line") << QByteArray("a\r\n\r\n") << QByteArray("a\r\n\r\n");
    // The sheet ends every line with CR LF, the last one included, whatever the file had: "a\nb"
    // becomes "a\r\nb\r\n".
    QTest::newRow("lf, no final break") << QByteArray("a\nb") << QByteArray("a\r\nb\r\n");
    QTest::newRow("lone cr") << QByteArray("x\ry\r\n") << QByteArray("xy\r\n");
    QTest::newRow("ctrl-z") << QByteArray("a\r\n\x1a"
                                          "b\r\n")
                            << QByteArray("a\r\n");
    QTest::newRow("cyrillic cp1251")
        << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2\r\n") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2\r\n");
}

void tst_NotesFile::loadsLines()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, sheet);
    writeBytes(notesPath(), file);
    QCOMPARE(loadSheet(notesPath()), sheet);
}

void tst_NotesFile::loadsVeryLongLine()
{
    // A line of a megabyte, across the end of the first read of 256 KiB, so that it is joined
    // from several reads.
    const QByteArray first = QByteArray("f\r\n").repeated(85'000);
    // The lines before it take 85,000 * 3 = 255,000 bytes, so this one starts 7,144 bytes short of
    // the 262,144 of the first read and runs on to byte 1,255,000, inside the fifth.
    const QByteArray line(1'000'000, 'w');
    writeBytes(notesPath(), first + line + "\r\nlast");
    QCOMPARE(loadSheet(notesPath()), first + line + "\r\nlast\r\n");
}

void tst_NotesFile::loadFailures_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing file") << "Mernot.dat"
                                  << "File not found";
    QTest::newRow("missing folder") << "gone/Mernot.dat"
                                    << "File not found";
    QTest::newRow("folder named like the file") << "folder"
                                                << "File access denied";
    // "plain" is a regular file, so the system answers ENOTDIR, which has a message other than the
    // ENOENT of a missing folder.
    QTest::newRow("file used as a folder") << "plain/Mernot.dat"
                                           << "Invalid filename";
}

void tst_NotesFile::loadFailures()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, message);
    QVERIFY(QDir(dir_->path()).mkdir("folder"));
    writeBytes(dir_->filePath("plain"), "x");
    std::string lines;
    const auto load = [&] {
        store::LoadNotes(dir_->filePath(relativePath).toStdString(), lines);
    };
    QCOMPARE(errorOf(load), message);
    // A load that fails at opening adds nothing to the lines.
    QCOMPARE(lines, std::string());
}

void tst_NotesFile::readAheadLoadsAsTheLoad_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("before"); // what the lines hold before the load

    QTest::newRow("lines") << true << QByteArray("a\r\nb") << QByteArray();
    // A load appends: the "x\n" already there must stay in front of the file's lines.
    QTest::newRow("lines after others") << true << QByteArray("a\r\nb") << QByteArray("x\n");
    QTest::newRow("text after ctrl-z") << true
                                       << QByteArray("a\r\n\x1a"
                                                     "b\r\n")
                                       << QByteArray();
    QTest::newRow("missing file") << false << QByteArray() << QByteArray();
    QTest::newRow("missing file after others") << false << QByteArray() << QByteArray("x\n");
}

// The program reads the notes on a thread of its own while the window is made, and loads
// from what it read: the lines, the error and what a save then knows of the file are those of
// a load that reads the file itself.
void tst_NotesFile::readAheadLoadsAsTheLoad()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, before);
    if (exists)
        writeBytes(notesPath(), file);
    // The notes are named by a relative path below, so both loads depend on the working folder.
    QVERIFY(QDir::setCurrent(dir_->path()));

    store::NotesFile direct;
    std::string directLines = before.toStdString();
    const QString directError = errorOf([&] { direct.load(directLines); });

    store::NotesRead read;
    // The capture asks for the state folder's path here, on the calling thread, before the reader
    // starts; the result comes back through the reference to read.
    std::thread reader([&read, folder = store::StateFolder::path()] {
        read = store::readNotes(store::NoteFileName, folder);
    });
    // Nothing may touch read before this: join makes the thread's writes visible here, and
    // destroying a thread that was not joined would end the program.
    reader.join();
    store::NotesFile ahead;
    std::string aheadLines = before.toStdString();
    const QString aheadError = errorOf([&] { ahead.load(aheadLines, std::move(read)); });

    QCOMPARE(aheadError, directError);
    QCOMPARE(aheadLines, directLines);
    // Ties the row to its outcome: the load fails exactly when the file is missing, so two equal
    // but unexpected errors do not pass.
    QCOMPARE(exists, directError == "<no error>");
    // The file's own part of the lines, in the sheet's form: with "x\n" before, "x\na\nb\n" loses
    // its first 2 bytes and becomes "a\r\nb\r\n". For a missing file it is empty, and holds must
    // accept that too.
    const std::string shown =
        QByteArray::fromStdString(directLines.substr(std::size_t(before.size())))
            .replace('\n', "\r\n")
            .toStdString();
    QVERIFY(direct.holds(shown));
    QVERIFY(ahead.holds(shown));
    QCOMPARE(ahead.unfinishedSaveMessages(), direct.unfinishedSaveMessages());
}

void tst_NotesFile::readErrorMessages_data()
{
    QTest::addColumn<int>("err");
    QTest::addColumn<QString>("message");

    QTest::newRow("ENOENT") << ENOENT << "File not found";
    QTest::newRow("ENOTDIR") << ENOTDIR << "Invalid filename";
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << "Invalid filename";
    QTest::newRow("ELOOP") << ELOOP << "Invalid filename";
    QTest::newRow("EMFILE") << EMFILE << "Too many open files";
    QTest::newRow("ENFILE") << ENFILE << "Too many open files";
    QTest::newRow("EACCES") << EACCES << "File access denied";
    QTest::newRow("EPERM") << EPERM << "File access denied";
    QTest::newRow("EISDIR") << EISDIR << "File access denied";
    QTest::newRow("EROFS") << EROFS << "File access denied";
    // Codes without a message of their own show their number, here as Linux numbers them.
    QTest::newRow("EIO") << EIO << "I/O error 5";
    QTest::newRow("ENXIO") << ENXIO << "I/O error 6";
    QTest::newRow("ESTALE") << ESTALE << "I/O error 116";
}

void tst_NotesFile::readErrorMessages()
{
    QFETCH(int, err);
    QFETCH(QString, message);
    QCOMPARE(QString::fromStdString(store::readErrorMessage(err)), message);
}

void tst_NotesFile::createErrorMessageNamesAbsolutePath()
{
    QVERIFY(QDir::setCurrent(dir_->path()));
    const QString expected = "Cannot create file \"" +
                             QDir::current().absoluteFilePath("Mernot.dat") +
                             "\". Permission denied";
    // The name passed in is relative, yet the message must give it in full, resolved against the
    // working folder. The file need not exist.
    QCOMPARE(QString::fromStdString(store::createErrorMessage("Mernot.dat", EACCES)), expected);
}

void tst_NotesFile::roundTripsEveryByteValue()
{
    QByteArray line;
    for (int byte = 0; byte < 256; ++byte) {
        // CR, LF and byte 26 are left out because a load takes them as line breaks or as the end
        // of the data; the other 253 values, NUL included, must survive.
        if (byte != '\r' && byte != '\n' && byte != 26)
            line.append(char(byte));
    }
    // The file ends with a break because a load adds a missing one, and the saved bytes would then
    // differ.
    const QByteArray file = line + "\r\n" + line + "\r\n";
    writeBytes(notesPath(), file);
    saveSheet(notesPath(), loadSheet(notesPath()));
    QCOMPARE(readBytes(notesPath()), file);
}

void tst_NotesFile::savesEmptySheetAsEmptyFile()
{
    writeBytes(notesPath(), "old notes\r\n");
    saveSheet(notesPath(), {});
    // The old text must be gone, not merely overwritten from the start: the file has to end at
    // size 0.
    QCOMPARE(QFileInfo(notesPath()).size(), 0);
    QCOMPARE(loadSheet(notesPath()), QByteArray());
}

void tst_NotesFile::saveFailures_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("message"); // %1: the absolute path of the file

    QTest::newRow("folder named like the file") << "folder"
                                                << "Cannot create file \"%1\". Is a directory";
    QTest::newRow("missing folder") << "gone/Mernot.dat"
                                    << "Cannot create file \"%1\". No such file or directory";
    QTest::newRow("full disk") << "full"
                               << "Stream write error";
}

void tst_NotesFile::saveFailures()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, message);
    QVERIFY(QDir(dir_->path()).mkdir("folder"));
    // /dev/full opens for writing but fails each write with ENOSPC, so the save gets past creating
    // the file and reports the write instead.
    QVERIFY(QFile::link("/dev/full", dir_->filePath("full")));
    const QString path = dir_->filePath(relativePath);
    QCOMPARE(errorOf([&] { saveSheet(path, "notes\r\n"); }), message.replace("%1", path));
    // A failed save must not have put a regular file in place of the folder or the link.
    QVERIFY(QFileInfo(dir_->filePath("folder")).isDir());
    QVERIFY(QFileInfo(dir_->filePath("full")).isSymLink());
}

void tst_NotesFile::failedSaveKeepsOldFile()
{
    const QByteArray old = "old notes\r\n";
    writeBytes(notesPath(), old);
    {
        // 4096 bytes is far below the 100,000 of the sheet, so the write fails part of the way
        // through. The block ends the limit before the checks that follow.
        FileSizeLimit limit(4096);
        QCOMPARE(errorOf([&] { saveSheet(notesPath(), QByteArray(100'000, 'n')); }),
                 "Stream write error");
    }
    QCOMPARE(readBytes(notesPath()), old);
    QCOMPARE(filesIn(dir_->path()), QStringList{"Mernot.dat"});
}

void tst_NotesFile::refusesImmutableFile()
{
    writeBytes(notesPath(), "kept\r\n");
    if (!setImmutable(notesPath(), true))
        QSKIP("chattr +i does not work on this file system");
    const QString error = errorOf([&] { saveSheet(notesPath(), "new\r\n"); });
    // Cleared before the first comparison: a failing QCOMPARE returns from the test at once, and
    // the temporary folder could not be removed with an immutable file in it.
    setImmutable(notesPath(), false);
    QCOMPARE(error, "Cannot create file \"" + notesPath() + "\". Operation not permitted");
    QCOMPARE(readBytes(notesPath()), "kept\r\n");
    QCOMPARE(filesIn(dir_->path()), QStringList{"Mernot.dat"});
}

void tst_NotesFile::writesInPlaceWhenFolderRefusesNewFiles()
{
    const QString folder = dir_->filePath("locked");
    QVERIFY(QDir(dir_->path()).mkdir("locked"));
    const QString path = folder + "/Mernot.dat";
    writeBytes(path, "old\r\n");
    // An immutable folder takes no new, renamed or removed names, but a file already in it can
    // still be written, which leaves the save no way but in place.
    if (!setImmutable(folder, true))
        QSKIP("chattr +i does not work on this file system");
    const QString error = errorOf([&] { saveSheet(path, "new\r\n"); });
    setImmutable(folder, false);
    QCOMPARE(error, "<no error>");
    QCOMPARE(readBytes(path), "new\r\n");
}

void tst_NotesFile::keepsPermissionBits()
{
    writeBytes(notesPath(), "old\r\n");
    QVERIFY(::chmod(QFile::encodeName(notesPath()), 0640) == 0);
    saveSheet(notesPath(), "new\r\n");
    struct stat info;
    QVERIFY(::stat(QFile::encodeName(notesPath()), &info) == 0);
    // The mask drops the file type from st_mode and keeps the permission bits together with
    // set-user-ID, set-group-ID and sticky.
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
    QCOMPARE(readBytes(notesPath()), "new\r\n");
}

void tst_NotesFile::keepsSymbolicLink()
{
    QVERIFY(QDir(dir_->path()).mkdir("real"));
    const QString real = dir_->filePath("real/notes.txt");
    writeBytes(real, "old\r\n");
    // The target is relative to the folder that holds the link, not to the working folder.
    QVERIFY(QFile::link("real/notes.txt", notesPath()));
    saveSheet(notesPath(), "new\r\n");
    // Renaming a new file onto the link's own name would replace the link and leave the old text
    // in the target, so the save has to work on the target.
    QVERIFY(QFileInfo(notesPath()).isSymLink());
    QCOMPARE(readBytes(real), "new\r\n");
    QCOMPARE(filesIn(dir_->filePath("real")), QStringList{"notes.txt"});
}

void tst_NotesFile::savesThroughLinkToLongestName()
{
    // The temporary file's name, made from the target's, must still be a name.
    const QString longest(255, u'n');
    // 255 bytes is the longest name common Linux file systems take; adding anything to it for a
    // temporary file would fail with ENAMETOOLONG.
    writeBytes(dir_->filePath(longest), "old\r\n");
    QVERIFY(QFile::link(longest, notesPath()));
    saveSheet(notesPath(), "new\r\n");
    QCOMPARE(readBytes(dir_->filePath(longest)), "new\r\n");
    QCOMPARE(filesIn(dir_->path()), (QStringList{"Mernot.dat", longest}));
}

void tst_NotesFile::removesStaleTemporaries()
{
    // What a save killed half-way leaves behind.
    writeBytes(dir_->filePath(".Mernot.dat.tmp-99999-Zx8q0AbC3dEf"), "half");
    writeBytes(dir_->filePath("other.txt"), "not ours");
    // There is no Mernot.dat yet, so this save creates it, and it must clear the leftover without
    // touching a file whose name does not match.
    saveSheet(notesPath(), "new\r\n");
    QCOMPARE(filesIn(dir_->path()), (QStringList{"Mernot.dat", "other.txt"}));
}

void tst_NotesFile::usesWorkingFolderAtEachCall()
{
    QVERIFY(QDir(dir_->path()).mkdir("second"));
    QVERIFY(QDir::setCurrent(dir_->path()));
    saveSheet(store::NoteFileName, "first\r\n");
    QVERIFY(QDir::setCurrent(dir_->filePath("second")));
    saveSheet(store::NoteFileName, "second\r\n");
    // A path resolved once and remembered would have sent the second sheet here.
    QCOMPARE(readBytes(notesPath()), "first\r\n");
    QCOMPARE(readBytes(dir_->filePath("second/Mernot.dat")), "second\r\n");
}

void tst_NotesFile::refusesLinkLoop_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("load") << false;
    QTest::newRow("save") << true;
}

void tst_NotesFile::refusesLinkLoop()
{
    QFETCH(bool, save);
    QVERIFY(QFile::link("loop", notesPath()));
    // The two links name each other, so following either ends in ELOOP, for which a load and a
    // save give the same bare message.
    QVERIFY(QFile::link("Mernot.dat", dir_->filePath("loop")));
    const QString error = save ? errorOf([&] { saveSheet(notesPath(), "new\r\n"); })
                               : errorOf([&] { loadSheet(notesPath()); });
    QCOMPARE(error, "Invalid filename");
    QVERIFY(QFileInfo(notesPath()).isSymLink());
    QVERIFY(QFileInfo(dir_->filePath("loop")).isSymLink());
    // The expected order ignores case: by byte value "Mernot.dat" would come before "loop".
    QCOMPARE(filesIn(dir_->path()), (QStringList{"loop", "Mernot.dat"}));
}

void tst_NotesFile::keepsHardLinks()
{
    writeBytes(notesPath(), "old\r\n");
    const QString other = dir_->filePath("other name");
    QVERIFY(::link(QFile::encodeName(notesPath()), QFile::encodeName(other)) == 0);
    saveSheet(notesPath(), "new, longer\r\n");
    // Both names must show the new text, which needs the same file written in place; a renamed new
    // file would leave the old text under the other name.
    QCOMPARE(readBytes(other), "new, longer\r\n");
    // Shorter on purpose: 7 bytes over 13, so without cutting the file to its new length the last
    // 6 old bytes would remain.
    saveSheet(notesPath(), "short\r\n");
    QCOMPARE(readBytes(other), "short\r\n");
    QCOMPARE(readBytes(notesPath()), "short\r\n");
    QCOMPARE(filesIn(dir_->path()), (QStringList{"Mernot.dat", "other name"}));
}

QTEST_GUILESS_MAIN(tst_NotesFile)
#include "tst_notes_file.moc"
