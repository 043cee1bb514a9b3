#include "tests/note_pad_fixture.h"

#include "app/tapplication.h"
#include "tests/notes_file_support.h"
#include "window/tmemo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <sys/stat.h>

namespace {

TApplication& application()
{
    return *static_cast<TApplication*>(QCoreApplication::instance());
}

// The name the state folder gives what it keeps of the notes file at path.
QString stateNameOf(const QString& path, const QString& suffix)
{
    return QString(path).replace('%', "%25").replace('!', "%21").replace('/', '!') + suffix;
}

} // namespace

// The shell between the window and the notes file: what it keeps when a save at the end
// of the session fails, and what it tells at the start of a save that a crash cut short.
class tst_NotesShell : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void failedSessionEndKeepsRescueCopy_data();
    void failedSessionEndKeepsRescueCopy();
    void startTellsOfUnfinishedSave_data();
    void startTellsOfUnfinishedSave();
};

void tst_NotesShell::initTestCase()
{
    // The names of kept files tell the local time: the test clock's, read in UTC.
    qputenv("TZ", "UTC");
    ::tzset();
}

void tst_NotesShell::failedSessionEndKeepsRescueCopy_data()
{
    QTest::addColumn<bool>("stateFolderUsable");
    QTest::newRow("the state folder takes it") << true;
    QTest::newRow("nowhere to keep it") << false;
}

void tst_NotesShell::failedSessionEndKeepsRescueCopy()
{
    QFETCH(bool, stateFolderUsable);
    NotePadFixture pad(std::nullopt);
    QVERIFY(QDir().mkdir(pad.notesPath())); // a folder where the notes would go
    if (!stateFolderUsable)
        writeBytes(pad.stateFolder(), "a file where the state folder would be");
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

void tst_NotesShell::startTellsOfUnfinishedSave_data()
{
    QTest::addColumn<std::optional<QByteArray>>("notes"); // none: the load fails
    QTest::addColumn<bool>("ownRecord"); // the record is this user's, not another's
    QTest::addColumn<QStringList>("reports");

    const QString unfinished =
        "The last save of Mernot.dat did not finish, so its text may be part old, part "
        "new. The notes as they were before that save are kept in %1.";
    QTest::newRow("after a load") << std::optional<QByteArray>("part new, part old\r\n") << true
                                  << QStringList{unfinished};
    QTest::newRow("after the load's error")
        << std::optional<QByteArray>() << true << QStringList{"File not found.", unfinished};
    // In a shared folder another user's record would tell of a file of their choosing.
    QTest::newRow("another user's record")
        << std::optional<QByteArray>("notes\r\n") << false << QStringList();
}

void tst_NotesShell::startTellsOfUnfinishedSave()
{
    QFETCH(std::optional<QByteArray>, notes);
    QFETCH(bool, ownRecord);
    QFETCH(QStringList, reports);
    QTemporaryDir dir;
    QTemporaryDir stateFolder;
    QVERIFY(dir.isValid() && stateFolder.isValid());
    qputenv("XDG_STATE_HOME", QFile::encodeName(stateFolder.path()));
    const QString previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    if (notes)
        writeBytes(dir.filePath("Mernot.dat"), *notes);
    const QString copy = dir.filePath("Mernot.dat.~1~");
    writeBytes(copy, "the old notes\r\n");
    const QString record = dir.filePath(".Mernot.dat.saving");
    writeBytes(record, QFile::encodeName(copy) + "\n");
    if (!ownRecord)
        QVERIFY(::chown(QFile::encodeName(record).constData(), 65534, 65534) == 0);

    QStringList reported;
    application().setReporter([&](const QString& text, const QString&) { reported.append(text); });
    TestClock clock;
    const store::CodePage codePage(1252);
    {
        NoteWindowState state;
        NotePad pad(application(), state, clock, codePage, [](int) {});
        pad.start();
    }
    QDir::setCurrent(previousFolder);
    for (QString& report : reports)
        report.replace("%1", copy);
    QCOMPARE(reported, reports);
    // Told once: from now on the copy is an ordinary copy, the record gone.
    QCOMPARE(QFile::exists(record), !ownRecord);
    QCOMPARE(readBytes(copy), "the old notes\r\n");
}

MERNOT_WINDOW_TEST_MAIN(tst_NotesShell)
#include "tst_notes_shell.moc"
