/*
 * Checks saving through real files: what lands on disk, which error text a failure gives, and what
 * must outlive a save, such as the old text, permission bits and links. Failures are provoked with
 * a file size limit, /dev/full, link loops and the immutable attribute. Many tests also list the
 * folder afterwards, since a save must leave no extra file behind. The cleanup after each test
 * checks the state folder in the same way, before the folders are let go.
 */
#include "store/load_notes.h"
#include "store/notes_file.h"
#include "store/save_notes.h"
#include "tests/support/store/notes_calls.h"
#include "tests/support/store/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes writes beyond limit bytes fail with EFBIG, the way a full disk fails them, for as
// long as the object lives. Works for root too, unlike permission bits.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Only the soft limit is lowered. A process without privileges cannot raise its hard limit
        // again, so lowering that too would keep the destructor from restoring it.
        const rlimit lowered{limit, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &lowered);
        // By default SIGXFSZ kills the process. With the signal ignored, the write returns EFBIG
        // and the save can report it.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        // The handler comes back after the limit is lifted, so no write can meet the low limit
        // with the default action in force.
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

// Sets or clears the immutable attribute, which stops even root from writing.
bool setImmutable(const QString& path, bool on)
{
    // A chattr that cannot be started or that exits with an error gives false, and the tests then
    // skip, as not every user or file system allows the attribute.
    return QProcess::execute("chattr", {on ? "+i" : "-i", path}) == 0;
}

} // namespace

// The save: the sheet's bytes into the file, whole or not at all, keeping what the file is.
class tst_SaveNotes : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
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
    std::unique_ptr<NotesFolders> folders_;
    QString notesPath() const { return folders_->notesPath(); }
};

void tst_SaveNotes::init()
{
    folders_ = std::make_unique<NotesFolders>();
    QVERIFY(folders_->isValid());
}

void tst_SaveNotes::cleanup()
{
    // A save that wrote in place keeps nothing in the state folder once it is done.
    QCOMPARE(filesIn(folders_->state.filePath("mernot")), QStringList());
    folders_.reset();
}

void tst_SaveNotes::roundTripsEveryByteValue()
{
    QByteArray line;
    for (int byte = 0; byte < 256; ++byte) {
        // CR, LF and 26 are left out because the load treats them as breaks or as the end of the
        // text. The other 253 values, zero among them, must come back unchanged, in a file of 2 *
        // (253 + 2) = 510 bytes.
        if (byte != '\r' && byte != '\n' && byte != 26)
            line.append(char(byte));
    }
    const QByteArray file = line + "\r\n" + line + "\r\n";
    QVERIFY(writeBytes(notesPath(), file));
    saveSheet(notesPath(), loadSheet(notesPath()));
    QCOMPARE(readBytes(notesPath()), file);
}

void tst_SaveNotes::savesEmptySheetAsEmptyFile()
{
    QVERIFY(writeBytes(notesPath(), "old notes\r\n"));
    saveSheet(notesPath(), {});
    // The old text must be gone: an empty sheet gives a file of 0 bytes, without even a line
    // break.
    QCOMPARE(QFileInfo(notesPath()).size(), 0);
    QCOMPARE(loadSheet(notesPath()), QByteArray());
}

void tst_SaveNotes::saveFailures_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("message"); // %1: the absolute path of the file

    QTest::newRow("folder named like the file") << "folder"
                                                << "Cannot create file \"%1\". Is a directory";
    QTest::newRow("missing folder") << "gone/Mernot.dat"
                                    << "Cannot create file \"%1\". No such file or directory";
    // /dev/full can be opened but refuses every write with ENOSPC, so the save gets past the
    // create step and fails with the text for writing.
    QTest::newRow("full disk") << "full"
                               << "Stream write error";
}

void tst_SaveNotes::saveFailures()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, message);
    QVERIFY(QDir(folders_->notes.path()).mkdir("folder"));
    QVERIFY(QFile::link("/dev/full", folders_->notes.filePath("full")));
    const QString path = folders_->notes.filePath(relativePath);
    // Uses replace and not arg because "Stream write error" has no %1, and replace leaves such a
    // text as it is.
    QCOMPARE(errorOf([&] { saveSheet(path, "notes\r\n"); }), message.replace("%1", path));
    // A failed save must not have put a file in place of the folder or of the link.
    QVERIFY(QFileInfo(folders_->notes.filePath("folder")).isDir());
    QVERIFY(QFileInfo(folders_->notes.filePath("full")).isSymLink());
}

void tst_SaveNotes::failedSaveKeepsOldFile()
{
    const QByteArray old = "old notes\r\n";
    QVERIFY(writeBytes(notesPath(), old));
    {
        // The limit holds for the whole process, so it lives only in this block. The 100,000 bytes
        // go well past 4,096, so the save fails with the new text incomplete.
        FileSizeLimit limit(4096);
        QCOMPARE(errorOf([&] { saveSheet(notesPath(), QByteArray(100'000, 'n')); }),
                 "Stream write error");
    }
    QCOMPARE(readBytes(notesPath()), old);
    QCOMPARE(filesIn(folders_->notes.path()), QStringList{"Mernot.dat"});
}

void tst_SaveNotes::refusesImmutableFile()
{
    QVERIFY(writeBytes(notesPath(), "kept\r\n"));
    if (!setImmutable(notesPath(), true))
        QSKIP("chattr +i does not work on this file system");
    const QString error = errorOf([&] { saveSheet(notesPath(), "new\r\n"); });
    // The attribute is cleared before anything is compared: a failed QCOMPARE returns at once, and
    // a file left immutable could not be deleted with its folder.
    setImmutable(notesPath(), false);
    QCOMPARE(error, "Cannot create file \"" + notesPath() + "\". Operation not permitted");
    QCOMPARE(readBytes(notesPath()), "kept\r\n");
    QCOMPARE(filesIn(folders_->notes.path()), QStringList{"Mernot.dat"});
}

void tst_SaveNotes::writesInPlaceWhenFolderRefusesNewFiles()
{
    const QString folder = folders_->notes.filePath("locked");
    QVERIFY(QDir(folders_->notes.path()).mkdir("locked"));
    const QString path = folder + "/Mernot.dat";
    QVERIFY(writeBytes(path, "old\r\n"));
    // An immutable folder takes no new, renamed or deleted entries, but a file already in it can
    // still be written. A save that needs a temporary file beside the target must therefore fall
    // back to writing the file itself.
    if (!setImmutable(folder, true))
        QSKIP("chattr +i does not work on this file system");
    const QString error = errorOf([&] { saveSheet(path, "new\r\n"); });
    setImmutable(folder, false);
    QCOMPARE(error, "<no error>");
    QCOMPARE(readBytes(path), "new\r\n");
}

void tst_SaveNotes::keepsPermissionBits()
{
    QVERIFY(writeBytes(notesPath(), "old\r\n"));
    QVERIFY(::chmod(QFile::encodeName(notesPath()), 0640) == 0);
    saveSheet(notesPath(), "new\r\n");
    struct stat info;
    QVERIFY(::stat(QFile::encodeName(notesPath()), &info) == 0);
    // A file newly created in place of the old one would get its mode from the umask, so the save
    // has to carry 0640 over. The mask 07777 takes in the set-id and sticky bits as well.
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
    QCOMPARE(readBytes(notesPath()), "new\r\n");
}

void tst_SaveNotes::keepsSymbolicLink()
{
    QVERIFY(QDir(folders_->notes.path()).mkdir("real"));
    const QString real = folders_->notes.filePath("real/notes.txt");
    QVERIFY(writeBytes(real, "old\r\n"));
    // The target is relative and counts from the link's own folder. The save must follow the link
    // and change real/notes.txt, as replacing the link would leave that file with the old text.
    QVERIFY(QFile::link("real/notes.txt", notesPath()));
    saveSheet(notesPath(), "new\r\n");
    QVERIFY(QFileInfo(notesPath()).isSymLink());
    QCOMPARE(readBytes(real), "new\r\n");
    QCOMPARE(filesIn(folders_->notes.filePath("real")), QStringList{"notes.txt"});
}

void tst_SaveNotes::savesThroughLinkToLongestName()
{
    // The temporary file's name, made from the target's, must still be a name.
    const QString longest(255, u'n');
    // 255 bytes is the usual limit for a name on Linux, so anything added to this name in full
    // would make it too long.
    QVERIFY(writeBytes(folders_->notes.filePath(longest), "old\r\n"));
    QVERIFY(QFile::link(longest, notesPath()));
    saveSheet(notesPath(), "new\r\n");
    QCOMPARE(readBytes(folders_->notes.filePath(longest)), "new\r\n");
    QCOMPARE(filesIn(folders_->notes.path()), (QStringList{"Mernot.dat", longest}));
}

void tst_SaveNotes::removesStaleTemporaries()
{
    // What a save killed half-way leaves behind.
    QVERIFY(writeBytes(folders_->notes.filePath(".Mernot.dat.tmp-99999-Zx8q0AbC3dEf"), "half"));
    // The clearing must go by name: a file that does not look like a temporary of this target
    // stays.
    QVERIFY(writeBytes(folders_->notes.filePath("other.txt"), "not ours"));
    saveSheet(notesPath(), "new\r\n");
    QCOMPARE(filesIn(folders_->notes.path()), (QStringList{"Mernot.dat", "other.txt"}));
}

void tst_SaveNotes::usesWorkingFolderAtEachCall()
{
    QVERIFY(QDir(folders_->notes.path()).mkdir("second"));
    QVERIFY(QDir::setCurrent(folders_->notes.path()));
    saveSheet(store::NoteFileName, "first\r\n");
    // The same relative name now means another file. A path worked out once and kept would send
    // the second text into the first folder.
    QVERIFY(QDir::setCurrent(folders_->notes.filePath("second")));
    saveSheet(store::NoteFileName, "second\r\n");
    QCOMPARE(readBytes(notesPath()), "first\r\n");
    QCOMPARE(readBytes(folders_->notes.filePath("second/Mernot.dat")), "second\r\n");
}

void tst_SaveNotes::refusesLinkLoop_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("load") << false;
    QTest::newRow("save") << true;
}

void tst_SaveNotes::refusesLinkLoop()
{
    QFETCH(bool, save);
    QVERIFY(QFile::link("loop", notesPath()));
    // Mernot.dat points to loop and loop back to Mernot.dat, so following them never reaches a
    // file. Load and save give the same text here, without the path that other create errors name.
    QVERIFY(QFile::link("Mernot.dat", folders_->notes.filePath("loop")));
    const QString error = save ? errorOf([&] { saveSheet(notesPath(), "new\r\n"); })
                               : errorOf([&] { loadSheet(notesPath()); });
    QCOMPARE(error, "Invalid filename");
    QVERIFY(QFileInfo(notesPath()).isSymLink());
    QVERIFY(QFileInfo(folders_->notes.filePath("loop")).isSymLink());
    // The comparison depends on order, and the expected list is sorted without regard to case: by
    // byte value, Mernot.dat would come first.
    QCOMPARE(filesIn(folders_->notes.path()), (QStringList{"loop", "Mernot.dat"}));
}

void tst_SaveNotes::keepsHardLinks()
{
    QVERIFY(writeBytes(notesPath(), "old\r\n"));
    const QString other = folders_->notes.filePath("other name");
    // Both names now share one inode. Renaming a new file over Mernot.dat would leave the other
    // name with the old text, so the save has to write into the existing file.
    QVERIFY(::link(QFile::encodeName(notesPath()), QFile::encodeName(other)) == 0);
    saveSheet(notesPath(), "new, longer\r\n");
    QCOMPARE(readBytes(other), "new, longer\r\n");
    // Going from 13 bytes down to 7 shows that the file is cut to its new length. Otherwise the
    // last 6 bytes of the longer text would remain after "short\r\n".
    saveSheet(notesPath(), "short\r\n");
    QCOMPARE(readBytes(other), "short\r\n");
    QCOMPARE(readBytes(notesPath()), "short\r\n");
    QCOMPARE(filesIn(folders_->notes.path()), (QStringList{"Mernot.dat", "other name"}));
}

QTEST_GUILESS_MAIN(tst_SaveNotes)
#include "tst_save_notes.moc"
