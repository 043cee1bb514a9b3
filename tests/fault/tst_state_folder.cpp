/*
 * Starts a driver program in processes of its own to rescue a sheet of text, then checks where the
 * copy landed, what it holds and what was said. One test overlaps two rescues in one folder; the
 * other runs once per data row, with $XDG_STATE_HOME naming folders and links of different owners.
 * Each builds a temporary tree, sets up a StateHome before starting a driver, and reads the copy's
 * path from the driver's output once it has finished.
 */
#include "tests/fault/notes_driver.h"
#include "tests/fault/sheet_text.h"
#include "tests/fault/state_home.h"
#include "tests/fault/test_files.h"
#include "tests/support/store/test_files.h"
#include "tests/support/store/test_users.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace fault;

namespace {

constexpr size_t SheetBytes = 64 * 1024;
const QString Sheet = QString::number(SheetBytes);

// Both calls follow a link to its target, so a link's own owner cannot be set here. If chown
// fails, the mode stays as it was.
bool giveTo(const QString& path, uid_t owner, gid_t group, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), owner, group) == 0 && ::chmod(name.constData(), mode) == 0;
}

uid_t ownerOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_uid;
}

} // namespace

// The folder where Mernot keeps what cannot go beside the notes: only the user's own, and
// two programs keeping something there at once never take each other's files.
class tst_StateFolder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void twoRescuesAtOnce();
    void onlyTheUsersOwnWay_data();
    void onlyTheUsersOwnWay();

private:
    std::unique_ptr<TestUsers> users_;
};

void tst_StateFolder::initTestCase()
{
    users_ = std::make_unique<TestUsers>();
    // A skip here skips the whole class, twoRescuesAtOnce included, though that one uses no test
    // user.
    if (!users_->isValid())
        QSKIP(qPrintable("cannot create test users: " + users_->error()));
}

// The first rescue is held between writing its temporary file and naming it, while the second
// one runs whole: that one must not take the first one's file for one a crash left.
void tst_StateFolder::twoRescuesAtOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const StateHome state(dir.filePath("state"));
    const QString notes = dir.filePath("Mernot.dat");
    // strace delays the start of each fsync by 2000000 microseconds, two seconds. The trace goes
    // to /dev/null, which keeps it out of the error output read below.
    NotesDriver first(
        {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=fsync:delay_enter=2000000"}, {},
        {"rescue", notes, "a", Sheet});
    // Its temporary file is there, and it waits at its fsync.
    QTRY_VERIFY_WITH_TIMEOUT(
        !QDir(state.mernotFolder()).entryList({".*.tmp-*"}, QDir::Files | QDir::Hidden).isEmpty(),
        30'000);
    // Started only once the first one's temporary file is seen; any earlier, there might be
    // nothing for it to take.
    NotesDriver second({"rescue", notes, "b", Sheet});
    const bool secondKept = second.finish();
    const QString secondSaid = second.errorOutput();
    QVERIFY2(secondKept, qPrintable(secondSaid));
    const bool firstKept = first.finish();
    const QString firstSaid = first.errorOutput();
    QVERIFY2(firstKept, qPrintable(firstSaid));
    const QString a = QString::fromLocal8Bit(first.output()).trimmed();
    const QString b = QString::fromLocal8Bit(second.output()).trimmed();
    QVERIFY(a != b);
    QVERIFY(readString(a) == makeSheet('a', SheetBytes));
    QVERIFY(readString(b) == makeSheet('b', SheetBytes));
    QCOMPARE(entriesIn(state.mernotFolder()).size(), 2);
}

void tst_StateFolder::onlyTheUsersOwnWay_data()
{
    // The test builds its tree from this word: "own" matches no branch and keeps the plain folder,
    // and both words ending in "link" share one branch.
    QTest::addColumn<QString>("way"); // what $XDG_STATE_HOME is
    QTest::addColumn<bool>("used");

    QTest::newRow("the user's own folder") << "own" << true;
    QTest::newRow("another user's folder") << "theirs" << false;
    QTest::newRow("the user's own folder in another user's") << "inside theirs" << false;
    QTest::newRow("another user's link to the user's own folder") << "their link" << false;
    QTest::newRow("the user's own link to the user's own folder") << "own link" << true;
}

// $XDG_STATE_HOME in a shared place: another user who owns a folder or link on the way could
// read, remove or redirect what is kept there. Then the default folder takes it.
void tst_StateFolder::onlyTheUsersOwnWay()
{
    QFETCH(QString, way);
    QFETCH(bool, used);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // QTemporaryDir gives its folder to its creator alone (0700); without this the first test user
    // could not reach anything inside.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    const uid_t user = TestUsers::uidOf(users_->first());
    const gid_t group = TestUsers::gidOf(users_->first());
    const uid_t other = TestUsers::uidOf(users_->second());
    const QString home = dir.filePath("home");
    const QString own = dir.filePath("own");
    const QString theirs = dir.filePath("theirs");
    QVERIFY(QDir().mkdir(home) && QDir().mkdir(own) && QDir().mkdir(theirs));
    QVERIFY(giveTo(home, user, group, 0755));
    QVERIFY(giveTo(own, user, group, 0755));
    // Mode 0777 lets the user write here, so only the ownership speaks against this folder, not a
    // failed write.
    QVERIFY(giveTo(theirs, other, TestUsers::gidOf(users_->second()), 0777));
    QString stateHome = own;
    if (way == "theirs") {
        stateHome = theirs;
    } else if (way == "inside theirs") {
        stateHome = theirs + "/own";
        QVERIFY(QDir().mkdir(stateHome) && giveTo(stateHome, user, group, 0755));
    } else if (way.endsWith("link")) {
        stateHome = dir.filePath("link");
        QVERIFY(QFile::link(own, stateHome));
        const uid_t linkOwner = way == "own link" ? user : other;
        // lchown changes the link itself, where chown would hand over the folder it points to. A
        // group of -1 leaves the group alone.
        QVERIFY(::lchown(QFile::encodeName(stateHome).constData(), linkOwner, gid_t(-1)) == 0);
    }
    const QByteArray savedHome = qgetenv("HOME");
    // A process takes its environment when it starts, so HOME is changed just around the driver's
    // construction.
    qputenv("HOME", QFile::encodeName(home));
    const StateHome state(stateHome);
    NotesDriver rescue(users_->first(), {"rescue", dir.filePath("Mernot.dat"), "r", Sheet});
    qputenv("HOME", savedHome);
    const bool kept = rescue.finish();
    const QString said = rescue.errorOutput();
    QVERIFY2(kept, qPrintable(said));
    const QString copy = QString::fromLocal8Bit(rescue.output()).trimmed();
    const QString fallback = home + "/.local/state/mernot";
    // path() does not resolve links, so the "own link" row expects the copy under link/mernot, not
    // own/mernot.
    QCOMPARE(QFileInfo(copy).path(), used ? stateHome + "/mernot" : fallback);
    QVERIFY(readString(copy) == makeSheet('r', SheetBytes));
    QCOMPARE(ownerOf(copy), user);
    if (used) {
        QCOMPARE(said, QString());
    } else {
        QVERIFY2(said.startsWith("mernot: not keeping anything in " + stateHome + "/mernot: ") &&
                     said.endsWith("; keeping it in " + fallback + " instead\n"),
                 qPrintable(said));
        // The filter passes over the folder "own", which the "inside theirs" row made here.
        QCOMPARE(entriesIn(theirs).filter("mernot"), QStringList());
    }
}

QTEST_GUILESS_MAIN(tst_StateFolder)
#include "tst_state_folder.moc"
