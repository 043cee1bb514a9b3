#include "tests/fault/notes_driver.h"
#include "tests/fault/state_home.h"
#include "tests/fault/test_files.h"
#include "tests/support/store/test_files.h"
#include "tests/support/store/test_users.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace fault;

namespace {

constexpr int Batches = 5;
// The system calls that write or flush the journal. A kill just after the file is made is the
// kill at its first write.
const QStringList JournalCalls{"pwrite64", "fdatasync", "fsync", "ftruncate"};
// More calls of one kind than the journal makes: a run that still dies there is broken.
constexpr int MostCalls = 30;

// The notes after the first batches journalled: "<1>;<2>;..." after the file's text.
QByteArray notesAfter(const QByteArray& loaded, int batches)
{
    QByteArray notes = loaded;
    for (int batch = 1; batch <= batches; ++batch)
        notes += QByteArray::number(batch) + ';';
    return notes;
}

} // namespace

// A window that journals its typing killed at each call that writes or flushes its journal, one run
// each, as a test user: the next start shows the notes as one of the batches left them, whole, or
// the file when none was whole; never a garbled text.
class tst_JournalCrash : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void killedAtEachWrite_data();
    void killedAtEachWrite();

private:
    std::unique_ptr<TestUsers> users_;
};

void tst_JournalCrash::initTestCase()
{
    users_ = std::make_unique<TestUsers>();
    if (!users_->isValid())
        QSKIP(qPrintable("cannot create test users: " + users_->error()));
}

void tst_JournalCrash::killedAtEachWrite_data()
{
    QTest::addColumn<QString>("call");
    for (const QString& call : JournalCalls)
        QTest::newRow(qPrintable(call)) << call;
}

void tst_JournalCrash::killedAtEachWrite()
{
    QFETCH(QString, call);
    const QString user = users_->first();
    const QByteArray loaded = "the file's notes\n";
    int kills = 0;
    for (int count = 1; count <= MostCalls; ++count) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(::chown(QFile::encodeName(dir.path()).constData(), TestUsers::uidOf(user),
                        TestUsers::gidOf(user)) == 0);
        const StateHome state(dir.filePath("state"));
        const QString notes = dir.filePath("Mernot.dat");
        QVERIFY(writeBytes(notes, "the file's notes\r\n"));

        const QString inject = QString("--inject=%1:signal=KILL:when=%2").arg(call).arg(count);
        NotesDriver killed({"strace", "-f", "-qq", "-o", "/dev/null", inject}, user,
                           {"journal", notes, QString::number(Batches)});
        const int status = killed.exitCode();
        QVERIFY2(status == 0 || status == -1, qPrintable(killed.errorOutput()));

        NotesDriver next(user, {"recover", notes});
        QVERIFY2(next.finish(), qPrintable(next.errorOutput()));
        const QByteArray shown = next.output();
        bool whole = shown == "<not restored>";
        for (int batches = 1; batches <= Batches && !whole; ++batches)
            whole = shown == notesAfter(loaded, batches);
        const QString when = QString("killed at %1 %2: ").arg(call).arg(count);
        QVERIFY2(whole, qPrintable(when + "shows " + QString::fromLatin1(shown)));
        QVERIFY(readString(notes) == "the file's notes\r\n"); // only a save writes it
        if (status == 0) {
            // Ran to its end: every batch is there.
            QCOMPARE(shown, notesAfter(loaded, Batches));
            break;
        }
        ++kills;
    }
    QVERIFY2(kills < MostCalls, "the journal was never written whole");
    qInfo("%d kills", kills);
}

QTEST_GUILESS_MAIN(tst_JournalCrash)
#include "tst_journal_crash.moc"
