#include "tests/fault/kept_setting.h"
#include "tests/fault/notes_driver.h"
#include "tests/fault/test_files.h"
#include "tests/support/store/test_files.h"
#include "tests/support/store/test_users.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace fault;

namespace {

const QString ProtectedSymlinks = "/proc/sys/fs/protected_symlinks";

// Runs a shell command as user ("root" as this process), its "$0" set to argument.
bool runAs(const QString& user, const QString& command, const QString& argument)
{
    const QStringList shell{"sh", "-c", command, argument};
    return user == "root"
               ? outputOf(shell.front(), shell.mid(1)) != "<failed>"
               : outputOf("setpriv",
                          QStringList{"--reuid", user, "--regid", user, "--init-groups"} + shell) !=
                     "<failed>";
}

bool giveTo(const QString& path, uid_t owner, gid_t group, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), owner, group) == 0 && ::chmod(name.constData(), mode) == 0;
}

mode_t modeOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// What getcap says of path, without the path.
QString capabilitiesOf(const QString& path)
{
    return outputOf("getcap", {path}).remove(path).trimmed();
}

} // namespace

// Files that another user, or the folder, arranged: a link planted in a shared folder, a
// default ACL, set-ID bits and file capabilities. The save treats each as the kernel and a
// plain write would.
class tst_PlantedFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void linkInSharedFolder_data();
    void linkInSharedFolder();
    void linkExchangedDuringSave_data();
    void linkExchangedDuringSave();
    void replacedWhileOpen_data();
    void replacedWhileOpen();
    void recordOfSaveCutShort_data();
    void recordOfSaveCutShort();
    void newFileAsFolderSays_data();
    void newFileAsFolderSays();
    void clearsWhatWriteClears_data();
    void clearsWhatWriteClears();
    void settingComesBackAfterKill();

private:
    std::unique_ptr<TestUsers> users_;
    std::unique_ptr<QTemporaryDir> dir_;
    // As it was before the test, and back so when the test ends, killed or not.
    std::unique_ptr<KeptSetting> protectedSymlinks_;
    mode_t umask_ = 022;
};

void tst_PlantedFiles::initTestCase()
{
    users_ = std::make_unique<TestUsers>();
    if (!users_->isValid())
        QSKIP(qPrintable("cannot create test users: " + users_->error()));
    protectedSymlinks_ = std::make_unique<KeptSetting>(ProtectedSymlinks);
}

void tst_PlantedFiles::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(::chmod(QFile::encodeName(dir_->path()).constData(), 0755) == 0);
    umask_ = ::umask(022);
}

void tst_PlantedFiles::cleanup()
{
    ::umask(umask_);
    QFile setting(ProtectedSymlinks);
    if (protectedSymlinks_->isKept() && setting.open(QIODevice::WriteOnly))
        setting.write(protectedSymlinks_->original());
}

void tst_PlantedFiles::linkInSharedFolder_data()
{
    // "first" is the user whose file the link points at, "second" another member of the group.
    QTest::addColumn<QString>("linkOwner");
    QTest::addColumn<int>("folderMode"); // the folder is root's, in the users' shared group
    QTest::addColumn<QByteArray>("protectedSymlinks");
    QTest::addColumn<bool>("followed");

    QTest::newRow("planted by another user") << "second" << 01777 << QByteArray("1") << false;
    QTest::newRow("the user's own link") << "first" << 01777 << QByteArray("1") << true;
    QTest::newRow("the folder owner's link") << "root" << 01777 << QByteArray("1") << true;
    // The kernel follows these, the save does not: its rule holds in every folder others
    // may write.
    QTest::newRow("planted, links not protected") << "second" << 01777 << QByteArray("0") << false;
    QTest::newRow("planted in a folder anyone may write, not sticky")
        << "second" << 0777 << QByteArray("1") << false;
    QTest::newRow("planted in a group's folder") << "second" << 02775 << QByteArray("1") << false;
    QTest::newRow("another user's link in a folder only its owner writes")
        << "second" << 0755 << QByteArray("1") << true;
}

void tst_PlantedFiles::linkInSharedFolder()
{
    QFETCH(QString, linkOwner);
    QFETCH(int, folderMode);
    QFETCH(QByteArray, protectedSymlinks);
    QFETCH(bool, followed);
    QFile setting(ProtectedSymlinks);
    if (!protectedSymlinks_->isKept() || !setting.open(QIODevice::WriteOnly) ||
        setting.write(protectedSymlinks) <= 0)
        QSKIP("fs.protected_symlinks cannot be set and kept here");
    setting.close();

    // A folder others may write, as /tmp or a group's; the victim's own file elsewhere.
    const QString shared = dir_->filePath("shared");
    const QString home = dir_->filePath("home");
    QVERIFY(QDir().mkdir(shared) && QDir().mkdir(home));
    QVERIFY(giveTo(shared, 0, 0, 01777));
    const uid_t victim = TestUsers::uidOf(users_->first());
    const gid_t victimGroup = TestUsers::gidOf(users_->first());
    QVERIFY(giveTo(home, victim, victimGroup, 0755));
    const QString victimFile = home + "/notes.txt";
    QVERIFY(writeBytes(victimFile, "the victim's own text\r\n"));
    QVERIFY(giveTo(victimFile, victim, victimGroup, 0644));
    const QString link = shared + "/Mernot.dat";
    QVERIFY(QFile::link(victimFile, link));
    const QString owner = users_->named(linkOwner);
    QVERIFY(::lchown(QFile::encodeName(link).constData(),
                     owner == "root" ? 0 : TestUsers::uidOf(owner),
                     owner == "root" ? 0 : TestUsers::gidOf(owner)) == 0);

    QVERIFY(giveTo(shared, 0, TestUsers::gidOf(users_->sharedGroup()), mode_t(folderMode)));
    NotesDriver driver(users_->first(), {"session", link, "added"});
    const int status = driver.exitCode();
    const QString output = QString::fromLocal8Bit(driver.output());
    const QString said = driver.errorOutput();
    if (followed) {
        QCOMPARE(status, 0);
        QCOMPARE(output, "loading\nsaving\n");
        QCOMPARE(readString(victimFile), std::string("the victim's own text\r\nadded\r\n"));
    } else {
        // The load and the save are refused by the same rule as the kernel's.
        QCOMPARE(status, 1);
        QCOMPARE(output, "loading\nload: File access denied\nsaving\n");
        QCOMPARE(said, "File access denied\n");
        QCOMPARE(readString(victimFile), std::string("the victim's own text\r\n"));
    }
    QCOMPARE(entriesIn(shared), QStringList{"Mernot.dat"});
}

void tst_PlantedFiles::linkExchangedDuringSave_data()
{
    QTest::addColumn<bool>("inPlace");  // the notes have a second hard link
    QTest::addColumn<QString>("held");  // the call the save is held at, for the exchange
    QTest::addColumn<QString>("sign");  // what shows that the save is there
    QTest::addColumn<QString>("error"); // the save's; empty when it is saved

    QTest::newRow("lock taken, the file not yet opened") << false << "fcntl"
                                                         << ".Mernot.dat.lock"
                                                         << "File access denied";
    QTest::newRow("new file written, the copy not yet made") << false << "linkat"
                                                             << ".Mernot.dat.tmp-*"
                                                             << "";
    QTest::newRow("copy and record made, the file not yet written")
        << true << "fallocate"
        << ".Mernot.dat.saving"
        << "%1 was replaced by another file while it was saved";
}

// A member of a group's folder exchanges Mernot.dat for a link to the saver's private file
// while the save runs: the save copies and writes the file it opened, never the private one,
// and never reads the private one into a copy the group may read.
void tst_PlantedFiles::linkExchangedDuringSave()
{
    QFETCH(bool, inPlace);
    QFETCH(QString, held);
    QFETCH(QString, sign);
    QFETCH(QString, error);
    const uid_t victim = TestUsers::uidOf(users_->first());
    const gid_t group = TestUsers::gidOf(users_->sharedGroup());
    const QString folder = dir_->filePath("group");
    const QString home = dir_->filePath("home");
    QVERIFY(QDir().mkdir(folder) && QDir().mkdir(home));
    QVERIFY(giveTo(folder, 0, group, 02775));
    QVERIFY(giveTo(home, victim, TestUsers::gidOf(users_->first()), 0755));
    const QString secret = home + "/secret";
    const std::string secretText = "the victim's secret\r\n";
    QVERIFY(writeBytes(secret, secretText));
    QVERIFY(giveTo(secret, victim, TestUsers::gidOf(users_->first()), 0600));
    const QString notes = folder + "/Mernot.dat";
    QVERIFY(writeBytes(notes, "loaded\r\n"));
    QVERIFY(giveTo(notes, victim, group, 0664));
    const QString other = folder + "/other name";
    if (inPlace)
        QVERIFY(::link(QFile::encodeName(notes).constData(),
                       QFile::encodeName(other).constData()) == 0);

    const QStringList hold{
        "strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=" + held + ":delay_enter=1500000"};
    NotesDriver window(hold, users_->first(), {"session", notes, "added", "wait"});
    QVERIFY(window.waitForLine("loading") && window.waitForLine("loaded"));
    // Text the window did not show, so that the save keeps a copy.
    QVERIFY(writeBytes(notes, "written meanwhile\r\n"));
    window.tell("go");
    QTRY_VERIFY_WITH_TIMEOUT(
        !QDir(folder).entryList({sign}, QDir::Files | QDir::Hidden | QDir::System).isEmpty(),
        30'000);
    const QString exchange =
        QString("ln -s '%1' '%2.new' && mv -T '%2.new' \"$0\"").arg(secret, notes);
    QVERIFY(runAs(users_->second(), exchange, notes));
    const int status = window.exitCode();
    const QString said = window.errorOutput();

    QVERIFY(readString(secret) == secretText);
    QVERIFY(QFileInfo(notes).isSymLink() != error.isEmpty());
    if (error.isEmpty()) {
        QCOMPARE(status, 0);
        QCOMPARE(readString(notes), std::string("loaded\r\nadded\r\n"));
    } else {
        QCOMPARE(status, 1);
        QCOMPARE(said, error.arg(notes) + "\n");
    }
    if (inPlace) // the file the save opened, still there under its other name
        QCOMPARE(readString(other), std::string("loaded\r\nadded\r\n"));
    const QString copy = notes + ".~1~";
    if (QFile::exists(copy))
        QCOMPARE(readString(copy), std::string("written meanwhile\r\n"));
    else
        QVERIFY2(held == "fcntl", "no copy of the text the window did not show");
}

void tst_PlantedFiles::replacedWhileOpen_data()
{
    QTest::addColumn<QString>("replacer"); // "first" wrote the notes, "second" shares the group
    QTest::addColumn<bool>("saved");

    QTest::newRow("by the user, in another window") << "first" << true;
    QTest::newRow("by another member of the group") << "second" << false;
}

// While a window is open on the notes of a group's folder, Mernot.dat is replaced by a new
// file. The user's own is kept as a copy and saved over; another user's is not written.
void tst_PlantedFiles::replacedWhileOpen()
{
    QFETCH(QString, replacer);
    QFETCH(bool, saved);
    const QString folder = dir_->filePath("group");
    QVERIFY(QDir().mkdir(folder));
    const gid_t group = TestUsers::gidOf(users_->sharedGroup());
    QVERIFY(giveTo(folder, 0, group, 02775));
    const QString notes = folder + "/Mernot.dat";
    QVERIFY(writeBytes(notes, "loaded\r\n"));
    QVERIFY(giveTo(notes, TestUsers::uidOf(users_->first()), group, 0664));

    NotesDriver window(users_->first(), {"session", notes, "added", "wait"});
    QVERIFY(window.waitForLine("loading") && window.waitForLine("loaded"));
    QVERIFY(runAs(users_->named(replacer),
                  "umask 002; printf 'theirs\\r\\n' > \"$0.new\" && mv \"$0.new\" \"$0\"", notes));
    struct stat planted;
    QVERIFY(::stat(QFile::encodeName(notes).constData(), &planted) == 0);
    QCOMPARE(planted.st_uid, TestUsers::uidOf(users_->named(replacer)));
    window.tell("go");
    if (saved) {
        QCOMPARE(window.exitCode(), 0);
        QCOMPARE(readString(notes), std::string("loaded\r\nadded\r\n"));
        QCOMPARE(readString(notes + ".~1~"), std::string("theirs\r\n"));
    } else {
        QCOMPARE(window.exitCode(), 1);
        QCOMPARE(window.errorOutput(),
                 notes + " is no longer the file this window loaded: another user put a file of "
                         "theirs in its place, and the notes were not written into it\n");
        QCOMPARE(readString(notes), std::string("theirs\r\n"));
        QCOMPARE(entriesIn(folder), QStringList{"Mernot.dat"});
    }
}

void tst_PlantedFiles::recordOfSaveCutShort_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("told"); // the next start's words of it; %1 the folder
    QTest::addColumn<QString>("said"); // on standard error; %1 the folder

    const QString cutShort = "unfinished: The last save of %1/Mernot.dat did not finish, so its "
                             "text may be part old, part new. ";
    const QString kept = cutShort + "The notes as they were before that save are kept in "
                                    "%1/Mernot.dat.~1~\n";
    const QString gone =
        cutShort + "The copy of the notes from before that save, Mernot.dat.~1~, is gone\n";
    const QString passedOver = "mernot: passed over %1/%2: a %3 that is not this user's own "
                               "file with one link\n";
    QTest::newRow("the copy beside") << "kept" << kept << "";
    QTest::newRow("the folder moved since") << "moved" << kept << "";
    QTest::newRow("the start ended with its box open") << "box open" << kept << "";
    QTest::newRow("the copy deleted") << "copy gone" << gone << "";
    QTest::newRow("the copy another user's")
        << "copy theirs" << gone
        << passedOver.arg("%1", "Mernot.dat.~1~", "copy named by a save record");
    QTest::newRow("a record hard-linked to a file of the user's")
        << "record linked"
        << "" << passedOver.arg("%1", ".Mernot.dat.saving", "save record");
    QTest::newRow("another user's record")
        << "record theirs"
        << "" << passedOver.arg("%1", ".Mernot.dat.saving", "save record");
}

// What the next start makes of a save record left in the notes' folder: a save cut short,
// told of until the box that tells it was closed, also when its copy is gone; or a record or
// copy that someone else arranged, passed over with a word on standard error.
void tst_PlantedFiles::recordOfSaveCutShort()
{
    QFETCH(QString, layout);
    QFETCH(QString, told);
    QFETCH(QString, said);
    const uid_t victim = TestUsers::uidOf(users_->first());
    const gid_t victimGroup = TestUsers::gidOf(users_->first());
    const uid_t planter = TestUsers::uidOf(users_->second());
    QString folder = dir_->filePath("notes");
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(giveTo(folder, victim, victimGroup, 0755));
    const auto place = [&](const QString& name, const std::string& bytes, uid_t owner) {
        return writeBytes(folder + "/" + name, bytes) &&
               giveTo(folder + "/" + name, owner, owner == victim ? victimGroup : 0, 0600);
    };
    QVERIFY(place("Mernot.dat", "part new\r\n", victim));
    if (layout != "copy gone")
        QVERIFY(place("Mernot.dat.~1~", "the old notes\r\n",
                      layout == "copy theirs" ? planter : victim));
    const QString record = folder + "/.Mernot.dat.saving";
    if (layout == "record linked") {
        QVERIFY(place("diary", "Mernot.dat.~1~\n", victim));
        QVERIFY(::link(QFile::encodeName(folder + "/diary").constData(),
                       QFile::encodeName(record).constData()) == 0);
    } else {
        QVERIFY(place(".Mernot.dat.saving", "Mernot.dat.~1~\n",
                      layout == "record theirs" ? planter : victim));
        QVERIFY(::chmod(QFile::encodeName(record).constData(), 0644) == 0); // readable to all
    }
    if (layout == "moved") {
        const QString moved = dir_->filePath("moved");
        QVERIFY(QDir().rename(folder, moved));
        folder = moved;
    }
    if (layout == "box open") {
        NotesDriver ended(users_->first(), {"session", folder + "/Mernot.dat", "added", "wait"});
        QVERIFY(ended.waitForLine("loading"));
        QVERIFY(ended.waitForLine(told.arg(folder).trimmed().toLocal8Bit()));
        QVERIFY(ended.waitForLine("loaded"));
        ended.kill();
        ended.finish();
    }

    NotesDriver start(users_->first(), {"session", folder + "/Mernot.dat"});
    const bool started = start.finish();
    const QString error = start.errorOutput();
    QVERIFY2(started, qPrintable(error));
    QCOMPARE(QString::fromLocal8Bit(start.output()),
             "loading\n" + (told.isEmpty() ? told : told.arg(folder)));
    QCOMPARE(error, said.isEmpty() ? said : said.arg(folder));
    // Told once: the record went after the telling. One not to be trusted stays as it is.
    NotesDriver again(users_->first(), {"session", folder + "/Mernot.dat"});
    QVERIFY2(again.finish(), qPrintable(again.errorOutput()));
    QCOMPARE(QString::fromLocal8Bit(again.output()), QString("loading\n"));
    QCOMPARE(QFile::exists(folder + "/.Mernot.dat.saving"), told.isEmpty());
    QCOMPARE(readString(folder + "/Mernot.dat"), std::string("part new\r\n"));
}

void tst_PlantedFiles::newFileAsFolderSays_data()
{
    QTest::addColumn<QString>("defaultAcl"); // setfacl's --modify argument; %1: another user
    QTest::addColumn<int>("umask");

    QTest::newRow("umask") << QString() << 027;
    QTest::newRow("default ACL") << "d:u::rwx,d:g::r-x,d:o::---,d:u:%1:rw-" << 022;
}

void tst_PlantedFiles::newFileAsFolderSays()
{
    QFETCH(QString, defaultAcl);
    QFETCH(int, umask);
    const QString folder = dir_->filePath("folder");
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(
        giveTo(folder, TestUsers::uidOf(users_->first()), TestUsers::gidOf(users_->first()), 0755));
    if (!defaultAcl.isEmpty())
        QCOMPARE(outputOf("setfacl", {"--modify", defaultAcl.arg(users_->second()), folder}), "");
    ::umask(mode_t(umask));

    // What any program that creates a file there gets.
    const QString reference = folder + "/made by touch";
    QVERIFY(runAs(users_->first(), "touch \"$0\"", reference));
    NotesDriver driver(users_->first(), {"session", folder + "/Mernot.dat", "added"});
    QVERIFY2(driver.finish(), qPrintable(driver.errorOutput()));

    const QString notes = folder + "/Mernot.dat";
    QCOMPARE(readString(notes), std::string("added\r\n"));
    QCOMPARE(modeOf(notes), modeOf(reference));
    QCOMPARE(outputOf("getfacl", {"--omit-header", notes}),
             outputOf("getfacl", {"--omit-header", reference}));
}

void tst_PlantedFiles::clearsWhatWriteClears_data()
{
    QTest::addColumn<QString>("saver");
    QTest::newRow("the owner (a new file takes its place)") << "owner";
    QTest::newRow("a member of its group (written in place)") << "member";
    QTest::newRow("root (a new file takes its place)") << "root";
}

void tst_PlantedFiles::clearsWhatWriteClears()
{
    QFETCH(QString, saver);
    const QString folder = dir_->filePath("folder");
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(giveTo(folder, 0, 0, 01777));
    const QString notes = folder + "/Mernot.dat";
    const QString reference = folder + "/written by a plain write";
    const uid_t owner = TestUsers::uidOf(users_->first());
    const gid_t group = saver == "member" ? TestUsers::gidOf(users_->sharedGroup())
                                          : TestUsers::gidOf(users_->first());
    for (const QString& path : {notes, reference}) {
        QVERIFY(writeBytes(path, "old\r\n"));
        QVERIFY(giveTo(path, owner, group, 06775));
        if (outputOf("setcap", {"cap_net_raw+ep", path}) == "<failed>")
            QSKIP("setcap does not work here");
    }
    const QString user = saver == "owner"    ? users_->first()
                         : saver == "member" ? users_->second()
                                             : "root";
    QVERIFY(runAs(user, "printf 'new\\r\\n' >> \"$0\"", reference));
    NotesDriver driver(user == "root" ? QString() : user, {"session", notes, "new"});
    QVERIFY2(driver.finish(), qPrintable(driver.errorOutput()));

    QCOMPARE(readString(notes), readString(reference));
    QCOMPARE(modeOf(notes), modeOf(reference));
    QCOMPARE(capabilitiesOf(notes), capabilitiesOf(reference));
    QCOMPARE(capabilitiesOf(notes), QString()); // gone, for anyone's write
}

// The kernel setting the rows above change comes back even when the test is killed half-way:
// a process that changed a setting kept this way, killed, leaves it as it found it.
void tst_PlantedFiles::settingComesBackAfterKill()
{
    // A stand-in for the setting, which the keeper treats as any file.
    const QString stand = dir_->filePath("protected_symlinks");
    QVERIFY(writeBytes(stand, "1\n"));
    const pid_t child = ::fork();
    if (child == 0) {
        new KeptSetting(stand); // never destroyed: the kill ends the process
        QFile setting(stand);
        if (setting.open(QIODevice::WriteOnly))
            setting.write("0\n");
        setting.close();
        ::raise(SIGKILL);
    }
    QVERIFY(child > 0);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The keeper writes it back as soon as it sees the killed process's end of the pipe close.
    QTRY_COMPARE_WITH_TIMEOUT(readString(stand), std::string("1\n"), 10000);
}

QTEST_GUILESS_MAIN(tst_PlantedFiles)
#include "tst_planted_files.moc"
