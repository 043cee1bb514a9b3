#include "store/load_notes.h"
#include "store/notes_file.h"
#include "store/state_folder.h"
#include "tests/support/store/notes_calls.h"
#include "tests/support/store/test_files.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <utime.h>

// What the notes file remembers between its load and its save: the text the window was shown,
// so that a save keeps a copy of text it was not, and what a load read on another thread.
class tst_NotesFile : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readAheadLoadsAsTheLoad_data();
    void readAheadLoadsAsTheLoad();
    void keepsCopyOfUnseenText_data();
    void keepsCopyOfUnseenText();
    void metadataChangeKeepsNoCopy();
    void cutLoadNamesCopyTheSaveKeeps();

private:
    std::unique_ptr<NotesFolders> folders_;
    QString notesPath() const { return folders_->notesPath(); }
    QString copyPath(int number) const { return folders_->copyPath(number); }
};

void tst_NotesFile::init()
{
    folders_ = std::make_unique<NotesFolders>();
    QVERIFY(folders_->isValid());
}

void tst_NotesFile::cleanup()
{
    // A save that wrote in place keeps nothing in the state folder once it is done.
    QCOMPARE(filesIn(folders_->state.filePath("mernot")), QStringList());
    folders_.reset();
}

void tst_NotesFile::readAheadLoadsAsTheLoad_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("before"); // what the lines hold before the load

    QTest::newRow("lines") << true << QByteArray("a\r\nb") << QByteArray();
    QTest::newRow("lines after others") << true << QByteArray("a\r\nb") << QByteArray("x\n");
    QTest::newRow("text after ctrl-z") << true
                                       << QByteArray("a\r\n\x1a"
                                                     "b\r\n")
                                       << QByteArray();
    QTest::newRow("missing file") << false << QByteArray() << QByteArray();
    QTest::newRow("missing file after others") << false << QByteArray() << QByteArray("x\n");
}

// The program reads the notes on a thread of its own while the window is made, and loads
// from what it read: the lines, the error and what a save then knows of the file are those of
// a load that reads the file itself.
void tst_NotesFile::readAheadLoadsAsTheLoad()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, before);
    if (exists)
        QVERIFY(writeBytes(notesPath(), file));
    QVERIFY(QDir::setCurrent(folders_->notes.path()));

    store::NotesFile direct;
    std::string directLines = before.toStdString();
    const QString directError = errorOf([&] { direct.load(directLines); });

    store::NotesRead read;
    std::thread reader([&read, folder = store::StateFolder::path()] {
        read = store::readNotes(store::NoteFileName, folder);
    });
    reader.join();
    store::NotesFile ahead;
    std::string aheadLines = before.toStdString();
    const QString aheadError = errorOf([&] { ahead.load(aheadLines, std::move(read)); });

    QCOMPARE(aheadError, directError);
    QCOMPARE(aheadLines, directLines);
    QCOMPARE(exists, directError == "<no error>");
    const std::string shown =
        QByteArray::fromStdString(directLines.substr(std::size_t(before.size())))
            .replace('\n', "\r\n")
            .toStdString();
    QVERIFY(direct.holds(shown));
    QVERIFY(ahead.holds(shown));
    QCOMPARE(ahead.unfinishedSaveMessages(), direct.unfinishedSaveMessages());
}

void tst_NotesFile::keepsCopyOfUnseenText_data()
{
    QTest::addColumn<std::optional<QByteArray>>("file");    // no file at the load when empty
    QTest::addColumn<std::optional<QByteArray>>("written"); // by another program, after it
    QTest::addColumn<QByteArray>("sheet");                  // what the save writes
    QTest::addColumn<QString>("notice"); // empty: no copy; %1 the notes, %2 the copy

    const std::optional<QByteArray> none;
    const QString unseen = "%1 held text this window did not show: kept it as %2";
    QTest::newRow("ordinary save")
        << std::optional<QByteArray>("seen\r\n") << none << QByteArray("mine\r\n") << QString();
    QTest::newRow("changed on disk")
        << std::optional<QByteArray>("seen\r\n") << std::optional<QByteArray>("theirs\r\n")
        << QByteArray("mine\r\n") << unseen;
    // Times and modes are no reason for a copy: only text the window did not show is.
    QTest::newRow("written again with the same text")
        << std::optional<QByteArray>("seen\r\n") << std::optional<QByteArray>("seen\r\n")
        << QByteArray("mine\r\n") << QString();
    QTest::newRow("the same lines, ended by LF alone")
        << std::optional<QByteArray>("seen\r\n") << std::optional<QByteArray>("seen\n")
        << QByteArray("mine\r\n") << QString();
    QTest::newRow("the same lines, one more")
        << std::optional<QByteArray>("seen\r\n") << std::optional<QByteArray>("seen\r\n\r\n")
        << QByteArray("mine\r\n") << unseen;
    QTest::newRow("created after the load")
        << none << std::optional<QByteArray>("theirs\r\n") << QByteArray("mine\r\n") << unseen;
    QTest::newRow("text after a byte 26") << std::optional<QByteArray>("dos\r\n\x1a"
                                                                       "after\r\n")
                                          << none << QByteArray("dos\r\n") << unseen;
    // Old programs filled a file's last block with them: nothing is lost.
    QTest::newRow("only bytes 26 after the end") << std::optional<QByteArray>("dos\r\n\x1a\x1a\x1a")
                                                 << none << QByteArray("dos\r\n") << QString();
    QTest::newRow("cut by the line limit")
        << std::optional<QByteArray>(QByteArray(qsizetype(store::MaxLoadedLines) + 1, '\n')) << none
        << QByteArray("mine\r\n") << unseen;
    QTest::newRow("saved empty") << std::optional<QByteArray>("seen\r\n") << none << QByteArray()
                                 << "the sheet is empty: kept what %1 held as %2";
    QTest::newRow("empty over empty")
        << std::optional<QByteArray>("") << none << QByteArray() << QString();
}

void tst_NotesFile::keepsCopyOfUnseenText()
{
    QFETCH(std::optional<QByteArray>, file);
    QFETCH(std::optional<QByteArray>, written);
    QFETCH(QByteArray, sheet);
    QFETCH(QString, notice);
    if (file)
        QVERIFY(writeBytes(notesPath(), *file));
    // The backup of earlier versions stays as it is.
    QVERIFY(writeBytes(notesPath() + "~", "older backup\r\n"));
    store::NotesFile notes(notesPath().toStdString());
    std::string lines;
    errorOf([&] { notes.load(lines); });
    if (written) {
        QTest::qWait(20); // a later modification time, on any clock granularity
        QVERIFY(writeBytes(notesPath(), *written));
    }
    const QByteArray onDisk = readBytes(notesPath());
    const std::vector<std::string> notices =
        notes.save(std::string_view(sheet.constData(), size_t(sheet.size())), {});
    QCOMPARE(readBytes(notesPath()), sheet);
    QCOMPARE(readBytes(notesPath() + "~"), "older backup\r\n");
    QStringList expected{"Mernot.dat", "Mernot.dat~"};
    if (notice.isEmpty()) {
        QCOMPARE(notices.size(), size_t(0));
    } else {
        QCOMPARE(notices.size(), size_t(1));
        QCOMPARE(QString::fromStdString(notices.front()), notice.arg(notesPath(), copyPath(1)));
        QCOMPARE(readBytes(copyPath(1)), onDisk);
        expected.insert(1, "Mernot.dat.~1~");
    }
    QCOMPARE(filesIn(folders_->notes.path()), expected);
    QCOMPARE(filesIn(folders_->state.path()), QStringList());
}

// A backup tool that only sets the file's times or mode changes its ctime: neither a copy
// nor a word of text the window did not show.
void tst_NotesFile::metadataChangeKeepsNoCopy()
{
    QVERIFY(writeBytes(notesPath(), "seen\r\n"));
    store::NotesFile notes(notesPath().toStdString());
    std::string lines;
    notes.load(lines);
    QTest::qWait(20); // a later change time, on any clock granularity
    const QByteArray path = QFile::encodeName(notesPath());
    QVERIFY(::chmod(path.constData(), 0600) == 0);
    QVERIFY(::utime(path.constData(), nullptr) == 0);
    QCOMPARE(notes.save("mine\r\n", {}).size(), size_t(0));
    QCOMPARE(readBytes(notesPath()), "mine\r\n");
    QCOMPARE(filesIn(folders_->notes.path()), QStringList{"Mernot.dat"});
}

// A load cut by its limits says, in its message, where the next save keeps the whole file.
void tst_NotesFile::cutLoadNamesCopyTheSaveKeeps()
{
    QVERIFY(writeBytes(copyPath(2), "an older copy\r\n"));
    const QByteArray file = QByteArray("a\r\n").repeated(qsizetype(store::MaxLoadedLines) + 1);
    QVERIFY(writeBytes(notesPath(), file));
    store::NotesFile notes(notesPath().toStdString());
    std::string lines;
    const QString message = errorOf([&] { notes.load(lines); });
    QVERIFY2(message.endsWith(". The next save first keeps the whole file as " + copyPath(3)),
             qPrintable(message));
    QCOMPARE(lines.size(), store::MaxLoadedLines * 2);
    notes.save("shown\r\n", {});
    QCOMPARE(readBytes(copyPath(3)), file);
    QCOMPARE(readBytes(notesPath()), "shown\r\n");
}

QTEST_GUILESS_MAIN(tst_NotesFile)
#include "tst_notes_file.moc"
