#include "tests/support/app/note_pad_fixture.h"

#include "app/tapplication.h"
#include "tests/support/store/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

TApplication& application()
{
    return *static_cast<TApplication*>(QCoreApplication::instance());
}

} // namespace

// The shell between the window and the notes file: what it tells at the start of a save that
// a crash cut short. (What it keeps when a save on a way out fails: tst_session_end.)
class tst_NotesShell : public QObject {
    Q_OBJECT

private slots:
    void startTellsOfUnfinishedSave_data();
    void startTellsOfUnfinishedSave();
};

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
        QVERIFY(writeBytes(dir.filePath("Mernot.dat"), *notes));
    const QString copy = dir.filePath("Mernot.dat.~1~");
    QVERIFY(writeBytes(copy, "the old notes\r\n"));
    const QString record = dir.filePath(".Mernot.dat.saving");
    QVERIFY(writeBytes(record, QFile::encodeName(copy) + "\n"));
    if (!ownRecord)
        QVERIFY(::chown(QFile::encodeName(record).constData(), 65534, 65534) == 0);

    QStringList reported;
    application().setReporter([&](const QString& text, const QString&) { reported.append(text); });
    TestClock clock;
    const CodePage codePage(1252);
    {
        NoteWindowState state;
        NotePad pad(application(), state, clock, clock, codePage, [](int) {});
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

MERNOT_NOTE_PAD_TEST_MAIN(tst_NotesShell)
#include "tst_notes_shell.moc"
