#include "tests/support/app/note_pad_fixture.h"

#include "app/tapplication.h"
#include "tests/support/store/test_files.h"
#include "window/tmemo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <new>
#include <sys/stat.h>

namespace {

// The next allocation of at least this many bytes through operator new fails, once; 0 when
// none is to fail. The toolkit's own strings do not come through here.
std::atomic<size_t> failingAllocationSize{0};

// The name the state folder gives what it keeps of the notes file at path.
QString stateNameOf(const QString& path, const QString& suffix)
{
    return QString(path).replace('%', "%25").replace('!', "%21").replace('/', '!') + suffix;
}

// Far more lines than the sheet shows, so that the load goes in in two steps.
QByteArray manyLines()
{
    return numberedLines(1000);
}

ino_t inodeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

void* operator new(size_t size)
{
    const size_t failing = failingAllocationSize.load();
    if (failing != 0 && size >= failing && failingAllocationSize.exchange(0) == failing)
        throw std::bad_alloc();
    if (void* memory = std::malloc(size != 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, size_t) noexcept
{
    std::free(memory);
}

// The ways the program is told to end from outside (WaysOut), through the real note pad: what
// each saves, when it ends the process and with which status, and what it keeps and says when
// the save fails.
class tst_SessionEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void savesOnlyChangedSheet_data();
    void savesOnlyChangedSheet();
    void failedSaveEndsWithError_data();
    void failedSaveEndsWithError();
    void failedSessionEndKeepsRescueCopy_data();
    void failedSessionEndKeepsRescueCopy();
    void checkpointSavesAndGoesOn();
    void undoCountsFromLastSave_data();
    void undoCountsFromLastSave();
    void quitWithWindowShownSavesAndEnds_data();
    void quitWithWindowShownSavesAndEnds();
    void terminationSignalSaves_data();
    void terminationSignalSaves();
    void keepsTextWrittenByOthers_data();
    void keepsTextWrittenByOthers();
    void lostDisplaySavesAndEnds_data();
    void lostDisplaySavesAndEnds();
    void waysOutSaveWhileSheetFills_data();
    void waysOutSaveWhileSheetFills();
    void sessionEndBeforeFirstPaintComparesWholeText_data();
    void sessionEndBeforeFirstPaintComparesWholeText();
    void terminationSignalBeforeFirstPaintSavesWholeText();
};

void tst_SessionEnd::initTestCase()
{
    // The names of kept files tell the local time: the test clock's, read in UTC.
    qputenv("TZ", "UTC");
    ::tzset();
}

void tst_SessionEnd::savesOnlyChangedSheet_data()
{
    QTest::addColumn<QByteArray>("notes");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("erased"); // the typed text taken back with Backspace
    QTest::addColumn<QByteArray>("expectedFile");

    // Bare LF and no final line break: a save would rewrite the file in another form.
    const QByteArray bare("kept\nas it was");
    QTest::newRow("untouched") << bare << "" << false << bare;
    QTest::newRow("typed") << bare << "more" << false << QByteArray("kept\r\nas it was\r\nmore");
    QTest::newRow("typed and erased") << bare << "more" << true << bare;
    // Past the first screen, so the check meets the lines put in after the first paint.
    QByteArray many;
    for (int line = 1; line <= 300; ++line)
        many += "line " + QByteArray::number(line) + "\r\n";
    QTest::newRow("many lines, untouched") << many << "" << false << many;
    QTest::newRow("many lines, typed and erased") << many << "more" << true << many;
    QTest::newRow("many lines, typed") << many << "!" << false << many + "!";
}

void tst_SessionEnd::savesOnlyChangedSheet()
{
    QFETCH(QByteArray, notes);
    QFETCH(QString, typed);
    QFETCH(bool, erased);
    QFETCH(QByteArray, expectedFile);
    NotePadFixture pad(notes);
    const QDateTime modified = QFileInfo(pad.notesPath()).lastModified();
    typeText(pad.controls().memo1, typed);
    if (erased) {
        for (int i = 0; i < typed.size(); ++i)
            QTest::keyClick(pad.controls().memo1, Qt::Key_Backspace);
    }
    QTest::qWait(20); // a rewrite would show as a later modification time
    pad.saveIfChangedAndEnd();
    QCOMPARE(pad.endStatuses(), QList<int>{0});
    QCOMPARE(pad.notesBytes(), expectedFile);
    if (expectedFile == notes)
        QCOMPARE(QFileInfo(pad.notesPath()).lastModified(), modified);
}

void tst_SessionEnd::failedSaveEndsWithError_data()
{
    QTest::addColumn<bool>("outOfMemory");
    QTest::newRow("the file cannot be written") << false;
    QTest::newRow("out of memory") << true;
}

void tst_SessionEnd::failedSaveEndsWithError()
{
    QFETCH(bool, outOfMemory);
    NotePadFixture pad(std::nullopt);
    QVERIFY(QDir().mkdir(pad.notesPath()));
    const QString typed(4000, u'x');
    pad.controls().memo1->insertPlainText(typed);
    if (outOfMemory) {
        QVERIFY(QDir().rmdir(pad.notesPath()));
        failingAllocationSize = size_t(typed.size()); // the bytes to save
    }
    pad.saveIfChangedAndEnd();
    QCOMPARE(failingAllocationSize.load(), size_t(0));
    QCOMPARE(pad.endStatuses(), QList<int>{1});
    QCOMPARE(QFileInfo(pad.notesPath()).isDir(), !outOfMemory);
    QCOMPARE(QFileInfo::exists(pad.notesPath()), !outOfMemory);
}

void tst_SessionEnd::failedSessionEndKeepsRescueCopy_data()
{
    QTest::addColumn<bool>("stateFolderUsable");
    QTest::newRow("the state folder takes it") << true;
    QTest::newRow("nowhere to keep it") << false;
}

void tst_SessionEnd::failedSessionEndKeepsRescueCopy()
{
    QFETCH(bool, stateFolderUsable);
    NotePadFixture pad(std::nullopt);
    QVERIFY(QDir().mkdir(pad.notesPath())); // a folder where the notes would go
    if (!stateFolderUsable)
        QVERIFY(writeBytes(pad.stateFolder(), "a file where the state folder would be"));
    const QString typed = "typed, and not to be lost";
    typeText(pad.controls().memo1, typed);

    const QString said =
        QString::fromLocal8Bit(standardErrorOf([&] { pad.saveIfChangedAndEnd(); }));
    QCOMPARE(pad.endStatuses(), QList<int>{1});
    const QString failure =
        "mernot: Cannot create file \"" + pad.notesPath() + "\". Is a directory\n";
    if (!stateFolderUsable) {
        QVERIFY2(said.startsWith(failure + "mernot: the notes were not saved, nor kept anywhere "
                                           "else: Cannot create file"),
                 qPrintable(said));
        return;
    }
    const QString rescue =
        pad.stateFolder() + "/" + stateNameOf(pad.notesPath(), ".unsaved-2024-05-17_09-00-00");
    QCOMPARE(said, failure + "mernot: the notes were not saved; they are kept in " + rescue + "\n");
    QCOMPARE(readBytes(rescue), typed.toLatin1());
    struct stat info;
    QVERIFY(::stat(QFile::encodeName(rescue).constData(), &info) == 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
    QCOMPARE(filesIn(pad.stateFolder()), QStringList{QFileInfo(rescue).fileName()});
}

void tst_SessionEnd::checkpointSavesAndGoesOn()
{
    NotePadFixture pad("old\r\n");
    typeText(pad.controls().memo1, "new");
    pad.saveCheckpoint();
    QVERIFY(pad.endStatuses().isEmpty());
    QCOMPARE(pad.notesBytes(), "old\r\nnew");

    // The end of the session writes only what changed since.
    QVERIFY(QFile::remove(pad.notesPath()));
    pad.saveIfChangedAndEnd();
    QCOMPARE(pad.endStatuses(), QList<int>{0});
    QVERIFY(!QFile::exists(pad.notesPath()));
    typeText(pad.controls().memo1, "!");
    pad.saveIfChangedAndEnd();
    QCOMPARE(pad.endStatuses(), (QList<int>{0, 0}));
    QCOMPARE(pad.notesBytes(), "old\r\nnew!");
}

void tst_SessionEnd::undoCountsFromLastSave_data()
{
    QTest::addColumn<bool>("pastCheckpoint"); // undone back beyond the checkpoint's save
    QTest::addColumn<QByteArray>("expectedFile");
    QTest::newRow("back to the checkpoint") << false << QByteArray("old\r\nnew");
    QTest::newRow("back to the load") << true << QByteArray("old\r\n");
}

// What the end of the session compares with is the file's text at the last save: undoing
// back to it saves nothing, undoing past it saves the text undone to.
void tst_SessionEnd::undoCountsFromLastSave()
{
    QFETCH(bool, pastCheckpoint);
    QFETCH(QByteArray, expectedFile);
    NotePadFixture pad("old\r\n");
    TMemo* sheet = pad.controls().memo1;
    typeText(sheet, "new");
    pad.saveCheckpoint();
    typeText(sheet, "!");
    sheet->undo();
    if (pastCheckpoint)
        sheet->undo();
    const QDateTime saved = QFileInfo(pad.notesPath()).lastModified();
    QTest::qWait(20); // a rewrite would show as a later modification time
    pad.saveIfChangedAndEnd();
    QCOMPARE(pad.endStatuses(), QList<int>{0});
    QCOMPARE(pad.notesBytes(), expectedFile);
    QCOMPARE(QFileInfo(pad.notesPath()).lastModified() != saved, pastCheckpoint);
}

void tst_SessionEnd::quitWithWindowShownSavesAndEnds_data()
{
    QTest::addColumn<bool>("windowClosedFirst");
    QTest::addColumn<QList<int>>("endStatuses");
    QTest::addColumn<QByteArray>("expectedFile");

    QTest::newRow("the end of the session") << false << QList<int>{0} << QByteArray("old\r\nnew");
    // The window manager's close: the event loop ends, and with it the program, unsaved.
    QTest::newRow("after the window was closed") << true << QList<int>() << QByteArray("old\r\n");
}

void tst_SessionEnd::quitWithWindowShownSavesAndEnds()
{
    QFETCH(bool, windowClosedFirst);
    QFETCH(QList<int>, endStatuses);
    QFETCH(QByteArray, expectedFile);
    NotePadFixture pad("old\r\n");
    typeText(pad.controls().memo1, "new");
    if (windowClosedFirst)
        QVERIFY(pad.form().close());
    emit static_cast<TApplication*>(QCoreApplication::instance())->quitRequested();
    QCOMPARE(pad.endStatuses(), endStatuses);
    QCOMPARE(pad.notesBytes(), expectedFile);
}

void tst_SessionEnd::terminationSignalSaves_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
}

void tst_SessionEnd::terminationSignalSaves()
{
    QFETCH(int, signalNumber);
    NotePadFixture pad("old\r\n");
    typeText(pad.controls().memo1, "new");
    std::raise(signalNumber);
    QTRY_COMPARE(pad.endStatuses(), QList<int>{0});
    QCOMPARE(pad.notesBytes(), "old\r\nnew");
}

void tst_SessionEnd::keepsTextWrittenByOthers_data()
{
    QTest::addColumn<std::optional<QByteArray>>("loaded"); // no file at the start when empty
    QTest::addColumn<QByteArray>("writtenByOthers");       // after the load; none when empty

    QTest::newRow("nobody else wrote") << std::optional<QByteArray>("mine\r\n") << QByteArray();
    QTest::newRow("rewritten by another program")
        << std::optional<QByteArray>("mine\r\n") << QByteArray("theirs\r\n");
    QTest::newRow("created by another program")
        << std::optional<QByteArray>() << QByteArray("theirs\r\n");
}

void tst_SessionEnd::keepsTextWrittenByOthers()
{
    QFETCH(std::optional<QByteArray>, loaded);
    QFETCH(QByteArray, writtenByOthers);
    NotePadFixture pad(loaded);
    pad.forgetReports();
    if (!writtenByOthers.isEmpty()) {
        QTest::qWait(20); // a later modification time, on any clock granularity
        QFile file(pad.notesPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(writtenByOthers);
    }
    typeText(pad.controls().memo1, "typed");
    const QByteArray said = standardErrorOf([&] { pad.saveIfChangedAndEnd(); });
    QCOMPARE(pad.endStatuses(), QList<int>{0});
    QCOMPARE(pad.notesBytes(), loaded.value_or("") + "typed");
    const QString backup = pad.notesPath() + ".~1~";
    QCOMPARE(QFileInfo::exists(backup), !writtenByOthers.isEmpty());
    if (writtenByOthers.isEmpty()) {
        QCOMPARE(said, QByteArray());
    } else {
        QFile file(backup);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), writtenByOthers);
        QCOMPARE(said, "mernot: Mernot.dat held text this window did not show: kept it as "
                       "Mernot.dat.~1~\n");
    }
}

namespace {

// What the toolkit's X11 platform reports, on the main thread, right before it ends the
// process when the X server has gone away.
const char LostDisplay[] = "The X11 connection broke (error 1). Did the X11 server die?";

} // namespace

void tst_SessionEnd::lostDisplaySavesAndEnds_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("windowClosedFirst");
    QTest::addColumn<QString>("report");
    QTest::addColumn<QList<int>>("endStatuses");
    QTest::addColumn<QByteArray>("expectedFile");

    QTest::newRow("after typing") << "new" << false << LostDisplay << QList<int>{0}
                                  << QByteArray("old\r\nnew");
    QTest::newRow("without edits")
        << "" << false << LostDisplay << QList<int>{0} << QByteArray("old\r\n");
    QTest::newRow("Xlib's report")
        << "new" << false << "The X11 connection broke: I/O error (code 1)" << QList<int>{0}
        << QByteArray("old\r\nnew");
    // The window manager's close hid the window first: closing that way throws changes away.
    QTest::newRow("after the window was closed")
        << "new" << true << LostDisplay << QList<int>() << QByteArray("old\r\n");
    QTest::newRow("another warning")
        << "new" << false << "The X11 connection is fine" << QList<int>() << QByteArray("old\r\n");
}

void tst_SessionEnd::lostDisplaySavesAndEnds()
{
    QFETCH(QString, typed);
    QFETCH(bool, windowClosedFirst);
    QFETCH(QString, report);
    QFETCH(QList<int>, endStatuses);
    QFETCH(QByteArray, expectedFile);
    NotePadFixture pad("old\r\n");
    typeText(pad.controls().memo1, typed);
    if (windowClosedFirst)
        QVERIFY(pad.form().close());
    QTest::ignoreMessage(QtWarningMsg, qPrintable(report)); // still reported, as before
    qWarning("%s", qPrintable(report));
    QCOMPARE(pad.endStatuses(), endStatuses);
    QCOMPARE(pad.notesBytes(), expectedFile);
}

void tst_SessionEnd::waysOutSaveWhileSheetFills_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("untouched") << "";
    QTest::newRow("typed") << "!";
}

// While the rest of a large load still goes into the sheet, keys are answered, and the ways
// out that save (here the loss of the display) save what they changed, every line included.
void tst_SessionEnd::waysOutSaveWhileSheetFills()
{
    QFETCH(QString, typed);
    QByteArray many;
    for (int line = 1; line <= 30000; ++line)
        many += "line " + QByteArray::number(line) + "\r\n";
    NotePadFixture pad(many, 1252, false);
    typeText(pad.controls().memo1, typed);
    QVERIFY(pad.controls().memo1->loadPending());
    QTest::ignoreMessage(QtWarningMsg, LostDisplay);
    qWarning("%s", LostDisplay);
    QCOMPARE(pad.endStatuses(), QList<int>{0});
    QCOMPARE(pad.notesBytes(), many + typed.toLatin1());
}

void tst_SessionEnd::sessionEndBeforeFirstPaintComparesWholeText_data()
{
    QTest::addColumn<bool>("changed");
    QTest::newRow("untouched") << false;
    QTest::newRow("changed at the end") << true;
}

void tst_SessionEnd::sessionEndBeforeFirstPaintComparesWholeText()
{
    QFETCH(bool, changed);
    NotePadFixture pad(manyLines(), 1252, false);
    TMemo* sheet = pad.controls().memo1;
    QVERIFY(sheet->loadPending());
    const ino_t before = inodeOf(pad.notesPath());
    if (changed)
        QTest::keyClick(sheet, Qt::Key_X); // at the caret, past the lines shown first
    pad.saveIfChangedAndEnd();
    QCOMPARE(pad.endStatuses(), QList<int>{0});
    // A save replaces the file; an exact check leaves an untouched one alone.
    QCOMPARE(inodeOf(pad.notesPath()) != before, changed);
    QCOMPARE(pad.notesBytes(), changed ? manyLines() + "x" : manyLines());
}

void tst_SessionEnd::terminationSignalBeforeFirstPaintSavesWholeText()
{
    NotePadFixture pad(manyLines(), 1252, false);
    TMemo* sheet = pad.controls().memo1;
    QVERIFY(sheet->loadPending());
    QTest::keyClick(sheet, Qt::Key_Y);
    std::raise(SIGTERM);
    QTRY_COMPARE(pad.endStatuses(), QList<int>{0});
    QCOMPARE(pad.notesBytes(), manyLines() + "y");
}

MERNOT_NOTE_PAD_TEST_MAIN(tst_SessionEnd)
#include "tst_session_end.moc"
