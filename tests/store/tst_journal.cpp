#include "store/journal.h"
#include "store/load_notes.h"
#include "store/notes_file.h"
#include "store/state_folder.h"
#include "store/text_digest.h"
#include "tests/support/store/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <bit>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using store::TextEdit;

Q_DECLARE_METATYPE(std::vector<TextEdit>)

namespace {

// The text a load gives of bytes, and what a journal's base says of it.
struct Loaded {
    std::string lines;
    store::JournalBase base;
};

Loaded loadFile(const QString& path)
{
    Loaded loaded;
    store::LoadReport report;
    store::LoadNotes(path.toStdString(), loaded.lines, &report);
    loaded.base = {store::TextDigest::of(loaded.lines), loaded.lines.size(), report.stamp};
    return loaded;
}

std::string applied(std::string text, const std::vector<TextEdit>& edits)
{
    if (!store::applyEdits(text, edits))
        return "<does not fit>";
    return text;
}

} // namespace

// The recovery journal: edits folded as typing makes them and applied in order; written in
// batches that survive a crash whole or not at all; found again by the next start, private
// and only when no running window holds it.
class tst_Journal : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void appliesEdits_data();
    void appliesEdits();
    void foldsTyping_data();
    void foldsTyping();
    void nextStartFindsWhatWasTyped();
    void batchCutShortIsLeftOut_data();
    void batchCutShortIsLeftOut();
    void changedFileIsRebuiltFromTheCopy();
    void formerVersionsJournalIsRead_data();
    void formerVersionsJournalIsRead();
    void longPathKeepsItsFormerName();
    void heldOrForeignJournalsAreLeftAlone();
    void restartAndRemoveLeaveNothing();
    void notesFileRestoresAndKeeps();

private:
    QString notesPath() const { return dir_->filePath("Mernot.dat"); }
    QString stateFolder() const { return dir_->filePath("state/mernot"); }
    QStringList journals() const;
    std::unique_ptr<QTemporaryDir> dir_;
};

void tst_Journal::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    qputenv("XDG_STATE_HOME", dir_->filePath("state").toLocal8Bit());
}

void tst_Journal::cleanup()
{
    qunsetenv("XDG_STATE_HOME");
    dir_.reset();
}

QStringList tst_Journal::journals() const
{
    return QDir(stateFolder()).entryList({"*.journal*"}, QDir::Files | QDir::Hidden);
}

void tst_Journal::appliesEdits_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::vector<TextEdit>>("edits");
    QTest::addColumn<QByteArray>("result");

    QTest::newRow("typed at the end")
        << QByteArray("ab\n") << std::vector<TextEdit>{{3, 0, "cd"}} << QByteArray("ab\ncd");
    QTest::newRow("replaced in the middle")
        << QByteArray("one\ntwo\n") << std::vector<TextEdit>{{1, 5, "X"}} << QByteArray("oXo\n");
    // Edits far apart and back again, as a gap buffer meets them.
    QTest::newRow("back and forth")
        << QByteArray("0123456789") << std::vector<TextEdit>{{9, 1, "z"}, {0, 1, "a"}, {5, 0, "-"}}
        << QByteArray("a1234-5678z");
    QTest::newRow("everything removed")
        << QByteArray("all\n") << std::vector<TextEdit>{{0, 4, ""}} << QByteArray();
    QTest::newRow("past the end") << QByteArray("ab")
                                  << std::vector<TextEdit>{{1, 0, "x"}, {2, 2, ""}}
                                  << QByteArray("<does not fit>");
}

void tst_Journal::appliesEdits()
{
    QFETCH(QByteArray, text);
    QFETCH(std::vector<TextEdit>, edits);
    QFETCH(QByteArray, result);
    QCOMPARE(QByteArray::fromStdString(applied(text.toStdString(), edits)), result);
}

void tst_Journal::foldsTyping_data()
{
    QTest::addColumn<std::vector<TextEdit>>("edits");
    QTest::addColumn<int>("folded"); // how many edits are kept

    QTest::newRow("keys typed in a row")
        << std::vector<TextEdit>{{4, 0, "a"}, {5, 0, "b"}, {6, 0, "c"}} << 1;
    QTest::newRow("typed, then erased with backspace")
        << std::vector<TextEdit>{{4, 0, "abc"}, {6, 1, ""}, {5, 1, ""}} << 1;
    QTest::newRow("erased past what was typed")
        << std::vector<TextEdit>{{4, 0, "a"}, {3, 2, ""}} << 2;
    QTest::newRow("typed elsewhere") << std::vector<TextEdit>{{4, 0, "a"}, {0, 0, "b"}} << 2;
    QTest::newRow("a selection replaced, then typing")
        << std::vector<TextEdit>{{2, 3, "x"}, {3, 0, "y"}} << 1;
}

// However folded, the edits make the same text as they do one by one.
void tst_Journal::foldsTyping()
{
    QFETCH(std::vector<TextEdit>, edits);
    QFETCH(int, folded);
    std::vector<TextEdit> kept;
    for (const TextEdit& edit : edits)
        store::addEdit(kept, edit);
    QCOMPARE(int(kept.size()), folded);
    const std::string text = "0123456789\n";
    QCOMPARE(applied(text, kept), applied(text, edits));
}

void tst_Journal::nextStartFindsWhatWasTyped()
{
    QVERIFY(writeBytes(notesPath(), "first\r\nsecond\r\n"));
    const Loaded loaded = loadFile(notesPath());
    {
        store::Journal journal(notesPath().toStdString());
        journal.restart(loaded.base);
        QVERIFY(journal.path().empty()); // nothing written before the first edit
        QVERIFY(journal.append(std::vector<TextEdit>{{13, 0, "third"}}));
        QVERIFY(journal.append(std::vector<TextEdit>{{0, 5, "1st"}}));
        QCOMPARE(QFileInfo(QString::fromStdString(journal.path())).absolutePath(), stateFolder());
        struct stat info;
        QVERIFY(::stat(journal.path().c_str(), &info) == 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
    } // a crash leaves the file as the object does

    std::vector<store::LeftJournal> left =
        store::Journal::findLeft(notesPath().toStdString(), loaded.lines, loaded.base.digest);
    QCOMPARE(left.size(), size_t(1));
    QVERIFY(left[0].readable);
    QVERIFY(left[0].matchesLoad);
    QCOMPARE(QByteArray::fromStdString(left[0].text), "1st\nsecond\nthird");
    QCOMPARE(readBytes(notesPath()), "first\r\nsecond\r\n"); // never written
}

void tst_Journal::batchCutShortIsLeftOut_data()
{
    QTest::addColumn<int>("cut"); // bytes cut from the end of the journal
    // The last batch: 16 bytes of its length and digest, 24 of its edit's numbers, 6 bytes.
    for (const int cut : {1, 6, 7, 30, 45, 46})
        QTest::addRow("%d bytes cut", cut) << cut;
}

// A crash during the write of a batch leaves part of it: the next start shows the notes as
// the last whole batch left them, never a garbled text, and carries on after it.
void tst_Journal::batchCutShortIsLeftOut()
{
    QFETCH(int, cut);
    QVERIFY(writeBytes(notesPath(), "notes\r\n"));
    const Loaded loaded = loadFile(notesPath());
    std::string path;
    {
        store::Journal journal(notesPath().toStdString());
        journal.restart(loaded.base);
        QVERIFY(journal.append(std::vector<TextEdit>{{6, 0, "whole"}}));
        QVERIFY(journal.append(std::vector<TextEdit>{{0, 0, "CUT me"}}));
        path = journal.path();
    }
    QVERIFY(::truncate(path.c_str(), QFileInfo(QString::fromStdString(path)).size() - cut) == 0);

    std::vector<store::LeftJournal> left =
        store::Journal::findLeft(notesPath().toStdString(), loaded.lines, loaded.base.digest);
    QCOMPARE(left.size(), size_t(1));
    QCOMPARE(QByteArray::fromStdString(left[0].text), "notes\nwhole");
    // Carried on, the next batch follows the last whole one.
    {
        store::Journal again(notesPath().toStdString());
        again.adopt(std::move(left[0]), loaded.base);
        QVERIFY(again.append(std::vector<TextEdit>{{11, 0, "!"}}));
    }
    left = store::Journal::findLeft(notesPath().toStdString(), loaded.lines, loaded.base.digest);
    QCOMPARE(left.size(), size_t(1));
    QCOMPARE(QByteArray::fromStdString(left[0].text), "notes\nwhole!");
}

// The journal keeps a copy of the file it started from: when someone changes the file before
// the next start, the notes as they were are still there to be kept.
void tst_Journal::changedFileIsRebuiltFromTheCopy()
{
    QVERIFY(writeBytes(notesPath(), "old\r\nlines\r\n\x1aignored"));
    const Loaded loaded = loadFile(notesPath());
    {
        store::Journal journal(notesPath().toStdString());
        journal.restart(loaded.base);
        QVERIFY(journal.append(std::vector<TextEdit>{{4, 5, "words"}}));
    }
    QVERIFY(writeBytes(notesPath(), "someone else's\r\n"));
    const Loaded now = loadFile(notesPath());
    const std::vector<store::LeftJournal> left =
        store::Journal::findLeft(notesPath().toStdString(), now.lines, now.base.digest);
    QCOMPARE(left.size(), size_t(1));
    QVERIFY(!left[0].matchesLoad);
    QVERIFY(left[0].rebuilt);
    QCOMPARE(QByteArray::fromStdString(left[0].text), "old\nwords\n");

    // A file changed before the journal's first write leaves it no copy of its start.
    QFile::remove(QString::fromStdString(left[0].path));
    {
        store::Journal journal(notesPath().toStdString());
        journal.restart(now.base);
        QVERIFY(writeBytes(notesPath(), "changed meanwhile\r\n"));
        QVERIFY(journal.append(std::vector<TextEdit>{{0, 0, "x"}}));
    }
    const Loaded last = loadFile(notesPath());
    const std::vector<store::LeftJournal> unrebuilt =
        store::Journal::findLeft(notesPath().toStdString(), last.lines, last.base.digest);
    QCOMPARE(unrebuilt.size(), size_t(1));
    QVERIFY(unrebuilt[0].readable);
    QVERIFY(!unrebuilt[0].rebuilt);
}

void tst_Journal::formerVersionsJournalIsRead_data()
{
    QTest::addColumn<QByteArray>("notes"); // the notes file at the next start
    QTest::addColumn<bool>("matchesLoad");

    QTest::newRow("file as the journal began")
        << QByteArray("first line\r\nsecond line\r\n") << true;
    QTest::newRow("file changed since") << QByteArray("someone else's\r\n") << false;
}

// A journal that a version before the present digest left, killed while "typed " went in
// before "first line\r\nsecond line\r\n" and "second" became "2nd": upgraded in between, the
// next start still finds what was typed, and carries the journal on in its own digest.
void tst_Journal::formerVersionsJournalIsRead()
{
    QFETCH(QByteArray, notes);
    QFETCH(bool, matchesLoad);
    if constexpr (std::endian::native != std::endian::little)
        QSKIP("the journal was written on a little-endian machine");
    static const char former[] = "MERNOT JOURNAL 1"
                                 "\x5d\x75\x7f\x87\x9b\xa3\x8a\x46\x17\x00\x00\x00\x00\x00\x00\x00"
                                 "\x19\x00\x00\x00\x00\x00\x00\x00\xd3\xb8\xa3\xa6\x61\xac\x48\x0c"
                                 "first line\r\nsecond line\r\n"
                                 "\x28\xe8\xd3\xc6\xa0\x2c\x50\x3b"
                                 "\x1e\x00\x00\x00\x00\x00\x00\x00\xa5\xaa\xf5\xaf\x3a\xfd\xe7\x24"
                                 "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                                 "\x06\x00\x00\x00\x00\x00\x00\x00typed "
                                 "\x1b\x00\x00\x00\x00\x00\x00\x00\xaa\xa5\xc3\x9c\x72\xc3\x8f\xf2"
                                 "\x11\x00\x00\x00\x00\x00\x00\x00\x06\x00\x00\x00\x00\x00\x00\x00"
                                 "\x03\x00\x00\x00\x00\x00\x00\x00"
                                 "2nd";
    QVERIFY(writeBytes(notesPath(), notes));
    const std::string folder = store::StateFolder::prepare();
    QVERIFY(!folder.empty());
    const std::string journalPath =
        folder + "/" + store::StateFolder::nameFor(notesPath().toStdString(), ".journal");
    QVERIFY(writeBytes(QString::fromStdString(journalPath), QByteArray(former, sizeof former - 1)));

    const Loaded loaded = loadFile(notesPath());
    std::vector<store::LeftJournal> left =
        store::Journal::findLeft(notesPath().toStdString(), loaded.lines, loaded.base.digest);
    QCOMPARE(left.size(), size_t(1));
    QVERIFY(left[0].readable);
    QCOMPARE(left[0].matchesLoad, matchesLoad);
    QVERIFY(left[0].rebuilt);
    QCOMPARE(QByteArray::fromStdString(left[0].text), "typed first line\n2nd line\n");
    if (!matchesLoad)
        return;
    {
        store::Journal carried(notesPath().toStdString());
        carried.adopt(std::move(left[0]), loaded.base);
        QVERIFY(carried.append(std::vector<TextEdit>{{26, 0, "more"}}));
    }
    left = store::Journal::findLeft(notesPath().toStdString(), loaded.lines, loaded.base.digest);
    QCOMPARE(left.size(), size_t(1));
    QCOMPARE(QByteArray::fromStdString(left[0].text), "typed first line\n2nd line\nmore");
}

// A path too long for one name gets a hash in its journal's name, which must stay the one
// earlier versions gave: their journals are found by it.
void tst_Journal::longPathKeepsItsFormerName()
{
    std::string path = "/home/user";
    for (int folder = 0; folder < 30; ++folder)
        path += "/folder" + std::to_string(folder);
    path += "/Mernot.dat";
    QCOMPARE(QString::fromStdString(store::StateFolder::nameFor(path, ".journal")),
             "3bacd7e39d04174f-folder5!folder6!folder7!folder8!folder9!folder10!folder11!"
             "folder12!folder13!folder14!folder15!folder16!folder17!folder18!folder19!folder20!"
             "folder21!folder22!folder23!folder24!folder25!folder26!folder27!folder28!folder29!"
             "Mernot.dat.journal");
}

// A running window's journal is no journal left behind; nor is a file with a second name,
// which someone else may have made to have it read or removed.
void tst_Journal::heldOrForeignJournalsAreLeftAlone()
{
    QVERIFY(writeBytes(notesPath(), "notes\r\n"));
    const Loaded loaded = loadFile(notesPath());
    auto running = std::make_unique<store::Journal>(notesPath().toStdString());
    running->restart(loaded.base);
    QVERIFY(running->append(std::vector<TextEdit>{{0, 0, "typing "}}));
    QVERIFY(store::Journal::findLeft(notesPath().toStdString(), loaded.lines, loaded.base.digest)
                .empty());
    // A second window on the same notes journals beside the first.
    store::Journal second(notesPath().toStdString());
    second.restart(loaded.base);
    QVERIFY(second.append(std::vector<TextEdit>{{0, 0, "more "}}));
    QVERIFY(second.path() != running->path());
    QCOMPARE(journals().size(), 2);

    const std::string path = running->path();
    running.reset(); // ended without a way out
    const QString otherName = dir_->filePath("other-name");
    QVERIFY(::link(path.c_str(), otherName.toLocal8Bit().constData()) == 0);
    QVERIFY(store::Journal::findLeft(notesPath().toStdString(), loaded.lines, loaded.base.digest)
                .empty());
    QVERIFY(QFile::remove(otherName));
    QCOMPARE(store::Journal::findLeft(notesPath().toStdString(), loaded.lines, loaded.base.digest)
                 .size(),
             size_t(1));
}

void tst_Journal::restartAndRemoveLeaveNothing()
{
    QVERIFY(writeBytes(notesPath(), "notes\r\n"));
    const Loaded loaded = loadFile(notesPath());
    store::Journal journal(notesPath().toStdString());
    journal.restart(loaded.base);
    QVERIFY(journal.append(std::vector<TextEdit>{{0, 0, "a"}}));
    QCOMPARE(journals().size(), 1);
    journal.restart(loaded.base); // saved: the edits are in the file
    QCOMPARE(journals(), QStringList());
    QVERIFY(journal.append(std::vector<TextEdit>{{0, 0, "b"}}));
    journal.remove();
    QCOMPARE(journals(), QStringList());
    QVERIFY(journal.append({})); // nothing to write writes nothing
    QCOMPARE(journals(), QStringList());
}

// The notes file's side: a start after a crash shows the journal's notes and says so; a
// journal whose base the file no longer holds leaves the file shown and its notes in a copy;
// a save or the window's end removes what was taken.
void tst_Journal::notesFileRestoresAndKeeps()
{
    QVERIFY(QDir::setCurrent(dir_->path()));
    QVERIFY(writeBytes(notesPath(), "kept\r\n"));
    const auto now = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50));
    {
        store::NotesFile crashed;
        std::string lines;
        crashed.load(lines);
        QVERIFY(crashed.journal(std::vector<TextEdit>{{5, 0, "typed\n"}}));
    }
    {
        store::NotesFile next;
        std::string lines;
        next.load(lines);
        next.recoverJournals(lines, 0, now);
        QCOMPARE(QByteArray::fromStdString(lines), "kept\ntyped\n");
        QVERIFY(next.restoredFromJournal());
        QCOMPARE(next.recoveryMessages().size(), size_t(1));
        QVERIFY(QString::fromStdString(next.recoveryMessages()[0])
                    .startsWith("Mernot did not end properly last time. The notes are shown as "
                                "they were then; press minus to keep them."));
        QVERIFY(!next.holds("kept\r\ntyped\r\n")); // so a way out saves the notes shown
        QCOMPARE(readBytes(notesPath()), "kept\r\n");
        next.settleLeftJournals();
        QCOMPARE(journals().size(), 1); // carried on by this window
        QVERIFY(next.journal(std::vector<TextEdit>{{11, 0, "more\n"}}));
    } // crashed again

    QVERIFY(writeBytes(notesPath(), "rewritten by another program\r\n"));
    store::NotesFile after;
    std::string lines;
    after.load(lines);
    after.recoverJournals(lines, 0, now);
    QCOMPARE(QByteArray::fromStdString(lines), "rewritten by another program\n");
    QVERIFY(!after.restoredFromJournal());
    QCOMPARE(after.recoveryMessages().size(), size_t(1));
    const QString message = QString::fromStdString(after.recoveryMessages()[0]);
    QVERIFY2(message.contains("Mernot.dat was changed since"), qPrintable(message));
    const QString copy = message.section(' ', -1);
    QVERIFY(copy.contains(".recovered-"));
    QCOMPARE(readBytes(copy), "kept\r\ntyped\r\nmore\r\n");
    after.settleLeftJournals();
    QCOMPARE(journals(), QStringList());

    QVERIFY(after.journal(std::vector<TextEdit>{{0, 0, "x"}}));
    QCOMPARE(journals().size(), 1);
    after.save("xrewritten by another program\r\n", now);
    QCOMPARE(journals(), QStringList());
}

QTEST_GUILESS_MAIN(tst_Journal)
#include "tst_journal.moc"
