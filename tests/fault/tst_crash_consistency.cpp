#include "tests/fault/notes_driver.h"
#include "tests/fault/sheet_text.h"
#include "tests/fault/test_files.h"
#include "tests/support/store/test_files.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

using namespace fault;
using std::chrono::microseconds;

namespace {

constexpr size_t SheetBytes = 20 * 1024 * 1024;
constexpr int Kills = 200;
constexpr int TimedSaves = 6; // an even number, so that the old sheet is in place after them
// Kills are spread a little past a typical save, so that some land after it.
constexpr double KillWindow = 1.25;

} // namespace

// A save killed at any moment leaves the whole old file or the whole new one, and at
// most the one temporary file it was writing, which the next save removes.
class tst_CrashConsistency : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void killedSaveLeavesOldOrNewFile();

private:
    QString notesPath() const { return dir_.filePath("Mernot.dat"); }
    const std::string& sheet(bool old) const { return old ? oldSheet_ : newSheet_; }
    // Saves the sheet of that label once, to the end; returns how long the save took, or
    // zero if the driver failed.
    microseconds timeSave(char label);
    // The median of a few whole saves, which leave the old sheet in place: a disk's
    // flushes now and then take many times as long as usual.
    microseconds measureTypicalSave();
    // Starts a save of the sheet the file does not hold, kills it after delay, and checks
    // the file and the folder; holdsOld tells which sheet the file holds, before and after.
    void killSave(microseconds delay, bool& holdsOld);
    void checkTemporaries(qint64 killedPid, const QStringList& before);

    QTemporaryDir dir_;
    const std::string oldSheet_ = makeSheet('o', SheetBytes);
    const std::string newSheet_ = makeSheet('n', SheetBytes);
};

void tst_CrashConsistency::initTestCase()
{
    QVERIFY(dir_.isValid());
}

microseconds tst_CrashConsistency::timeSave(char label)
{
    NotesDriver driver({"save", notesPath(), QString(label), QString::number(SheetBytes)});
    if (!driver.waitUntilSaving())
        return {};
    QElapsedTimer clock;
    clock.start();
    if (!driver.finish())
        return {};
    return microseconds(clock.nsecsElapsed() / 1000);
}

microseconds tst_CrashConsistency::measureTypicalSave()
{
    std::vector<microseconds> taken;
    for (int save = 0; save < TimedSaves; ++save) {
        taken.push_back(timeSave(save % 2 == 0 ? 'n' : 'o'));
        if (taken.back().count() == 0)
            return {};
    }
    std::sort(taken.begin(), taken.end());
    qInfo("a save takes %lld ms, from %lld to %lld",
          qlonglong(taken[TimedSaves / 2].count() / 1000), qlonglong(taken.front().count() / 1000),
          qlonglong(taken.back().count() / 1000));
    return taken[TimedSaves / 2];
}

void tst_CrashConsistency::checkTemporaries(qint64 killedPid, const QStringList& before)
{
    const QStringList temporaries = temporariesIn(dir_.path());
    QStringList expected = temporaries + QStringList{"Mernot.dat"};
    expected.sort();
    QCOMPARE(entriesIn(dir_.path()), expected);
    const bool killedLeftOne =
        std::any_of(temporaries.begin(), temporaries.end(),
                    [&](const QString& name) { return pidOfTemporary(name) == killedPid; });
    if (killedLeftOne) {
        // The killed save created its temporary after removing the stale ones.
        QCOMPARE(temporaries.size(), 1);
    } else {
        // Killed before it got that far: only older leftovers may remain.
        for (const QString& name : temporaries)
            QVERIFY2(before.contains(name), qPrintable(name + " appeared without its save"));
    }
}

void tst_CrashConsistency::killSave(microseconds delay, bool& holdsOld)
{
    const QStringList temporariesBefore = temporariesIn(dir_.path());
    NotesDriver driver({"save", notesPath(), holdsOld ? "n" : "o", QString::number(SheetBytes)});
    QVERIFY2(driver.waitUntilSaving(), qPrintable(driver.errorOutput()));
    std::this_thread::sleep_for(delay);
    driver.kill();
    driver.finish();

    const std::string file = readString(notesPath());
    const bool isOld = file == oldSheet_;
    QVERIFY2(isOld || file == newSheet_,
             qPrintable(QString("killed after %1 us: %2")
                            .arg(delay.count())
                            .arg(describeDifference(file, sheet(holdsOld)))));
    holdsOld = isOld;
    checkTemporaries(driver.pid(), temporariesBefore);
}

void tst_CrashConsistency::killedSaveLeavesOldOrNewFile()
{
    const microseconds typical = measureTypicalSave();
    QVERIFY2(typical.count() > 0, "the save driver failed");
    QVERIFY(readString(notesPath()) == oldSheet_);

    bool holdsOld = true;
    int interrupted = 0;
    for (int kill = 0; kill < Kills; ++kill) {
        // Kill n lands somewhere in the n-th of Kills equal slices of the window.
        const double slice = (kill + QRandomGenerator::global()->generateDouble()) / Kills;
        const bool heldOld = holdsOld;
        killSave(microseconds(qint64(slice * KillWindow * double(typical.count()))), holdsOld);
        if (QTest::currentTestFailed())
            return;
        interrupted += holdsOld == heldOld;
    }
    qInfo("%d of %d saves were killed before they replaced the file", interrupted, Kills);
    // Guards against a test that proves nothing because every kill came too late.
    QVERIFY(interrupted > 0);

    // The next whole save removes whatever the killed ones left.
    QVERIFY(timeSave(holdsOld ? 'n' : 'o').count() > 0);
    QCOMPARE(entriesIn(dir_.path()), QStringList{"Mernot.dat"});
    QVERIFY(readString(notesPath()) == sheet(!holdsOld));
}

QTEST_GUILESS_MAIN(tst_CrashConsistency)
#include "tst_crash_consistency.moc"
