/*
 * Checks on real files what a save does with text it is about to replace: a file changed since its
 * load, or one that an empty sheet would wipe. Each test writes the notes file, saves over it
 * through store::NotesFile or store::SaveNotes, then reads back the notes, the copies and the
 * folder listings. NotesFile serves where a save must follow an earlier load, SaveNotes where an
 * empty sheet is enough. The tests share only folders_, made anew around each one, so copy numbers
 * start afresh and their order does not matter.
 */
#include "store/keep_copy.h"
#include "store/notes_file.h"
#include "store/save_notes.h"
#include "tests/support/store/notes_calls.h"
#include "tests/support/store/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>
#include <sys/stat.h>

// The copies a save keeps of text it replaces: their names and numbers, where they go, and how
// they are made.
class tst_KeepCopy : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void numbersCopiesAfterHighest();
    void keepsNewestCopiesBeside();
    void copyBeforeRenameIsHardLink();
    void copyBeforeWriteInPlaceIsWholeFile();
    void copyGoesToStateFolderWhenNotBeside();
    void refusesSaveWhenNoPlaceTakesCopy();

private:
    std::unique_ptr<NotesFolders> folders_;
    QString notesPath() const { return folders_->notesPath(); }
    QString copyPath(int number) const { return folders_->copyPath(number); }
};

void tst_KeepCopy::init()
{
    folders_ = std::make_unique<NotesFolders>();
    // Qt Test skips the test function when a check in init() fails, so no test runs without its
    // folders.
    QVERIFY(folders_->isValid());
}

void tst_KeepCopy::cleanup()
{
    folders_.reset();
}

void tst_KeepCopy::numbersCopiesAfterHighest()
{
    // Only ~1~ and ~7~ count as copies here, so the next number is 8. Were the name ending in .txt
    // or the one of another file counted, the save would pick 10 or 13.
    for (const QString name : {"Mernot.dat.~1~", "Mernot.dat.~7~", "Mernot.dat.~x~",
                               "Mernot.dat.~07~", "Mernot.dat.~9~.txt", "other.~12~"})
        QVERIFY(writeBytes(folders_->notes.filePath(name), name.toUtf8()));
    QVERIFY(writeBytes(notesPath(), "seen\r\n"));
    store::NotesFile notes(notesPath().toStdString());
    std::string lines;
    notes.load(lines);
    // Changed behind the back of notes after its load: this is what makes the save keep a copy.
    QVERIFY(writeBytes(notesPath(), "theirs\r\n"));
    notes.save("mine\r\n", {});
    QCOMPARE(readBytes(copyPath(8)), "theirs\r\n");
    // A copy is never replaced: the next one takes the next number.
    QVERIFY(writeBytes(notesPath(), "theirs again\r\n"));
    notes.save("mine again\r\n", {});
    QCOMPARE(readBytes(copyPath(8)), "theirs\r\n");
    QCOMPARE(readBytes(copyPath(9)), "theirs again\r\n");
    QCOMPARE(readBytes(copyPath(7)), "Mernot.dat.~7~");
}

// A copy a day does not fill the notes' folder: the newest few stay beside the notes, the
// older ones go whole to the state folder, where nothing is removed.
void tst_KeepCopy::keepsNewestCopiesBeside()
{
    // Must exceed MaxCopiesBeside, or nothing would move, and stay below 10: filesIn sorts by
    // name, which would put ~10~ before ~9~.
    constexpr int Saves = 5;
    QVERIFY(writeBytes(notesPath(), "seen\r\n"));
    store::NotesFile notes(notesPath().toStdString());
    std::string lines;
    notes.load(lines);
    for (int save = 1; save <= Saves; ++save) {
        // New text before each save, so that each one finds something notes neither loaded nor
        // wrote.
        QVERIFY(writeBytes(notesPath(), "theirs " + QByteArray::number(save) + "\r\n"));
        notes.save("mine\r\n", {});
    }
    // With a limit of 3, for example, the loop would run from 5 - 3 + 1 = 3 to 5, leaving copies 1
    // and 2 to the state folder.
    QStringList beside;
    for (int number = Saves - int(store::MaxCopiesBeside) + 1; number <= Saves; ++number)
        beside << QFileInfo(copyPath(number)).fileName();
    QCOMPARE(filesIn(folders_->notes.path()), QStringList{"Mernot.dat"} + beside);
    for (int number = Saves - int(store::MaxCopiesBeside) + 1; number <= Saves; ++number)
        QCOMPARE(readBytes(copyPath(number)), "theirs " + QByteArray::number(number) + "\r\n");
    const QString kept = folders_->state.filePath("mernot");
    const QStringList moved = filesIn(kept);
    QCOMPARE(moved.size(), Saves - int(store::MaxCopiesBeside));
    for (int number = 1; number <= Saves - int(store::MaxCopiesBeside); ++number) {
        // A moved copy has a further part after its number, so it is looked up by the start of its
        // name.
        const QStringList named = moved.filter("Mernot.dat.~" + QString::number(number) + "~.");
        QCOMPARE(named.size(), 1);
        QCOMPARE(readBytes(kept + "/" + named.front()),
                 "theirs " + QByteArray::number(number) + "\r\n");
    }
}

void tst_KeepCopy::copyBeforeRenameIsHardLink()
{
    QVERIFY(writeBytes(notesPath(), "seen\r\n"));
    QVERIFY(::chmod(QFile::encodeName(notesPath()), 0640) == 0);
    // Taken before the save, since afterwards the notes' path leads to another file.
    struct stat old;
    QVERIFY(::stat(QFile::encodeName(notesPath()), &old) == 0);
    const QByteArray loaded = loadSheet(notesPath());
    QCOMPARE(loaded, "seen\r\n");
    store::SaveNotes(notesPath().toStdString(), "", {});
    // No byte copied: the old file itself, under the copy's name.
    struct stat copy;
    QVERIFY(::stat(QFile::encodeName(copyPath(1)), &copy) == 0);
    QCOMPARE(copy.st_ino, old.st_ino);
    // One link left: the rename took the notes' name away from the old file, leaving it only the
    // copy's.
    QCOMPARE(copy.st_nlink, nlink_t(1));
    QCOMPARE(copy.st_mode & 07777, mode_t(0640));
    QCOMPARE(readBytes(copyPath(1)), "seen\r\n");
    QCOMPARE(readBytes(notesPath()), "");
}

void tst_KeepCopy::copyBeforeWriteInPlaceIsWholeFile()
{
    // A second hard link: the save writes into the file, so a link would be no copy.
    QVERIFY(writeBytes(notesPath(), "seen\r\n"));
    const QString other = folders_->notes.filePath("other name");
    QVERIFY(::link(QFile::encodeName(notesPath()), QFile::encodeName(other)) == 0);
    store::SaveNotes(notesPath().toStdString(), "", {});
    struct stat notes;
    struct stat copy;
    QVERIFY(::stat(QFile::encodeName(notesPath()), &notes) == 0);
    QVERIFY(::stat(QFile::encodeName(copyPath(1)), &copy) == 0);
    QVERIFY(copy.st_ino != notes.st_ino);
    QCOMPARE(readBytes(copyPath(1)), "seen\r\n");
    // The other name still shares the file with the notes, so it shows the emptied text too.
    QCOMPARE(readBytes(other), "");
    QCOMPARE(filesIn(folders_->notes.path()),
             (QStringList{"Mernot.dat", "Mernot.dat.~1~", "other name"}));
}

void tst_KeepCopy::copyGoesToStateFolderWhenNotBeside()
{
    // Beside a name this long, "<name>.~1~" would pass the longest name a folder holds.
    const QString longName(253, u'n');
    // The copy is named after the link's target, not the link: 253 + 4 characters pass the usual
    // limit of 255, while Mernot.dat.~1~ would have fitted.
    QVERIFY(writeBytes(folders_->notes.filePath(longName), "seen\r\n"));
    QVERIFY(QFile::link(longName, notesPath()));
    const std::vector<std::string> notices =
        store::SaveNotes(notesPath().toStdString(), "", {}).notices;
    QCOMPARE(readBytes(notesPath()), "");
    QCOMPARE(notices.size(), size_t(1));
    const QString stateFolder = folders_->state.filePath("mernot");
    const QStringList kept = filesIn(stateFolder);
    QCOMPARE(kept.size(), 1);
    // The notice gives the path the caller passed, not the link's target, and the copy's full
    // path.
    QCOMPARE(QString::fromStdString(notices.front()), "the sheet is empty: kept what " +
                                                          notesPath() + " held as " + stateFolder +
                                                          "/" + kept.front());
    QCOMPARE(readBytes(stateFolder + "/" + kept.front()), "seen\r\n");
    QCOMPARE(filesIn(folders_->notes.path()), (QStringList{"Mernot.dat", longName}));
}

void tst_KeepCopy::refusesSaveWhenNoPlaceTakesCopy()
{
    const QString longName(253, u'n');
    QVERIFY(writeBytes(folders_->notes.filePath(longName), "unseen\r\n"));
    QVERIFY(QFile::link(longName, notesPath()));
    QVERIFY(
        writeBytes(folders_->state.filePath("mernot"), "a file where the state folder would be"));
    const QString error = errorOf([&] { store::SaveNotes(notesPath().toStdString(), "", {}); });
    // The error reported is the one met beside the notes, not the one from the state folder.
    QCOMPARE(error, "Cannot create file \"" + folders_->notes.filePath(longName) +
                        ".~1~\". File name too long");
    // The refusal must come before the notes are touched, and leave no partial file behind.
    QCOMPARE(readBytes(notesPath()), "unseen\r\n");
    QCOMPARE(filesIn(folders_->notes.path()), (QStringList{"Mernot.dat", longName}));
}

QTEST_GUILESS_MAIN(tst_KeepCopy)
#include "tst_keep_copy.moc"
