/*
 * Checks how a session ends: each test prepares the notes path through a fixture, may type into
 * the sheet, then ends by a direct call or a process signal. The recorded end statuses are
 * compared along with what is left on disk: 0 goes with an untouched or saved file, 1 with a
 * failed save.
 */
#include "tests/note_pad_fixture.h"

#include "window/tmemo.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <csignal>

class tst_SessionEnd : public QObject {
    Q_OBJECT

private slots:
    void savesOnlyChangedSheet_data();
    void savesOnlyChangedSheet();
    void failedSaveEndsWithError();
    void terminationSignalSaves_data();
    void terminationSignalSaves();
};

void tst_SessionEnd::savesOnlyChangedSheet_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("expectedFile");

    QTest::newRow("untouched") << "" << QByteArray("kept\nas it was");
    // The sheet holds a line break after the last loaded line, so one LF in the file becomes two
    // CRLFs, while "more" is saved without a break of its own.
    QTest::newRow("typed") << "more" << QByteArray("kept\r\nas it was\r\nmore");
}

void tst_SessionEnd::savesOnlyChangedSheet()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, expectedFile);
    // Bare LF and no final line break: a save would rewrite the file in another form.
    NotePadFixture pad("kept\nas it was");
    const QDateTime modified = QFileInfo(pad.notesPath()).lastModified();
    typeText(pad.form().memo1, typed);
    QTest::qWait(20); // a rewrite would show as a later modification time
    pad.shell().SaveIfChangedAndEnd(pad.form());
    QCOMPARE(pad.EndStatuses, QList<int>{0});
    QCOMPARE(pad.notesBytes(), expectedFile);
    if (typed.isEmpty())
        QCOMPARE(QFileInfo(pad.notesPath()).lastModified(), modified);
}

void tst_SessionEnd::failedSaveEndsWithError()
{
    NotePadFixture pad(std::nullopt);
    // A directory in the file's place makes the save fail; mkdir succeeds only while nothing
    // exists at that path.
    QVERIFY(QDir().mkdir(pad.notesPath()));
    typeText(pad.form().memo1, "lost?");
    pad.shell().SaveIfChangedAndEnd(pad.form());
    QCOMPARE(pad.EndStatuses, QList<int>{1});
    QVERIFY(QFileInfo(pad.notesPath()).isDir());
}

void tst_SessionEnd::terminationSignalSaves_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void tst_SessionEnd::terminationSignalSaves()
{
    QFETCH(int, signalNumber);
    NotePadFixture pad("old\r\n");
    typeText(pad.form().memo1, "new");
    std::raise(signalNumber);
    // The end may come only once the event loop runs, so this polls, and the bytes are read after
    // it.
    QTRY_COMPARE(pad.EndStatuses, QList<int>{0});
    QCOMPARE(pad.notesBytes(), "old\r\nnew");
}

MERNOT_WINDOW_TEST_MAIN(tst_SessionEnd)
#include "tst_session_end.moc"
