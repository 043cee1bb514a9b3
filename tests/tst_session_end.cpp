#include "note_pad_fixture.h"

#include "app/tapplication.h"
#include "window/tmemo.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <new>

namespace {

// The next allocation of at least this many bytes through operator new fails, once; 0 when
// none is to fail. The toolkit's own strings do not come through here.
std::atomic<size_t> failingAllocationSize{0};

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

class tst_SessionEnd : public QObject {
    Q_OBJECT

private slots:
    void savesOnlyChangedSheet_data();
    void savesOnlyChangedSheet();
    void failedSaveEndsWithError_data();
    void failedSaveEndsWithError();
    void checkpointSavesAndGoesOn();
    void quitWithWindowShownSavesAndEnds_data();
    void quitWithWindowShownSavesAndEnds();
    void terminationSignalSaves_data();
    void terminationSignalSaves();
};

void tst_SessionEnd::savesOnlyChangedSheet_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("expectedFile");

    QTest::newRow("untouched") << "" << QByteArray("kept\nas it was");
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
    pad.form().memo1->insertPlainText(typed);
    if (outOfMemory) {
        QVERIFY(QDir().rmdir(pad.notesPath()));
        failingAllocationSize = size_t(typed.size()); // the bytes to save
    }
    pad.shell().SaveIfChangedAndEnd(pad.form());
    QCOMPARE(failingAllocationSize.load(), size_t(0));
    QCOMPARE(pad.EndStatuses, QList<int>{1});
    QCOMPARE(QFileInfo(pad.notesPath()).isDir(), !outOfMemory);
    QCOMPARE(QFileInfo::exists(pad.notesPath()), !outOfMemory);
}

void tst_SessionEnd::checkpointSavesAndGoesOn()
{
    NotePadFixture pad("old\r\n");
    typeText(pad.form().memo1, "new");
    pad.shell().SaveCheckpoint(pad.form());
    QVERIFY(pad.EndStatuses.isEmpty());
    QCOMPARE(pad.notesBytes(), "old\r\nnew");

    // The end of the session writes only what changed since.
    QVERIFY(QFile::remove(pad.notesPath()));
    pad.shell().SaveIfChangedAndEnd(pad.form());
    QCOMPARE(pad.EndStatuses, QList<int>{0});
    QVERIFY(!QFile::exists(pad.notesPath()));
    typeText(pad.form().memo1, "!");
    pad.shell().SaveIfChangedAndEnd(pad.form());
    QCOMPARE(pad.EndStatuses, (QList<int>{0, 0}));
    QCOMPARE(pad.notesBytes(), "old\r\nnew!");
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
    typeText(pad.form().memo1, "new");
    if (windowClosedFirst)
        QVERIFY(pad.form().close());
    emit static_cast<TApplication*>(QCoreApplication::instance())->quitRequested();
    QCOMPARE(pad.EndStatuses, endStatuses);
    QCOMPARE(pad.notesBytes(), expectedFile);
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
    QTRY_COMPARE(pad.EndStatuses, QList<int>{0});
    QCOMPARE(pad.notesBytes(), "old\r\nnew");
}

MERNOT_WINDOW_TEST_MAIN(tst_SessionEnd)
#include "tst_session_end.moc"
