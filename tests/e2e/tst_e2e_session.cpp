#include "tests/e2e/tst_e2e.h"

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/image_match.h"
#include "tests/e2e/session_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// How the program ends, or does not, when the system asks: termination signals at every
// stage of its life, and a session manager's checkpoint and shutdown.

namespace {

// What a write changes about a file: its inode (a save replaces the file), the time of its
// content and that of its metadata, to the nanosecond. Read without touching the file, so
// that the program sees no change made by anyone else.
QByteArray versionOf(const QString& path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return "<missing>";
    return QByteArray::number(qulonglong(info.st_ino)) + ' ' +
           QByteArray::number(qlonglong(info.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qlonglong(info.st_mtim.tv_nsec)) + ' ' +
           QByteArray::number(qlonglong(info.st_ctim.tv_sec)) + '.' +
           QByteArray::number(qlonglong(info.st_ctim.tv_nsec));
}

// A writer that never writes, holding a FIFO open from before the program starts: the
// program's open of the notes returns at once, and its read then waits for data.
class SilentWriter {
public:
    explicit SilentWriter(const QString& path)
        : path_(path)
    {
    }
    ~SilentWriter()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Opened for reading and writing, which never waits for the other end; not handed on to
    // the program, whose own open is what the test waits for.
    bool open()
    {
        fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CLOEXEC);
        return fd_ >= 0;
    }
    // Waits until the process holds the FIFO open, as its load does.
    bool waitUntilOpenedBy(qint64 pid) const
    {
        const QString target = QFileInfo(path_).canonicalFilePath();
        const QDir descriptors(u"/proc/%1/fd"_s.arg(pid));
        return QTest::qWaitFor(
            [&] {
                const QFileInfoList links = descriptors.entryInfoList(QDir::System);
                return std::any_of(links.begin(), links.end(), [&](const QFileInfo& link) {
                    return link.symLinkTarget() == target;
                });
            },
            20000);
    }

private:
    QString path_;
    int fd_ = -1;
};

} // namespace

void tst_E2e::terminationBeforeWindowEndsAtOnce_data()
{
    QTest::addColumn<QString>("waitingFor");
    QTest::addColumn<int>("signalNumber");

    QTest::newRow("SIGTERM during a load that waits") << u"load"_s << SIGTERM;
    QTest::newRow("SIGHUP during a load that waits") << u"load"_s << SIGHUP;
    QTest::newRow("SIGINT during a load that waits") << u"load"_s << SIGINT;
    QTest::newRow("SIGTERM with the start-up message open") << u"message"_s << SIGTERM;
    QTest::newRow("SIGHUP with the start-up message open") << u"message"_s << SIGHUP;
    QTest::newRow("SIGINT with the start-up message open") << u"message"_s << SIGINT;
}

void tst_E2e::terminationBeforeWindowEndsAtOnce()
{
    QFETCH(QString, waitingFor);
    QFETCH(int, signalNumber);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    MernotProcess pad(*server_, executable_, folder.path());
    SilentWriter writer(notesPath(folder));
    if (waitingFor == u"load"_s) {
        QCOMPARE(::mkfifo(QFile::encodeName(notesPath(folder)).constData(), 0644), 0);
        QVERIFY(writer.open());
        QVERIFY2(pad.start(), qPrintable(pad.report()));
        QVERIFY2(writer.waitUntilOpenedBy(pad.processId()), qPrintable(pad.report()));
    } else {
        // No notes file: the program reports it before the window shows.
        QVERIFY2(pad.start() && pad.waitForOtherWindow(), qPrintable(pad.report()));
    }

    pad.sendSignal(signalNumber);
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    // Nothing was written: the FIFO is still one, and nothing else was made.
    const QStringList entries =
        QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    if (waitingFor == u"load"_s) {
        QCOMPARE(entries, QStringList{u"Mernot.dat"_s});
        struct stat status;
        QCOMPARE(::lstat(QFile::encodeName(notesPath(folder)).constData(), &status), 0);
        QVERIFY(S_ISFIFO(status.st_mode));
    } else {
        QCOMPARE(entries, QStringList());
    }
}

void tst_E2e::terminationAfterFailedSaveEndsWithError()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeBytes(notesPath(folder), Pervaya + "\r\n"));
    MernotProcess pad(*server_, executable_, folder.path());
    QVERIFY2(pad.start() && pad.waitForNoteWindow(), qPrintable(pad.report()));
    QTRY_VERIFY2(pad.grab().countDark(FirstLine) > 20, qPrintable(pad.report()));
    QVERIFY2(pad.keys({u"End"_s}) && pad.type(u"Заметка"_s), qPrintable(pad.report()));

    // A folder where the notes were: every save fails.
    QVERIFY(QFile::remove(notesPath(folder)));
    QVERIFY(QDir(folder.path()).mkdir(u"Mernot.dat"_s));
    QVERIFY2(pad.click(CloseButton), qPrintable(pad.report()));
    QVERIFY2(pad.waitForOtherWindow(), qPrintable(pad.report()));

    pad.sendSignal(SIGTERM);
    QVERIFY2(pad.waitForExit() && pad.exitedWith(1), qPrintable(pad.report()));
    QVERIFY2(pad.output().contains("mernot: "), qPrintable(pad.report()));
    QVERIFY(QFileInfo(notesPath(folder)).isDir());
}

void tst_E2e::sessionCheckpointSavesAndGoesOn_data()
{
    // A line typed before the checkpoint, and one after it; each with its bytes in the file.
    QTest::addColumn<QString>("beforeCheckpoint");
    QTest::addColumn<QByteArray>("savedAtCheckpoint");
    QTest::addColumn<QString>("afterCheckpoint");
    QTest::addColumn<QByteArray>("savedAtShutdown");

    // Letters on the keyboard map: typing them needs no remapping, which can lose a key on
    // a busy machine.
    const QByteArray first = "First note\r\n";
    const QByteArray second = "Second note\r\n";
    QTest::newRow("typed before the checkpoint only")
        << u"First note"_s << first << QString() << QByteArray();
    QTest::newRow("typed before and after the checkpoint")
        << u"First note"_s << first << u"Second note"_s << second;
    QTest::newRow("typed after the checkpoint only")
        << QString() << QByteArray() << u"Second note"_s << second;
    QTest::newRow("nothing typed") << QString() << QByteArray() << QString() << QByteArray();
}

void tst_E2e::sessionCheckpointSavesAndGoesOn()
{
    QFETCH(QString, beforeCheckpoint);
    QFETCH(QByteArray, savedAtCheckpoint);
    QFETCH(QString, afterCheckpoint);
    QFETCH(QByteArray, savedAtShutdown);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray notes = Pervaya + "\r\n" + Vtoraya + "\r\n";
    QVERIFY(writeBytes(notesPath(folder), notes));
    QByteArray version = versionOf(notesPath(folder));
    SessionManager manager;
    MernotProcess pad(*server_, executable_, folder.path());
    const QString error = startInSession(manager, pad, folder);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(pad.waitForNoteWindow(), qPrintable(pad.report()));
    QTRY_VERIFY2(pad.grab().countDark(SecondLine) > 20, qPrintable(pad.report()));

    // Typing a line and moving to the next: once the sheet has moved, all keys are taken.
    const auto typeLine = [&pad](const QString& text) {
        const WindowShot before = pad.grab();
        return pad.type(text) && pad.keys({u"Return"_s}) && QTest::qWaitFor([&] {
                   return imagematch::rowsEqual(pad.grab().viewport(), 0, before.viewport(),
                                                LineStep, LineStep);
               });
    };
    // The caret to the end of the notes, a line below the last.
    QVERIFY2(pad.keys({u"ctrl+End"_s}), qPrintable(pad.report()));
    if (!beforeCheckpoint.isEmpty())
        QVERIFY2(typeLine(beforeCheckpoint), qPrintable(pad.report()));
    QByteArray expected = notes + savedAtCheckpoint;

    QCOMPARE(manager.saveYourself(false), std::optional<bool>(true));
    QVERIFY2(pad.isRunning(), qPrintable(pad.report()));
    QCOMPARE(readBytes(notesPath(folder)), expected);
    QCOMPARE(versionOf(notesPath(folder)) == version, savedAtCheckpoint.isEmpty());
    version = versionOf(notesPath(folder));

    if (!afterCheckpoint.isEmpty())
        QVERIFY2(typeLine(afterCheckpoint), qPrintable(pad.report()));
    expected += savedAtShutdown;
    // The end of the session: the last "save yourself" writes what changed since the
    // checkpoint, and "die" ends the program without writing again.
    QCOMPARE(manager.saveYourself(true), std::optional<bool>(true));
    QVERIFY2(pad.isRunning(), qPrintable(pad.report()));
    QCOMPARE(readBytes(notesPath(folder)), expected);
    QCOMPARE(versionOf(notesPath(folder)) == version, savedAtShutdown.isEmpty());
    version = versionOf(notesPath(folder));
    QVERIFY2(manager.die(), qPrintable(manager.errorString() + pad.report()));
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QCOMPARE(readBytes(notesPath(folder)), expected);
    QCOMPARE(versionOf(notesPath(folder)), version);
    QCOMPARE(filesIn(folder.path()), QStringList{u"Mernot.dat"_s});
}

void tst_E2e::sessionEndDuringStartupMessageEnds()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    SessionManager manager;
    MernotProcess pad(*server_, executable_, folder.path());
    const QString error = startInSession(manager, pad, folder);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // No notes file: the program reports it before the window shows.
    QVERIFY2(pad.waitForOtherWindow(), qPrintable(pad.report()));

    QCOMPARE(manager.saveYourself(true), std::optional<bool>(true));
    QVERIFY2(manager.die(), qPrintable(manager.errorString() + pad.report()));
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QCOMPARE(filesIn(folder.path()), QStringList());
}

// The rest of a large load goes into the sheet after the first paint, which takes seconds for
// 20 MB; a signal meanwhile, with nothing typed, ends the program writing nothing (how soon is
// the benchmark's to say).
void tst_E2e::terminationDuringFillEndsAtOnce()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeBytes(notesPath(folder), twentyMegabytesOfLines()));
    const QByteArray version = versionOf(notesPath(folder));
    MernotProcess pad(*server_, executable_, folder.path());
    QVERIFY2(pad.start() && pad.waitForNoteWindow(), qPrintable(pad.report()));

    pad.sendSignal(SIGTERM);
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QCOMPARE(versionOf(notesPath(folder)), version);
    QCOMPARE(filesIn(folder.path()), QStringList{u"Mernot.dat"_s});
}

// The session manager goes away (killed, or crashed) while the program runs: the program
// saves what changed, as at a checkpoint, and goes on without it.
void tst_E2e::sessionManagerLostSavesAndGoesOn()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray notes = Pervaya + "\r\n";
    QVERIFY(writeBytes(notesPath(folder), notes));
    SessionManager manager;
    MernotProcess pad(*server_, executable_, folder.path());
    const QString error = startInSession(manager, pad, folder);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(pad.waitForNoteWindow(), qPrintable(pad.report()));
    QTRY_VERIFY2(pad.grab().countDark(FirstLine) > 20, qPrintable(pad.report()));
    QVERIFY2(pad.keys({u"ctrl+End"_s}) && pad.type(u"First note"_s), qPrintable(pad.report()));
    QTRY_VERIFY2(pad.grab().countDark(SecondLine) > 20, qPrintable(pad.report()));

    manager.breakConnection();
    QTRY_COMPARE_WITH_TIMEOUT(readBytes(notesPath(folder)), notes + "First note", 10000);
    QTest::qWait(500);
    QVERIFY2(pad.isRunning(), qPrintable(pad.report()));
    QVERIFY2(pad.output().contains("going on without it"), qPrintable(pad.report()));

    // Without a session manager the program still ends as it always does.
    QVERIFY2(pad.type(u"!"_s), qPrintable(pad.report()));
    QTest::qWait(500); // the key taken before the signal
    pad.sendSignal(SIGTERM);
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QCOMPARE(readBytes(notesPath(folder)), notes + "First note!");
}
