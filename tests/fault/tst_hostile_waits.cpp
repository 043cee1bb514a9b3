#include "tests/fault/notes_driver.h"
#include "tests/fault/sheet_text.h"
#include "tests/fault/test_files.h"
#include "tests/fault/test_users.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace fault;

namespace {

// More than a FIFO holds, so that a reader that takes nothing stops the writer.
constexpr size_t SheetBytes = 1024 * 1024;
const QString Sheet = QString::number(SheetBytes);
// Far more than any wait of a save or a load, so that a hang fails, and far less than the
// minute after which the drivers count as hung.
constexpr qint64 GenerousMsecs = 20'000;
// When the end is asked for during a wait: well before the wait would give up by itself.
constexpr auto SignalDelay = std::chrono::milliseconds(300);
constexpr qint64 PromptMsecs = 1500;

bool giveTo(const QString& path, const QString& user, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), TestUsers::uidOf(user), TestUsers::gidOf(user)) == 0 &&
           ::chmod(name.constData(), mode) == 0;
}

// Whether someone holds an exclusive lock on path.
bool isLocked(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

} // namespace

// Nobody can hold a save or a load for good: not another user holding the folder's lock, not
// a FIFO's other end that takes or sends nothing; and a request to end cuts every such
// wait short.
class tst_HostileWaits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void lockHeldByAnotherUser_data();
    void lockHeldByAnotherUser();
    void fifoReaderTakesNothing_data();
    void fifoReaderTakesNothing();
    void fifoWriterSendsNothing_data();
    void fifoWriterSendsNothing();

private:
    QString notesPath() const { return dir_->filePath("Mernot.dat"); }
    std::unique_ptr<TestUsers> users_;
    std::unique_ptr<QTemporaryDir> dir_;
};

void tst_HostileWaits::initTestCase()
{
    users_ = std::make_unique<TestUsers>();
    if (!users_->isValid())
        QSKIP(qPrintable("cannot create test users: " + users_->error()));
}

void tst_HostileWaits::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void tst_HostileWaits::lockHeldByAnotherUser_data()
{
    QTest::addColumn<bool>("askToEnd");
    QTest::addColumn<QString>("notice"); // %1: the folder

    QTest::newRow("held all along")
        << false << "another program kept %1 locked for 2 seconds: saved without waiting for it";
    QTest::newRow("asked to end meanwhile")
        << true << "asked to end: saved without waiting for another program's lock on %1";
}

void tst_HostileWaits::lockHeldByAnotherUser()
{
    QFETCH(bool, askToEnd);
    QFETCH(QString, notice);
    // A folder the second user may read, and so lock, but not write.
    QVERIFY(giveTo(dir_->path(), users_->first(), 0755));
    QVERIFY(writeFile(notesPath(), "old\r\n"));
    QVERIFY(giveTo(notesPath(), users_->first(), 0644));
    // One process that holds the lock: ended by its id, it leaves nothing behind.
    QProcess holder;
    holder.start("setpriv",
                 {"--reuid", users_->second(), "--regid", users_->second(), "--init-groups", "sh",
                  "-c", "exec 9<\"$0\"; flock 9; exec sleep 60", dir_->path()});
    QVERIFY(holder.waitForStarted());
    QTRY_VERIFY(isLocked(dir_->path()));

    NotesDriver driver(users_->first(), {"save", notesPath(), "n", Sheet});
    QVERIFY(driver.waitUntilSaving());
    QElapsedTimer clock;
    clock.start();
    if (askToEnd) {
        std::this_thread::sleep_for(SignalDelay);
        ::kill(pid_t(driver.pid()), SIGTERM);
    }
    QCOMPARE(driver.exitCode(), 0);
    QVERIFY(clock.elapsed() < GenerousMsecs);
    QCOMPARE(driver.errorOutput(), notice.arg(dir_->path()) + "\n");
    QVERIFY(readFile(notesPath()) == makeSheet('n', SheetBytes));
    holder.kill();
    holder.waitForFinished();
}

void tst_HostileWaits::fifoReaderTakesNothing_data()
{
    QTest::addColumn<QString>("reader");
    QTest::newRow("takes nothing") << "still";
    QTest::newRow("leaves") << "leaves";
    QTest::newRow("takes nothing, and the end is asked for") << "still, end";
}

void tst_HostileWaits::fifoReaderTakesNothing()
{
    QFETCH(QString, reader);
    QVERIFY(::mkfifo(QFile::encodeName(notesPath()).constData(), 0600) == 0);
    int readEnd =
        ::open(QFile::encodeName(notesPath()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(readEnd >= 0);
    NotesDriver driver({"save", notesPath(), "n", Sheet});
    QVERIFY(driver.waitUntilSaving());
    std::this_thread::sleep_for(SignalDelay);
    QElapsedTimer clock;
    clock.start();
    if (reader == "leaves") {
        char taken[100];
        QCOMPARE(::read(readEnd, taken, sizeof taken), ssize_t(sizeof taken));
        ::close(readEnd);
        readEnd = -1;
    } else if (reader == "still, end") {
        ::kill(pid_t(driver.pid()), SIGTERM);
    }
    // Not ended by SIGPIPE: the save fails as any save that cannot write its text.
    QCOMPARE(driver.exitCode(), 1);
    QCOMPARE(driver.errorOutput(), "Stream write error\n");
    QVERIFY(clock.elapsed() < (reader == "still" ? GenerousMsecs : PromptMsecs));
    if (readEnd >= 0)
        ::close(readEnd);
    QCOMPARE(entriesIn(dir_->path()), QStringList{"Mernot.dat"});
}

void tst_HostileWaits::fifoWriterSendsNothing_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("askToEnd");
    QTest::addColumn<QString>("message"); // %1: the file

    QTest::newRow("nothing") << QByteArray() << false
                             << "Nothing of %1 was read: nothing came for 2 seconds";
    QTest::newRow("two lines") << QByteArray("a\r\nb\r\nhalf a line") << false
                               << "Only the first 2 lines of %1 were read: nothing more came "
                                  "for 2 seconds";
    QTest::newRow("nothing, and the end is asked for")
        << QByteArray() << true << "Nothing of %1 was read: Mernot was asked to end";
}

void tst_HostileWaits::fifoWriterSendsNothing()
{
    QFETCH(QByteArray, sent);
    QFETCH(bool, askToEnd);
    QFETCH(QString, message);
    QVERIFY(::mkfifo(QFile::encodeName(notesPath()).constData(), 0600) == 0);
    // Both ends, so that the FIFO has a writer that never closes it.
    const int writer =
        ::open(QFile::encodeName(notesPath()).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(writer >= 0);
    QCOMPARE(::write(writer, sent.constData(), size_t(sent.size())), ssize_t(sent.size()));
    NotesDriver driver({"session", notesPath()});
    QVERIFY(driver.waitForLine("loading"));
    QElapsedTimer clock;
    clock.start();
    if (askToEnd) {
        std::this_thread::sleep_for(SignalDelay);
        ::kill(pid_t(driver.pid()), SIGTERM);
    }
    QVERIFY(driver.finish());
    QVERIFY(clock.elapsed() < (askToEnd ? PromptMsecs + SignalDelay.count() : GenerousMsecs));
    QCOMPARE(QString::fromLocal8Bit(driver.output()), "load: " + message.arg(notesPath()) + "\n");
    ::close(writer);
}

QTEST_GUILESS_MAIN(tst_HostileWaits)
#include "tst_hostile_waits.moc"
