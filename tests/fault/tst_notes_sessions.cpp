/*
 * Runs a separate notes program against a scratch folder to check that a save first keeps aside,
 * as a numbered copy, file content its session had not loaded. Each test prepares the notes file,
 * lets one or two driver processes load it, add a line and save, then compares the file, the
 * copies and the folder's entries byte for byte. Where timing matters, a driver started with
 * "wait" pauses after its load until the test sends "go".
 */
#include "store/load_notes.h"
#include "tests/fault/notes_driver.h"
#include "tests/fault/test_files.h"
#include "tests/support/store/test_files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace fault;

namespace {

// Notes a few lines past the load's limit, so that every load cuts them.
std::string notesPastLimit()
{
    std::string notes;
    // The five extra lines are the ones a load leaves out, and their numbers make a wrong cut
    // visible in a comparison.
    for (size_t line = 1; line <= store::MaxLoadedLines + 5; ++line)
        notes += "line " + std::to_string(line) + "\r\n";
    return notes;
}

// The first count lines of notes whose lines all end in CR LF.
std::string firstLines(const std::string& notes, size_t count)
{
    size_t end = 0;
    // Each pass moves end just past the next CR LF: for "a\r\nb\r\n" and a count of 1, find gives
    // 1 and end becomes 3, so "a\r\n" is returned. The notes must hold at least count lines,
    // because a failed find would wrap end round to 1.
    for (size_t line = 0; line < count; ++line)
        end = notes.find("\r\n", end) + 2;
    return notes.substr(0, end);
}

struct stat statOf(const QString& path)
{
    // Zeroed first, so a failed stat reports size 0 and inode 0 rather than leftover memory.
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

} // namespace

// Windows that load the notes and save them, one after the other or side by side, as the
// sessions of a user: no save destroys text that a window did not show.
class tst_NotesSessions : public QObject {
    Q_OBJECT

private slots:
    void init();
    void threeSessionsOverCutLoad();
    void twoWindowsOnCutFile();
    void copyBesideWithoutHardLinks();
    void sparseFileCopiedAsItIs_data();
    void sparseFileCopiedAsItIs();

private:
    QString notesPath() const { return folders_->notesPath(); }
    QString copyPath(int number) const { return folders_->copyPath(number); }
    std::unique_ptr<NotesFolders> folders_;
};

void tst_NotesSessions::init()
{
    // Qt Test calls this before every test function and every data row, so copy numbers start
    // again at 1 each time.
    folders_ = std::make_unique<NotesFolders>();
    QVERIFY(folders_->isValid());
}

void tst_NotesSessions::threeSessionsOverCutLoad()
{
    const std::string original = notesPastLimit();
    QVERIFY(writeBytes(notesPath(), original));
    std::string before = original;
    // The file stays over the limit throughout: a session saves the loaded lines plus its own, one
    // line too many, so the next load cuts exactly that added line and its save must keep another
    // copy.
    for (int session = 1; session <= 3; ++session) {
        const QString line = "added in session " + QString::number(session);
        NotesDriver driver({"session", notesPath(), line});
        const bool done = driver.finish();
        const QString said = driver.errorOutput();
        QVERIFY2(done, qPrintable(said));
        QVERIFY(driver.output().contains("load: Only the first 1000000 lines of "));
        QCOMPARE(said, notesPath() +
                           " held text this window did not show: "
                           "kept it as " +
                           copyPath(session) + "\n");
        // What the file held before the session, whole, with the line of the last session.
        const std::string kept = readString(copyPath(session));
        QVERIFY2(kept == before, qPrintable(describeDifference(kept, before)));
        // From here on before is what this session should have written, and in the next round what
        // the next copy must hold.
        before = firstLines(original, store::MaxLoadedLines) + line.toStdString() + "\r\n";
        const std::string file = readString(notesPath());
        QVERIFY2(file == before, qPrintable(describeDifference(file, before)));
    }
    QCOMPARE(entriesIn(folders_->notes.path()),
             (QStringList{"Mernot.dat", "Mernot.dat.~1~", "Mernot.dat.~2~", "Mernot.dat.~3~"}));
}

void tst_NotesSessions::twoWindowsOnCutFile()
{
    const std::string original = notesPastLimit();
    QVERIFY(writeBytes(notesPath(), original));
    NotesDriver first({"session", notesPath(), "first", "wait"});
    NotesDriver second({"session", notesPath(), "second", "wait"});
    // Both windows must have loaded before either saves; otherwise the second would load the first
    // one's result and have nothing unseen to keep.
    for (NotesDriver* window : {&first, &second}) {
        QVERIFY(window->waitForLine("loading"));
        // Each names the copy its save would keep first, as no copy is there yet.
        QVERIFY(window->waitForLine("load: Only the first 1000000 lines of " +
                                    QFile::encodeName(notesPath()) +
                                    " were read: the file is too large for Mernot. The next "
                                    "save first keeps the whole file as " +
                                    QFile::encodeName(copyPath(1))));
        QVERIFY(window->waitForLine("loaded"));
    }
    first.tell("go");
    QVERIFY2(first.finish(), qPrintable(first.errorOutput()));
    second.tell("go");
    QVERIFY2(second.finish(), qPrintable(second.errorOutput()));

    const std::string cut = firstLines(original, store::MaxLoadedLines);
    QVERIFY(readString(copyPath(1)) == original);
    // The second save finds the first one's file, which it never loaded, so the line "first"
    // survives only in this copy.
    QVERIFY(readString(copyPath(2)) == cut + "first\r\n");
    QVERIFY(readString(notesPath()) == cut + "second\r\n");
}

// A file system with neither hard links nor a rename that keeps an existing name (exFAT
// through FUSE), as strace makes of any: the copy still goes beside the notes, not home.
void tst_NotesSessions::copyBesideWithoutHardLinks()
{
    QVERIFY(writeBytes(notesPath(), "loaded\r\n"));
    // The trace goes to /dev/null because standard error is compared word for word below.
    const QStringList shim{"strace",
                           "-f",
                           "-qq",
                           "-o",
                           "/dev/null",
                           "-e",
                           "inject=link,linkat:error=EPERM",
                           "-e",
                           "inject=renameat2:error=EINVAL"};
    NotesDriver window(shim, {}, {"session", notesPath(), "added", "wait"});
    QVERIFY(window.waitForLine("loading"));
    QVERIFY(window.waitForLine("loaded"));
    // Written only after "loaded", so the window cannot have read this text and its save has to
    // keep it.
    QVERIFY(writeBytes(notesPath(), "written meanwhile\r\n"));
    window.tell("go");
    const bool saved = window.finish();
    const QString said = window.errorOutput();
    QVERIFY2(saved, qPrintable(said));
    QCOMPARE(said,
             notesPath() + " held text this window did not show: kept it as " + copyPath(1) + "\n");
    QCOMPARE(readString(notesPath()), std::string("loaded\r\nadded\r\n"));
    QCOMPARE(readString(copyPath(1)), std::string("written meanwhile\r\n"));
    QCOMPARE(entriesIn(folders_->notes.path()), (QStringList{"Mernot.dat", "Mernot.dat.~1~"}));
    QCOMPARE(entriesIn(folders_->state.path()), QStringList());
}

void tst_NotesSessions::sparseFileCopiedAsItIs_data()
{
    QTest::addColumn<QString>("way");
    // The test compares these strings literally to choose its setup and its inode check, so a
    // changed value must be changed there too.
    QTest::newRow("a new file takes its place") << "rename";
    QTest::newRow("no hard link allowed") << "rename, no link";
    QTest::newRow("written in place") << "in place";
}

void tst_NotesSessions::sparseFileCopiedAsItIs()
{
    QFETCH(QString, way);
    // 2 GiB of nothing but a hole, and a few bytes at the end.
    constexpr off_t Hole = off_t(2) * 1024 * 1024 * 1024;
    {
        QFile file(notesPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Growing the file by resize writes no data, which is what leaves the hole.
        QVERIFY(file.resize(Hole));
        QVERIFY(file.seek(Hole));
        QCOMPARE(file.write("tail"), 4);
    }
    // A second name for the file makes the save write in place, since replacing it by rename would
    // part the two names.
    if (way == "in place")
        QVERIFY(::link(QFile::encodeName(notesPath()), QFile::encodeName(notesPath() + "2")) == 0);
    // Taken before the save, while the notes path still leads to the old inode.
    const struct stat old = statOf(notesPath());
    const QStringList refuseLinks{"strace", "-f",        "-qq",
                                  "-o",     "/dev/null", "--inject=link,linkat:error=EPERM"};
    QElapsedTimer clock;
    clock.start();
    NotesDriver driver(way == "rename, no link" ? refuseLinks : QStringList(), {},
                       {"session", notesPath(), "added"});
    QVERIFY2(driver.finish(), qPrintable(driver.errorOutput()));
    // The time is only reported; no limit is checked.
    qInfo("loaded, kept and saved in %lld ms", clock.elapsed());

    QCOMPARE(readString(notesPath()), std::string("added\r\n"));
    const struct stat copy = statOf(copyPath(1));
    QCOMPARE(copy.st_size, Hole + 4);
    // Only in the plain rename case is the copy the old file itself under a new name; the other
    // two need a new file with its own inode.
    QCOMPARE(copy.st_ino == old.st_ino, way == "rename");
    // st_blocks counts units of 512 bytes, so the bound is 2048 blocks, while a copy with the
    // zeros written out would take over four million.
    QVERIFY2(copy.st_blocks * 512 < 1024 * 1024, qPrintable(QString::number(copy.st_blocks)));
    QFile kept(copyPath(1));
    QVERIFY(kept.open(QIODevice::ReadOnly) && kept.seek(Hole - 4));
    // Reading from four bytes before the end of the hole shows that the zeros and the tail meet at
    // the right offset. The explicit length 8 is needed because the literal begins with a null
    // byte.
    QCOMPARE(kept.readAll(), QByteArray("\0\0\0\0tail", 8));
}

QTEST_GUILESS_MAIN(tst_NotesSessions)
#include "tst_notes_sessions.moc"
