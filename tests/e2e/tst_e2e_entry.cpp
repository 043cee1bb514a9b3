#include "tests/e2e/tst_e2e.h"

#include "tests/e2e/clipboard_owner.h"
#include "tests/e2e/e2e_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

// Text pasted from another program: what the sheet takes is what the close button saves.

void tst_E2e::pastedTextIsSavedAsShown_data()
{
    QTest::addColumn<QByteArray>("clipboard"); // UTF-8
    QTest::addColumn<QByteArray>("saved");     // what the paste adds to the notes

    QTest::newRow("Ctrl+Z") << QByteArray("a\x1a"
                                          "b")
                            << QByteArray("a?b");
    QTest::newRow("lone CR") << QByteArray("a\rb") << QByteArray("a?b");
    QTest::newRow("LF") << QByteArray("a\nb") << QByteArray("a\r\nb");
    QTest::newRow("line separator") << QByteArray("a\xe2\x80\xa8"
                                                  "b")
                                    << QByteArray("a\r\nb");
    QTest::newRow("a letter Windows-1251 lacks")
        << u"Привет ä"_s.toUtf8() << Privet + QByteArray(" ?");
}

void tst_E2e::pastedTextIsSavedAsShown()
{
    QFETCH(QByteArray, clipboard);
    QFETCH(QByteArray, saved);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray notes = numberedLines(1);
    ClipboardOwner copied(*server_);
    QVERIFY2(copied.offer(clipboard), qPrintable(copied.errorString()));
    MernotProcess pad(*server_, executable_, folder.path());
    const WindowShot before = openWithNotes(pad, folder, notes);
    QVERIFY2(!before.isNull(), qPrintable(pad.report()));

    QVERIFY2(pad.keys({u"ctrl+v"_s}), qPrintable(pad.report()));
    QTRY_VERIFY2(pad.grab().viewport() != before.viewport(), "the paste shows nothing");
    QVERIFY2(pad.click(CloseButton), qPrintable(pad.report()));
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QCOMPARE(readBytes(notesPath(folder)), notes + saved);
}

// SIGTERM while a large paste goes in: the program ends soon, saving what was there before
// the paste, the typed text included, and nothing of the paste.
void tst_E2e::terminationDuringLongPasteKeepsTextBefore()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray notes = numberedLines(3);
    ClipboardOwner copied(*server_);
    QVERIFY2(
        copied.offer(
            QByteArray("Lorem ipsum dolor sit amet, consectetur adipiscing\n").repeated(300'000)),
        qPrintable(copied.errorString()));
    MernotProcess pad(*server_, executable_, folder.path());
    const WindowShot before = openWithNotes(pad, folder, notes);
    QVERIFY2(!before.isNull(), qPrintable(pad.report()));
    QVERIFY2(pad.type(u"ab"_s), qPrintable(pad.report()));
    QTRY_VERIFY2(pad.grab().viewport() != before.viewport(), "the typing shows nothing");

    // Once the program has worked a while on the paste, a quarter of a second at least.
    const long long ticksBefore = cpuTicksOf(pad.processId());
    QVERIFY2(pad.keys({u"ctrl+v"_s}), qPrintable(pad.report()));
    QTRY_VERIFY_WITH_TIMEOUT(cpuTicksOf(pad.processId()) - ticksBefore >= 25, 10000);
    QElapsedTimer clock;
    clock.start();
    pad.sendSignal(SIGTERM);
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    qInfo("ended %lld ms after SIGTERM", clock.elapsed());
    QCOMPARE(readBytes(notesPath(folder)), notes + "ab");
}
