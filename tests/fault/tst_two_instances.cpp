#include "tests/fault/notes_driver.h"
#include "tests/fault/sheet_text.h"
#include "tests/fault/test_files.h"
#include "tests/support/store/test_files.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <unistd.h>
#include <vector>

using namespace fault;

namespace {

// Two sheets of different sizes, so that a cut or a mixture matches neither.
constexpr size_t FirstBytes = 1024 * 1024;
constexpr size_t SecondBytes = 1536 * 1024;
constexpr int SaveMsecs = 3000;

} // namespace

// Two programs saving to the same file over and over: a reader always finds one whole
// version, and neither save ever fails for the other's sake.
class tst_TwoInstances : public QObject {
    Q_OBJECT

private slots:
    void readersSeeWholeVersions();
    void bothTextsKept_data();
    void bothTextsKept();
};

void tst_TwoInstances::readersSeeWholeVersions()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString notes = dir.filePath("Mernot.dat");
    const std::string first = makeSheet('a', FirstBytes);
    const std::string second = makeSheet('b', SecondBytes);
    QVERIFY(writeBytes(notes, first));

    const QString msecs = QString::number(SaveMsecs);
    NotesDriver a({"repeat", notes, "a", QString::number(FirstBytes), msecs});
    NotesDriver b({"repeat", notes, "b", QString::number(SecondBytes), msecs});
    QDeadlineTimer deadline(SaveMsecs + 60'000);
    int reads = 0;
    int firstSeen = 0;
    while (a.isRunning() || b.isRunning()) {
        QVERIFY2(!deadline.hasExpired(), "the saving programs do not end");
        const std::string file = readString(notes);
        const bool isFirst = file == first;
        QVERIFY2(isFirst || file == second,
                 qPrintable(QString("read %1: %2")
                                .arg(reads)
                                .arg(describeDifference(
                                    file, file.size() < SecondBytes ? first : second))));
        ++reads;
        firstSeen += isFirst;
        a.poll();
        b.poll();
    }
    qInfo("%d reads, %d of the first version", reads, firstSeen);

    QVERIFY2(a.finish(), qPrintable(a.errorOutput()));
    QVERIFY2(b.finish(), qPrintable(b.errorOutput()));
    // Both really saved, so the reads above raced real saves.
    QVERIFY(a.output().trimmed().toInt() > 0);
    QVERIFY(b.output().trimmed().toInt() > 0);
    QCOMPARE(entriesIn(dir.path()), QStringList{"Mernot.dat"});
}

void tst_TwoInstances::bothTextsKept_data()
{
    QTest::addColumn<bool>("inPlace");  // a second link: the saves write into the file
    QTest::addColumn<bool>("askToEnd"); // both asked to end first, as at a logout

    QTest::newRow("renamed") << false << false;
    QTest::newRow("renamed, asked to end") << false << true;
    QTest::newRow("in place") << true << false;
    QTest::newRow("in place, asked to end") << true << true;
}

// Two windows that loaded the same notes save different texts at the same moment: one text
// ends up in the file, the other in a copy, whichever save comes first.
void tst_TwoInstances::bothTextsKept()
{
    QFETCH(bool, inPlace);
    QFETCH(bool, askToEnd);
    constexpr int Runs = 20;
    const std::string loaded = makeSheet('l', 64 * 1024);
    for (int run = 0; run < Runs; ++run) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString notes = dir.filePath("Mernot.dat");
        QVERIFY(writeBytes(notes, loaded));
        if (inPlace)
            QVERIFY(::link(QFile::encodeName(notes).constData(),
                           QFile::encodeName(dir.filePath("second link")).constData()) == 0);
        NotesDriver a({"session", notes, "from a", "wait"});
        NotesDriver b({"session", notes, "from b", "wait"});
        for (NotesDriver* driver : {&a, &b}) {
            QVERIFY(driver->waitForLine("loading"));
            QVERIFY(driver->waitForLine("loaded"));
            if (askToEnd)
                ::kill(pid_t(driver->pid()), SIGTERM);
        }
        a.tell("go");
        b.tell("go");
        QVERIFY2(a.finish(), qPrintable(a.errorOutput()));
        QVERIFY2(b.finish(), qPrintable(b.errorOutput()));
        std::vector<std::string> kept;
        for (const QString& name : entriesIn(dir.path()))
            if (name.startsWith("Mernot.dat"))
                kept.push_back(readString(dir.filePath(name)));
        for (const char* line : {"from a\r\n", "from b\r\n"})
            QVERIFY2(std::find(kept.begin(), kept.end(), loaded + line) != kept.end(),
                     qPrintable(QString("run %1: %2 lost").arg(run).arg(QString(line).trimmed())));
    }
}

QTEST_GUILESS_MAIN(tst_TwoInstances)
#include "tst_two_instances.moc"
