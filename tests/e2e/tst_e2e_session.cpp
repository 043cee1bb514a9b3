#include "tests/e2e/tst_e2e.h"

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/image_match.h"
#include "tests/e2e/session_manager.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// How the program ends, or does not, when the system asks: termination signals at every
// stage of its life, and a session manager's checkpoint and shutdown.

namespace {

// The file's time is set long ago, so that any rewrite shows.
const QDateTime LongAgo(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);

bool setLongAgo(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(LongAgo, QFileDevice::FileModificationTime);
}

bool untouchedSinceLongAgo(const QString& path)
{
    return QFileInfo(path).lastModified().toUTC() == LongAgo;
}

// The write end of a FIFO, opened once the program has opened the read end: a writer that
// never writes, so the program's read waits.
class SilentWriter {
public:
    explicit SilentWriter(const QString& path)
        : path_(path.toLocal8Bit())
    {
    }
    ~SilentWriter()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Without blocking, opening for writing succeeds only once a reader has the FIFO open.
    bool openOnceRead()
    {
        return QTest::qWaitFor(
            [this] { return (fd_ = ::open(path_.constData(), O_WRONLY | O_NONBLOCK)) >= 0; },
            20000);
    }

private:
    QByteArray path_;
    int fd_ = -1;
};

} // namespace

void tst_E2e::terminationBeforeWindowEndsAtOnce_data()
{
    QTest::addColumn<QString>("waitingFor");
    QTest::addColumn<int>("signalNumber");

    QTest::newRow("SIGTERM during a load that waits") << u"load"_s << SIGTERM;
    QTest::newRow("SIGHUP during a load that waits") << u"load"_s << SIGHUP;
    QTest::newRow("SIGTERM with the start-up message open") << u"message"_s << SIGTERM;
    QTest::newRow("SIGHUP with the start-up message open") << u"message"_s << SIGHUP;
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
        QVERIFY2(pad.start(), qPrintable(pad.report()));
        QVERIFY2(writer.openOnceRead(), qPrintable(pad.report()));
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
    QVERIFY(writeFile(notesPath(folder), Pervaya + "\r\n"));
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
    QVERIFY(writeFile(notesPath(folder), notes));
    QVERIFY(setLongAgo(notesPath(folder)));
    SessionManager manager;
    QVERIFY2(manager.start(), qPrintable(manager.errorString()));

    MernotProcess pad(*server_, executable_, folder.path());
    pad.setEnvironment(u"SESSION_MANAGER"_s, manager.address());
    pad.setEnvironment(u"ICEAUTHORITY"_s, folder.filePath(u".ICEauthority"_s));
    QVERIFY2(pad.start(), qPrintable(pad.report()));
    // The toolkit waits for the manager's answer while it starts.
    QVERIFY2(manager.waitForClient(), qPrintable(manager.errorString() + pad.report()));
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
    QCOMPARE(readFile(notesPath(folder)), expected);
    QCOMPARE(untouchedSinceLongAgo(notesPath(folder)), savedAtCheckpoint.isEmpty());
    QVERIFY(setLongAgo(notesPath(folder)));

    if (!afterCheckpoint.isEmpty())
        QVERIFY2(typeLine(afterCheckpoint), qPrintable(pad.report()));
    expected += savedAtShutdown;
    // The end of the session: the last "save yourself" writes what changed since the
    // checkpoint, and "die" ends the program without writing again.
    QCOMPARE(manager.saveYourself(true), std::optional<bool>(true));
    QVERIFY2(pad.isRunning(), qPrintable(pad.report()));
    QCOMPARE(readFile(notesPath(folder)), expected);
    QCOMPARE(untouchedSinceLongAgo(notesPath(folder)), savedAtShutdown.isEmpty());
    QVERIFY(setLongAgo(notesPath(folder)));
    QVERIFY2(manager.die(), qPrintable(manager.errorString() + pad.report()));
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QCOMPARE(readFile(notesPath(folder)), expected);
    QVERIFY(untouchedSinceLongAgo(notesPath(folder)));
    QCOMPARE(folderEntries(folder), QStringList{u"Mernot.dat"_s});
}

void tst_E2e::sessionEndDuringStartupMessageEnds()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    SessionManager manager;
    QVERIFY2(manager.start(), qPrintable(manager.errorString()));
    MernotProcess pad(*server_, executable_, folder.path());
    pad.setEnvironment(u"SESSION_MANAGER"_s, manager.address());
    pad.setEnvironment(u"ICEAUTHORITY"_s, folder.filePath(u".ICEauthority"_s));
    QVERIFY2(pad.start(), qPrintable(pad.report()));
    QVERIFY2(manager.waitForClient(), qPrintable(manager.errorString() + pad.report()));
    // No notes file: the program reports it before the window shows.
    QVERIFY2(pad.waitForOtherWindow(), qPrintable(pad.report()));

    QCOMPARE(manager.saveYourself(true), std::optional<bool>(true));
    QVERIFY2(manager.die(), qPrintable(manager.errorString() + pad.report()));
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QCOMPARE(folderEntries(folder), QStringList());
}
