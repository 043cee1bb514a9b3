#include "tests/fault/kept_setting.h"
#include "tests/fault/notes_driver.h"
#include "tests/fault/test_files.h"
#include "tests/fault/test_users.h"

#include <QDir>
#include <QFile>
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
    void newFileAsFolderSays_data();
    void newFileAsFolderSays();
    void clearsWhatWriteClears_data();
    void clearsWhatWriteClears();
    void settingComesBackAfterKill();

private:
    QString userNamed(const QString& role) const;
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

QString tst_PlantedFiles::userNamed(const QString& role) const
{
    if (role == "victim")
        return users_->first();
    if (role == "planter")
        return users_->second();
    return role;
}

void tst_PlantedFiles::linkInSharedFolder_data()
{
    QTest::addColumn<QString>("linkOwner");
    QTest::addColumn<QByteArray>("protectedSymlinks");
    QTest::addColumn<bool>("followed");

    QTest::newRow("planted by another user") << "planter" << QByteArray("1") << false;
    QTest::newRow("the user's own link") << "victim" << QByteArray("1") << true;
    QTest::newRow("the folder owner's link") << "root" << QByteArray("1") << true;
    QTest::newRow("planted, links not protected") << "planter" << QByteArray("0") << true;
}

void tst_PlantedFiles::linkInSharedFolder()
{
    QFETCH(QString, linkOwner);
    QFETCH(QByteArray, protectedSymlinks);
    QFETCH(bool, followed);
    QFile setting(ProtectedSymlinks);
    if (!protectedSymlinks_->isKept() || !setting.open(QIODevice::WriteOnly) ||
        setting.write(protectedSymlinks) <= 0)
        QSKIP("fs.protected_symlinks cannot be set and kept here");
    setting.close();

    // A sticky folder anyone may write, as /tmp; the victim's own file elsewhere.
    const QString shared = dir_->filePath("shared");
    const QString home = dir_->filePath("home");
    QVERIFY(QDir().mkdir(shared) && QDir().mkdir(home));
    QVERIFY(giveTo(shared, 0, 0, 01777));
    const uid_t victim = TestUsers::uidOf(users_->first());
    const gid_t victimGroup = TestUsers::gidOf(users_->first());
    QVERIFY(giveTo(home, victim, victimGroup, 0755));
    const QString victimFile = home + "/notes.txt";
    QVERIFY(writeFile(victimFile, "the victim's own text\r\n"));
    QVERIFY(giveTo(victimFile, victim, victimGroup, 0644));
    const QString link = shared + "/Mernot.dat";
    QVERIFY(QFile::link(victimFile, link));
    const QString owner = userNamed(linkOwner);
    QVERIFY(::lchown(QFile::encodeName(link).constData(),
                     owner == "root" ? 0 : TestUsers::uidOf(owner),
                     owner == "root" ? 0 : TestUsers::gidOf(owner)) == 0);

    NotesDriver driver(users_->first(), {"session", link, "added"});
    const int status = driver.exitCode();
    const QString output = QString::fromLocal8Bit(driver.output());
    const QString said = driver.errorOutput();
    if (followed) {
        QCOMPARE(status, 0);
        QCOMPARE(output, "loading\nsaving\n");
        QCOMPARE(readFile(victimFile), std::string("the victim's own text\r\nadded\r\n"));
    } else {
        // The load is refused by the kernel, the save by the same rule.
        QCOMPARE(status, 1);
        QCOMPARE(output, "loading\nload: File access denied\nsaving\n");
        QCOMPARE(said, "File access denied\n");
        QCOMPARE(readFile(victimFile), std::string("the victim's own text\r\n"));
    }
    QCOMPARE(entriesIn(shared), QStringList{"Mernot.dat"});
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
    QCOMPARE(readFile(notes), std::string("added\r\n"));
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
        QVERIFY(writeFile(path, "old\r\n"));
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

    QCOMPARE(readFile(notes), readFile(reference));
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
    QVERIFY(writeFile(stand, "1\n"));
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
    QTRY_COMPARE_WITH_TIMEOUT(readFile(stand), std::string("1\n"), 10000);
}

QTEST_GUILESS_MAIN(tst_PlantedFiles)
#include "tst_planted_files.moc"
