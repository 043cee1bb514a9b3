#include "store/load_notes.h"
#include "tests/fault/notes_driver.h"
#include "tests/fault/sheet_text.h"
#include "tests/fault/test_files.h"
#include "tests/support/store/test_files.h"
#include "tests/support/store/test_users.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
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

// Nobody can hold a save or a load for good: not a reader holding every lock there is, not
// a FIFO's other end that takes or sends nothing; and a request to end cuts every such
// wait short.
class tst_HostileWaits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void readerHoldsEveryLock_data();
    void readerHoldsEveryLock();
    void saveHoldsTheLock_data();
    void saveHoldsTheLock();
    void fifoReaderTakesNothing_data();
    void fifoReaderTakesNothing();
    void fifoWriterSendsNothing_data();
    void fifoWriterSendsNothing();
    void fifoWriterDrips();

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

void tst_HostileWaits::readerHoldsEveryLock_data()
{
    QTest::addColumn<bool>("sticky"); // a folder anyone may write, where the reader came first

    QTest::newRow("a folder others may read") << false;
    QTest::newRow("a sticky folder, the lock's file made by the reader") << true;
}

void tst_HostileWaits::readerHoldsEveryLock()
{
    QFETCH(bool, sticky);
    // Notes the second user may read, and so open to lock, but not write.
    QVERIFY(sticky ? ::chmod(QFile::encodeName(dir_->path()).constData(), 01777) == 0
                   : giveTo(dir_->path(), users_->first(), 0755));
    QVERIFY(writeBytes(notesPath(), "old\r\n"));
    QVERIFY(giveTo(notesPath(), users_->first(), 0644));
    const QString lockFile = dir_->filePath(".Mernot.dat.lock");
    if (sticky) {
        QVERIFY(writeBytes(lockFile, ""));
        QVERIFY(giveTo(lockFile, users_->second(), 0666));
    }
    NotesDriver made(users_->first(), {"save", notesPath(), "m", Sheet});
    QVERIFY2(made.finish(), qPrintable(made.errorOutput()));
    struct stat lock;
    QVERIFY(::stat(QFile::encodeName(lockFile).constData(), &lock) == 0);
    if (sticky) {
        // Not taken for the lock, and left as it is: the notes themselves are locked.
        QCOMPARE(lock.st_uid, TestUsers::uidOf(users_->second()));
        QCOMPARE(lock.st_size, off_t(0));
    } else {
        // The lock's file lets the notes' writers write it, and nobody read it.
        QCOMPARE(lock.st_uid, TestUsers::uidOf(users_->first()));
        QCOMPARE(lock.st_mode & 07777, mode_t(0200));
    }

    NotesDriver holder(users_->second(), {"hold", dir_->path(), notesPath(), lockFile});
    QVERIFY(holder.waitForLine("holding"));
    QVERIFY(isLocked(dir_->path()));
    // Two windows that loaded the same notes save, at once or, where the reader keeps the
    // lock from being had, one after the other: neither is held, and both texts are kept.
    NotesDriver a(users_->first(), {"session", notesPath(), "from a", "wait"});
    NotesDriver b(users_->first(), {"session", notesPath(), "from b", "wait"});
    for (NotesDriver* driver : {&a, &b})
        QVERIFY(driver->waitForLine("loading") && driver->waitForLine("loaded"));
    a.tell("go");
    if (sticky)
        QVERIFY(a.waitForLine("saving") && a.exitCode() == 0);
    b.tell("go");
    const bool saved = a.finish() && b.finish();
    const QString said = a.errorOutput() + b.errorOutput();
    QVERIFY2(saved, qPrintable(said));
    holder.endInput();
    QVERIFY(holder.finish());
    QVERIFY2(!said.contains("lock"), qPrintable(said));
    const std::string sheet = makeSheet('m', SheetBytes);
    QStringList kept = {"Mernot.dat"};
    if (entriesIn(dir_->path()).contains("Mernot.dat.~1~"))
        kept << "Mernot.dat.~1~";
    std::string all;
    for (const QString& name : kept)
        all += readString(dir_->filePath(name));
    QVERIFY(all.find(sheet + "from a\r\n") != std::string::npos);
    QVERIFY(all.find(sheet + "from b\r\n") != std::string::npos);
}

void tst_HostileWaits::saveHoldsTheLock_data()
{
    QTest::addColumn<bool>("shared"); // a group's notes: another member made the lock's file
    QTest::addColumn<bool>("askToEnd");
    QTest::newRow("until it ends") << false << false;
    QTest::newRow("and the end is asked for") << false << true;
    QTest::newRow("another member's, until it ends") << true << false;
    QTest::newRow("another member's, and the end is asked for") << true << true;
}

void tst_HostileWaits::saveHoldsTheLock()
{
    QFETCH(bool, shared);
    QFETCH(bool, askToEnd);
    QVERIFY(writeBytes(notesPath(), "old\r\n"));
    const QString lockFile = dir_->filePath(".Mernot.dat.lock");
    // The saver, and the member whose save made the lock's file and now holds it.
    const QString saver = shared ? users_->first() : QString();
    const QString member = shared ? users_->second() : QString();
    if (shared) {
        const gid_t group = TestUsers::gidOf(users_->sharedGroup());
        QVERIFY(::chown(QFile::encodeName(dir_->path()).constData(), 0, group) == 0 &&
                ::chmod(QFile::encodeName(dir_->path()).constData(), 02775) == 0);
        QVERIFY(::chown(QFile::encodeName(notesPath()).constData(),
                        TestUsers::uidOf(users_->first()), group) == 0 &&
                ::chmod(QFile::encodeName(notesPath()).constData(), 0664) == 0);
    }
    NotesDriver made(member, {"save", notesPath(), "m", Sheet});
    QVERIFY2(made.finish(), qPrintable(made.errorOutput()));
    if (shared) {
        struct stat lock;
        QVERIFY(::stat(QFile::encodeName(lockFile).constData(), &lock) == 0);
        QCOMPARE(lock.st_uid, TestUsers::uidOf(member));
    }
    // Another save, as far as the lock tells: a writer holding it.
    NotesDriver holder(member, {"hold", lockFile});
    QVERIFY(holder.waitForLine("holding"));
    NotesDriver driver(saver, {"save", notesPath(), "n", Sheet});
    QVERIFY(driver.waitUntilSaving());
    std::this_thread::sleep_for(SignalDelay);
    // Nothing written while the other save holds the lock.
    QVERIFY(readString(notesPath()) == makeSheet('m', SheetBytes));
    if (askToEnd) {
        ::kill(pid_t(driver.pid()), SIGTERM);
        // Not saved without the lock: failed, for the caller to keep a rescue copy.
        QCOMPARE(driver.exitCode(), 1);
        QCOMPARE(driver.errorOutput(), "another save of " + notesPath() +
                                           " held its lock for 3 seconds after Mernot was "
                                           "asked to end\n");
        QVERIFY(readString(notesPath()) == makeSheet('m', SheetBytes));
    } else {
        QVERIFY(driver.isRunning());
        holder.endInput();
        QCOMPARE(driver.exitCode(), 0);
        QCOMPARE(driver.errorOutput(), "");
        QVERIFY(readString(notesPath()) == makeSheet('n', SheetBytes));
    }
    holder.endInput();
    QVERIFY(holder.finish());
    QCOMPARE(entriesIn(dir_->path()), QStringList{"Mernot.dat"});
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

// A writer that sends a byte now and then, never waiting long enough to stall the load.
void tst_HostileWaits::fifoWriterDrips()
{
    QVERIFY(::mkfifo(QFile::encodeName(notesPath()).constData(), 0600) == 0);
    const int writer =
        ::open(QFile::encodeName(notesPath()).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(writer >= 0);
    std::atomic<bool> stop = false;
    std::thread drip([&] {
        const char line[] = "drop\r\n";
        for (size_t at = 0; !stop; at = (at + 1) % (sizeof line - 1)) {
            if (::write(writer, line + at, 1) != 1)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(store::MaxLoadWaitMsecs * 3 / 4));
        }
    });
    NotesDriver driver({"session", notesPath()});
    // Without a limit in all, the load would take what comes for ever: finish gives up.
    const bool finished = driver.finish();
    stop = true;
    drip.join();
    ::close(writer);
    QVERIFY(finished);
    const QString output = QString::fromLocal8Bit(driver.output());
    QVERIFY2(output.startsWith("loading\nload: ") && output.contains(notesPath() + " was read: ") &&
                 output.endsWith("came too slowly: not whole after 5 seconds\n"),
             qPrintable(output));
}

QTEST_GUILESS_MAIN(tst_HostileWaits)
#include "tst_hostile_waits.moc"
