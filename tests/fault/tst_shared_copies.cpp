#include "tests/fault/notes_driver.h"
#include "tests/fault/state_home.h"
#include "tests/fault/test_files.h"
#include "tests/support/store/test_files.h"
#include "tests/support/store/test_users.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace fault;

namespace {

bool giveTo(const QString& path, uid_t owner, gid_t group, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), owner, group) == 0 && ::chmod(name.constData(), mode) == 0;
}

struct stat statOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

} // namespace

// Notes that several users share, and folders that take no new files: the copy a save keeps
// of text its window did not show goes where it can, and its readers are the notes'.
class tst_SharedCopies : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void keepsOthersTextForItsReaders_data();
    void keepsOthersTextForItsReaders();

private:
    std::unique_ptr<TestUsers> users_;
};

void tst_SharedCopies::initTestCase()
{
    users_ = std::make_unique<TestUsers>();
    if (!users_->isValid())
        QSKIP(qPrintable("cannot create test users: " + users_->error()));
}

void tst_SharedCopies::keepsOthersTextForItsReaders_data()
{
    QTest::addColumn<int>("folderMode"); // the folder is root's
    QTest::addColumn<QString>("group");  // of the notes, which are the first user's
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("acl"); // setfacl's --modify argument; %1 is the second user
    QTest::addColumn<QString>("saver");
    QTest::addColumn<bool>("beside"); // the copy is kept beside the notes, else in the state folder
    QTest::addColumn<QString>("copyGroup");
    QTest::addColumn<int>("copyMode");

    // The user may write the notes, but the folder takes no new file, not even a copy.
    QTest::newRow("a folder that takes no new files") << 0755 << "first" << 0644 << ""
                                                      << "first" << false << "first" << 0644;
    // The author can read the copy of the text the other member's save replaced.
    QTest::newRow("another member's newer text") << 01777 << "shared" << 0660 << ""
                                                 << "second" << true << "shared" << 0660;
    // The saver may not give the copy the notes' group: then no group may read it.
    QTest::newRow("a user let in by the ACL alone") << 01777 << "first" << 0660 << "u:%1:rw"
                                                    << "second" << true << "second" << 0600;
}

void tst_SharedCopies::keepsOthersTextForItsReaders()
{
    QFETCH(int, folderMode);
    QFETCH(QString, group);
    QFETCH(int, mode);
    QFETCH(QString, acl);
    QFETCH(QString, saver);
    QFETCH(bool, beside);
    QFETCH(QString, copyGroup);
    QFETCH(int, copyMode);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    const QString folder = dir.filePath("notes");
    const QString state = dir.filePath("state");
    QVERIFY(QDir().mkdir(folder) && QDir().mkdir(state));
    QVERIFY(giveTo(folder, 0, 0, mode_t(folderMode)));
    const QString savingUser = users_->named(saver);
    QVERIFY(giveTo(state, TestUsers::uidOf(savingUser), TestUsers::gidOf(savingUser), 0700));
    const StateHome stateHome(state);
    const QString notes = folder + "/Mernot.dat";
    QVERIFY(writeBytes(notes, "the first text\r\n"));
    QVERIFY(giveTo(notes, TestUsers::uidOf(users_->first()), TestUsers::gidOf(users_->named(group)),
                   mode_t(mode)));
    if (!acl.isEmpty())
        QCOMPARE(outputOf("setfacl", {"--modify", acl.arg(users_->second()), notes}), "");

    NotesDriver window(savingUser, {"session", notes, "typed", "wait"});
    QVERIFY(window.waitForLine("loading"));
    QVERIFY(window.waitForLine("loaded"));
    QTest::qWait(20); // a later modification time, on any clock granularity
    QVERIFY(writeBytes(notes, "written meanwhile by its author\r\n"));
    window.tell("go");
    QVERIFY(window.waitUntilSaving());
    const int status = window.exitCode();
    const QString said = window.errorOutput();
    QVERIFY2(status == 0, qPrintable(said));
    QCOMPARE(readString(notes), std::string("the first text\r\ntyped\r\n"));

    const QString keptIn = beside ? folder : stateHome.mernotFolder();
    const QStringList kept = entriesIn(keptIn).filter(beside ? "Mernot.dat." : "Mernot.dat");
    QCOMPARE(kept.size(), 1);
    const QString copy = keptIn + "/" + kept.front();
    QCOMPARE(said, notes + " held text this window did not show: kept it as " + copy + "\n");
    QCOMPARE(readString(copy), std::string("written meanwhile by its author\r\n"));
    const struct stat info = statOf(copy);
    QCOMPARE(info.st_gid, TestUsers::gidOf(users_->named(copyGroup)));
    QCOMPARE(int(info.st_mode & 07777), copyMode);
    if (copyGroup == "shared") {
        const QString read = outputOf("setpriv", {"--reuid", users_->first(), "--regid",
                                                  users_->first(), "--init-groups", "cat", copy});
        QCOMPARE(read, "written meanwhile by its author\r\n");
    }
    QCOMPARE(entriesIn(folder).size(), beside ? 2 : 1);
}

QTEST_GUILESS_MAIN(tst_SharedCopies)
#include "tst_shared_copies.moc"
