#include "tests/support/app/note_pad_fixture.h"

#include "store/end_request.h"
#include "window/tmemo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTextDocument>

#include <csignal>
#include <ctime>
#include <sys/time.h>

// A request to end the program (a termination signal) that comes while a large paste goes in
// stops the paste and leaves the sheet as it was, so that the save that ends the program
// keeps nothing half pasted. The request is for the whole process and stays: these tests
// have a program of their own.

namespace {

timespec requestedAt = {};

void requestEnd(int)
{
    ::clock_gettime(CLOCK_MONOTONIC, &requestedAt);
    store::requestEnd();
}

int millisecondsSince(const timespec& then)
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return int((now.tv_sec - then.tv_sec) * 1000 + (now.tv_nsec - then.tv_nsec) / 1'000'000);
}

// Asks for the end once the process has used cpuMilliseconds more of processor time, which
// a busy paste uses whatever else the machine does.
void requestEndAfterCpuTime(int cpuMilliseconds)
{
    struct sigaction action = {};
    action.sa_handler = requestEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPROF, &action, nullptr);
    itimerval timer = {};
    timer.it_value.tv_sec = cpuMilliseconds / 1000;
    timer.it_value.tv_usec = (cpuMilliseconds % 1000) * 1000;
    ::setitimer(ITIMER_PROF, &timer, nullptr);
}

int cpuMilliseconds()
{
    timespec now = {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return int(now.tv_sec * 1000 + now.tv_nsec / 1'000'000);
}

// Lines enough for the sheet to take a second or more to take in.
QString largeText()
{
    return QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit\n")
        .repeated(350'000);
}

// The processor time a whole paste of largeText() takes here. How that time divides between
// reading the text and putting it in depends on the build (sanitizers slow some steps far
// more than others), so the tests measure it rather than guess.
int cpuMillisecondsOfWholePaste()
{
    NotePadFixture pad("kept\r\n");
    QGuiApplication::clipboard()->setText(largeText());
    const int start = cpuMilliseconds();
    pad.controls().memo1->paste();
    return cpuMilliseconds() - start;
}

} // namespace

class tst_SheetPasteEnd : public QObject {
    Q_OBJECT

private slots:
    void requestDuringPasteLeavesSheet();
    void pasteAfterRequestPutsNothingIn();
};

void tst_SheetPasteEnd::requestDuringPasteLeavesSheet()
{
    const int wholePaste = cpuMillisecondsOfWholePaste();
    NotePadFixture pad("kept\r\n");
    TMemo* sheet = pad.controls().memo1;
    typeText(sheet, "typed");
    const int revision = sheet->document()->revision();
    QGuiApplication::clipboard()->setText(largeText());

    // Halfway through the paste, well past reading and measuring the text, into putting it in.
    requestEndAfterCpuTime(wholePaste / 2);
    sheet->paste();
    QVERIFY2(store::endRequested(), "the paste ended before the request came");
    qInfo("the paste stopped %d ms after the request", millisecondsSince(requestedAt));
    // Part of it went in, and the sheet's text is as it was before.
    QVERIFY(sheet->document()->revision() > revision);
    QCOMPARE(QByteArray::fromStdString(sheet->bytes()), "kept\r\ntyped");
    // Until the program has ended, nothing more goes in.
    typeText(sheet, "late");
    pad.click(pad.controls().Image12);
    QCOMPARE(pad.notesBytes(), "kept\r\ntyped");
}

void tst_SheetPasteEnd::pasteAfterRequestPutsNothingIn()
{
    QVERIFY(store::endRequested());
    NotePadFixture pad("kept\r\n");
    TMemo* sheet = pad.controls().memo1;
    QGuiApplication::clipboard()->setText("pasted");
    sheet->paste();
    QCOMPARE(QByteArray::fromStdString(sheet->bytes()), "kept\r\n");
    QCoreApplication::processEvents();
    QVERIFY(pad.reports().isEmpty());
}

MERNOT_NOTE_PAD_TEST_MAIN(tst_SheetPasteEnd)
#include "tst_sheet_paste_end.moc"
