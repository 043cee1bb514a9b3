#include "note_pad_fixture.h"

#include "window/tmemo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// What action writes to standard error.
template <typename Action> QByteArray standardErrorOf(Action action)
{
    QTemporaryFile capture;
    if (!capture.open())
        return "<no capture>";
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(capture.handle(), STDERR_FILENO);
    action();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    capture.seek(0);
    return capture.readAll();
}

} // namespace

class tst_SessionEnd : public QObject {
    Q_OBJECT

private slots:
    void savesOnlyChangedSheet_data();
    void savesOnlyChangedSheet();
    void failedSaveEndsWithError();
    void terminationSignalSaves_data();
    void terminationSignalSaves();
    void keepsTextWrittenByOthers_data();
    void keepsTextWrittenByOthers();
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

void tst_SessionEnd::failedSaveEndsWithError()
{
    NotePadFixture pad(std::nullopt);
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
    QTRY_COMPARE(pad.EndStatuses, QList<int>{0});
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
    pad.Reports.clear();
    if (!writtenByOthers.isEmpty()) {
        QTest::qWait(20); // a later modification time, on any clock granularity
        QFile file(pad.notesPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(writtenByOthers);
    }
    typeText(pad.form().memo1, "typed");
    const QByteArray said = standardErrorOf([&] { pad.shell().SaveIfChangedAndEnd(pad.form()); });
    QCOMPARE(pad.EndStatuses, QList<int>{0});
    QCOMPARE(pad.notesBytes(), loaded.value_or("") + "typed");
    const QString backup = pad.notesPath() + "~";
    QCOMPARE(QFileInfo::exists(backup), !writtenByOthers.isEmpty());
    if (writtenByOthers.isEmpty()) {
        QCOMPARE(said, QByteArray());
    } else {
        QFile file(backup);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), writtenByOthers);
        QCOMPARE(said, "mernot: Mernot.dat held text this window did not show: kept it as "
                       "Mernot.dat~\n");
    }
}

MERNOT_WINDOW_TEST_MAIN(tst_SessionEnd)
#include "tst_session_end.moc"
