#include "tests/fault/notes_driver.h"
#include "tests/fault/sheet_text.h"
#include "tests/fault/test_files.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>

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
};

void tst_TwoInstances::readersSeeWholeVersions()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString notes = dir.filePath("Mernot.dat");
    const std::string first = makeSheet('a', FirstBytes);
    const std::string second = makeSheet('b', SecondBytes);
    QVERIFY(writeFile(notes, first));

    const QString msecs = QString::number(SaveMsecs);
    NotesDriver a({"repeat", notes, "a", QString::number(FirstBytes), msecs});
    NotesDriver b({"repeat", notes, "b", QString::number(SecondBytes), msecs});
    QDeadlineTimer deadline(SaveMsecs + 60'000);
    int reads = 0;
    int firstSeen = 0;
    while (a.isRunning() || b.isRunning()) {
        QVERIFY2(!deadline.hasExpired(), "the saving programs do not end");
        const std::string file = readFile(notes);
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

QTEST_GUILESS_MAIN(tst_TwoInstances)
#include "tst_two_instances.moc"
