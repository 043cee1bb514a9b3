#include "store/notes_error.h"
#include "tests/fault/notes_driver.h"
#include "tests/fault/sheet_text.h"
#include "tests/fault/state_home.h"
#include "tests/fault/test_files.h"
#include "tests/fault/tmpfs_mount.h"
#include "tests/support/store/test_files.h"
#include "tests/support/store/test_users.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace fault;

namespace {

constexpr size_t SheetBytes = 64 * 1024;
const QString Sheet = QString::number(SheetBytes);

// The ACL as getfacl prints it, without the header lines that name the file.
QString aclOf(const QString& path)
{
    return outputOf("getfacl", {"--omit-header", "--absolute-names", path});
}

QByteArray attributeOf(const QString& path, const char* name)
{
    char value[256];
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), name, value, sizeof value);
    return size < 0 ? QByteArray("<none>") : QByteArray(value, size);
}

struct stat statOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

// Gives path to user and to the group of the same name.
bool giveTo(const QString& path, const QString& user)
{
    return ::chown(QFile::encodeName(path).constData(), TestUsers::uidOf(user),
                   TestUsers::gidOf(user)) == 0;
}

} // namespace

// Notes files that other users share or guard: a save as any of them keeps the file's
// owner, group, permissions, ACL, attributes and links, never shows its text to others on
// the way, and never waits forever on a FIFO.
class tst_NotesFileShared : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void keepsWhatFileIs_data();
    void keepsWhatFileIs();
    void temporaryFileIsPrivate();
    void ignoresSquattedTemporaryNames();
    void inPlaceOntoFullDisk_data();
    void inPlaceOntoFullDisk();
    void fifoNeverHangs_data();
    void fifoNeverHangs();
    void savesInFolderItCannotRead();

private:
    std::unique_ptr<TestUsers> users_;
};

void tst_NotesFileShared::initTestCase()
{
    users_ = std::make_unique<TestUsers>();
    if (!users_->isValid())
        QSKIP(qPrintable("cannot create test users: " + users_->error()));
}

void tst_NotesFileShared::keepsWhatFileIs_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("acl"); // setfacl's --modify argument; %2 is the second user
    QTest::addColumn<bool>("attribute");
    QTest::addColumn<bool>("hardLink");
    QTest::addColumn<QString>("saver");

    QTest::newRow("own private file") << "first"
                                      << "first" << 0600 << "" << false << false << "first";
    QTest::newRow("own file in a shared group")
        << "first"
        << "shared" << 0640 << "" << false << false << "first";
    QTest::newRow("group file saved by another member")
        << "first"
        << "shared" << 0664 << "" << false << false << "second";
    QTest::newRow("ACL") << "first"
                         << "first" << 0640 << "u:%2:rw" << false << false << "first";
    QTest::newRow("ACL saved by the user it lets in")
        << "first"
        << "first" << 0600 << "u:%2:rw" << false << false << "second";
    QTest::newRow("user attribute") << "first"
                                    << "first" << 0644 << "" << true << false << "first";
    QTest::newRow("hard link") << "first"
                               << "first" << 0644 << "" << false << true << "first";
    QTest::newRow("another's file saved by root")
        << "first"
        << "shared" << 0640 << "u:%2:r" << true << false << "root";
}

void tst_NotesFileShared::keepsWhatFileIs()
{
    QFETCH(QString, owner);
    QFETCH(QString, group);
    QFETCH(int, mode);
    QFETCH(QString, acl);
    QFETCH(bool, attribute);
    QFETCH(bool, hardLink);
    QFETCH(QString, saver);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 01777) == 0);
    const QString notes = dir.filePath("Mernot.dat");
    QVERIFY(writeBytes(notes, makeSheet('o', SheetBytes / 2)));
    const QByteArray path = QFile::encodeName(notes);
    QVERIFY(::chown(path.constData(), TestUsers::uidOf(users_->named(owner)),
                    TestUsers::gidOf(users_->named(group))) == 0);
    QVERIFY(::chmod(path.constData(), mode_t(mode)) == 0);
    if (!acl.isEmpty())
        QCOMPARE(outputOf("setfacl", {"--modify", acl.arg(users_->second()), notes}), "");
    if (attribute && ::setxattr(path.constData(), "user.mernot", "tag", 3, 0) != 0)
        QSKIP("this file system keeps no user attributes");
    const QString other = dir.filePath("other name");
    if (hardLink)
        QVERIFY(::link(path.constData(), QFile::encodeName(other).constData()) == 0);
    const struct stat before = statOf(notes);
    const QString aclBefore = aclOf(notes);

    const QStringList save{"save", notes, "n", Sheet};
    NotesDriver driver =
        saver == "root" ? NotesDriver(save) : NotesDriver(users_->named(saver), save);
    QVERIFY2(driver.finish(), qPrintable(driver.errorOutput()));

    const std::string sheet = makeSheet('n', SheetBytes);
    QVERIFY(readString(notes) == sheet);
    const struct stat after = statOf(notes);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(aclOf(notes), aclBefore);
    QCOMPARE(attributeOf(notes, "user.mernot"), attribute ? "tag" : "<none>");
    if (hardLink)
        QVERIFY(readString(other) == sheet);
    const QStringList entries =
        hardLink ? QStringList{"Mernot.dat", "other name"} : QStringList{"Mernot.dat"};
    QCOMPARE(entriesIn(dir.path()), entries);
}

void tst_NotesFileShared::temporaryFileIsPrivate()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString notes = dir.filePath("Mernot.dat");
    QVERIFY(writeBytes(notes, "old\r\n"));
    QVERIFY(::chmod(QFile::encodeName(notes).constData(), 0644) == 0);
    const QString log = dir.filePath("trace");
    const QString calls = "trace=openat,fchmod,fchown,fsetxattr,fdatasync,fsync,rename";
    QCOMPARE(outputOf("strace",
                      {"-e", calls, "-o", log, NotesDriver::program(), "save", notes, "n", Sheet}),
             "saving\n");

    // The temporary file is created new, for this process alone, and opened up to its
    // final mode only after its text is on disk.
    const QString trace = QString::fromStdString(readString(log));
    const QRegularExpression create(
        R"(openat\(AT_FDCWD, "[^"]*/\.Mernot\.dat\.tmp-\d+-[A-Za-z0-9]{12}", ([A-Z_|]+), (0\d+)\) = (\d+))");
    const QRegularExpressionMatch created = create.match(trace);
    QVERIFY2(created.hasMatch(), qPrintable(trace));
    QVERIFY(created.captured(1).split('|').contains("O_EXCL"));
    QCOMPARE(created.captured(2), "0600");
    const QString fd = created.captured(3);
    const qsizetype synced = trace.indexOf("fdatasync(" + fd + ")", created.capturedEnd());
    const qsizetype opened = trace.indexOf("fchmod(" + fd + ", 0644)", created.capturedEnd());
    QVERIFY2(synced > 0 && opened > synced, qPrintable(trace));
}

void tst_NotesFileShared::ignoresSquattedTemporaryNames()
{
    // A shared sticky folder, where another user has taken every name the saving program
    // could have guessed, with its own files: they stay, and the save still succeeds.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 01777) == 0);
    const QString notes = dir.filePath("Mernot.dat");
    QVERIFY(writeBytes(notes, "old\r\n"));
    QVERIFY(giveTo(notes, users_->first()));
    const qint64 nextPid = QCoreApplication::applicationPid() + 1;
    QStringList squatted;
    for (qint64 pid = nextPid; pid < nextPid + 50; ++pid) {
        for (int attempt = 0; attempt < 3; ++attempt)
            squatted << QString(".Mernot.dat.tmp-%1-%2").arg(pid).arg(attempt);
    }
    for (const QString& name : squatted) {
        const QString path = dir.filePath(name);
        QVERIFY(writeBytes(path, "squatter"));
        QVERIFY(giveTo(path, users_->second()));
    }

    NotesDriver driver(users_->first(), {"save", notes, "n", Sheet});
    QVERIFY2(driver.finish(), qPrintable(driver.errorOutput()));
    QVERIFY(readString(notes) == makeSheet('n', SheetBytes));
    QStringList expected = squatted + QStringList{"Mernot.dat"};
    expected.sort();
    QCOMPARE(entriesIn(dir.path()), expected);
}

void tst_NotesFileShared::inPlaceOntoFullDisk_data()
{
    QTest::addColumn<qint64>("freeBytes"); // 0: filled to the last byte
    QTest::addColumn<bool>("saved");

    QTest::newRow("no room") << qint64(0) << false;
    QTest::newRow("room enough") << qint64(400 * 1024) << true;
}

void tst_NotesFileShared::inPlaceOntoFullDisk()
{
    QFETCH(qint64, freeBytes);
    QFETCH(bool, saved);

    // The user may write the notes but not create files in the folder: only a write in
    // place can save, and on a full disk it must refuse before it touches the old text.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    const QString folder = dir.filePath("disk");
    const TmpfsMount disk(folder, "size=1m,mode=0755");
    if (!disk.isMounted())
        QSKIP(qPrintable("mounting a small tmpfs is refused here: " + disk.error()));
    const QString notes = folder + "/Mernot.dat";
    const std::string oldSheet = makeSheet('o', 100 * 1024);
    QVERIFY(writeBytes(notes, oldSheet));
    QVERIFY(giveTo(notes, users_->first()));
    QVERIFY(fillUpTo(folder, freeBytes));
    // The copy of the old notes that comes first goes there, as the folder takes no file.
    const QString state = dir.filePath("state");
    QVERIFY(QDir().mkdir(state));
    QVERIFY(giveTo(state, users_->first()));
    const StateHome stateHome(state);

    NotesDriver driver(users_->first(), {"save", notes, "n", QString::number(300 * 1024)});
    QCOMPARE(driver.exitCode(), saved ? 0 : 1);
    // The file was opened: what failed is writing the text.
    QCOMPARE(driver.errorOutput().trimmed(), saved ? QString() : store::StreamWriteError);
    const std::string expected = saved ? makeSheet('n', 300 * 1024) : oldSheet;
    const std::string file = readString(notes);
    QVERIFY2(file == expected, qPrintable(describeDifference(file, expected)));
    QCOMPARE(entriesIn(folder), (QStringList{"Mernot.dat", "fill"}));
    // Neither a failure before the first byte nor a finished save needs the copy.
    QCOMPARE(entriesIn(stateHome.mernotFolder()), QStringList());
}

void tst_NotesFileShared::fifoNeverHangs_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error"); // %1: the FIFO's path

    // With nobody at the other end: a load finds nothing, a save is refused.
    QTest::newRow("load") << "load" << 0 << "0 0"
                          << "";
    QTest::newRow("save") << "save" << 1 << ""
                          << "Cannot create file \"%1\". No such device or address";
}

void tst_NotesFileShared::fifoNeverHangs()
{
    QFETCH(QString, command);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString notes = dir.filePath("Mernot.dat");
    QVERIFY(::mkfifo(QFile::encodeName(notes).constData(), 0600) == 0);
    NotesDriver driver(command == "load" ? QStringList{"load", notes}
                                         : QStringList{"save", notes, "n", Sheet});
    // exitCode gives up after a minute: a hang fails here.
    QCOMPARE(driver.exitCode(), exitCode);
    const QString printed = QString::fromLatin1(driver.output());
    QVERIFY2(printed.startsWith(output), qPrintable(printed));
    QCOMPARE(driver.errorOutput().trimmed(), error.isEmpty() ? error : error.arg(notes));
    QCOMPARE(entriesIn(dir.path()), QStringList{"Mernot.dat"});
}

void tst_NotesFileShared::savesInFolderItCannotRead()
{
    // A drop folder: others may enter it and create files, but not open it to list it or
    // to lock it. The save still works, locking the notes file instead.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0733) == 0);
    const QString notes = dir.filePath("Mernot.dat");
    QVERIFY(writeBytes(notes, "old\r\n"));
    QVERIFY(giveTo(notes, users_->first()));
    NotesDriver driver(users_->first(), {"save", notes, "n", Sheet});
    QVERIFY2(driver.finish(), qPrintable(driver.errorOutput()));
    QVERIFY(readString(notes) == makeSheet('n', SheetBytes));
    QCOMPARE(entriesIn(dir.path()), QStringList{"Mernot.dat"});
}

QTEST_GUILESS_MAIN(tst_NotesFileShared)
#include "tst_notes_file_shared.moc"
