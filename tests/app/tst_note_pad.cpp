#include "tests/support/app/note_pad_fixture.h"

#include "store/load_notes.h"
#include "tests/support/store/test_files.h"
#include "window/picture_button.h"
#include "window/timage.h"
#include "window/tmemo.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTest>

namespace {

// Far more lines than the sheet shows, so that the load goes in in two steps.
QByteArray manyLines()
{
    return numberedLines(1000);
}

} // namespace

// The window with the real notes file around it, as the note pad starts and closes it: what a
// load that fails reports and keeps, and the close button's save and end.
class tst_NotePad : public QObject {
    Q_OBJECT

private slots:
    void reportsMissingFileBeforeShowing();
    void keepsLinesReadBeforeFailure();
    void closeWithSaveWritesAndEnds();
    void failedCloseKeepsRunningWithClosingLook();
    void failedLoadKeepsLinesRead();
};

void tst_NotePad::reportsMissingFileBeforeShowing()
{
    NotePadFixture pad(std::nullopt);
    const QString title = QGuiApplication::applicationDisplayName();
    QCOMPARE(pad.reports(), QStringList{title + ": File not found."});
    QVERIFY(pad.form().isVisible());
    QCOMPARE(pad.controls().memo1->document()->characterCount(), 1); // empty
    QCOMPARE(pad.state().ScrollSpeed, 1);
    QCOMPARE(pad.state().AutoScroll + pad.state().MarqueeOn + pad.state().ResetClicks, 0);
}

void tst_NotePad::keepsLinesReadBeforeFailure()
{
    // The load stops with an error in a line that passes the most bytes it reads.
    NotePadFixture pad("read\r\nbefore\r\n" + QByteArray(qsizetype(store::MaxLoadedBytes), 'x'));
    TMemo* sheet = pad.controls().memo1;
    QCOMPARE(pad.reports().size(), 1);
    QCOMPARE(sheet->bytes(), "read\r\nbefore\r\n");
}

void tst_NotePad::closeWithSaveWritesAndEnds()
{
    NotePadFixture pad("kept\r\n");
    QTest::keyClicks(pad.controls().memo1, "added");
    pad.click(pad.controls().Image12);
    QCOMPARE(pad.notesBytes(), "kept\r\nadded");
    QCOMPARE(pad.endStatuses(), QList<int>{0});
    QVERIFY(pad.reports().isEmpty());
}

void tst_NotePad::failedCloseKeepsRunningWithClosingLook()
{
    NotePadFixture pad;
    QFile::remove(pad.notesPath());
    QVERIFY(QDir().mkdir(pad.notesPath())); // a folder where the file should be
    pad.click(pad.controls().Image12);
    TForm1& form = pad.form();
    const FormControls& controls = pad.controls();
    QCOMPARE(pad.reports(),
             QStringList{QGuiApplication::applicationDisplayName() + ": Cannot create file \"" +
                         pad.notesPath() + "\". Is a directory."});
    QVERIFY(pad.endStatuses().isEmpty());
    QVERIFY(showsPictureOf(controls.Image10, controls.Image4));
    QVERIFY(showsPictureOf(controls.Image11, controls.Image6));
    QVERIFY(showsPictureOf(controls.Image12, controls.Image9));
    QCOMPARE(controls.Image12->pos(), QPoint(54, 2));
    QVERIFY(form.isVisible());
}

// A load that fails keeps the lines read before the error, which go in as after any load:
// the report comes before the window, and the sheet holds them all once it shows.
void tst_NotePad::failedLoadKeepsLinesRead()
{
    // The load stops with an error in a line that passes the most bytes it reads.
    NotePadFixture pad(manyLines() + QByteArray(qsizetype(store::MaxLoadedBytes), 'x'), 1252,
                       false);
    TMemo* sheet = pad.controls().memo1;
    QCOMPARE(pad.reports().size(), 1);
    QCOMPARE(QByteArray::fromStdString(sheet->bytes()), manyLines());
    QVERIFY(QTest::qWaitForWindowExposed(pad.window()));
    QTRY_VERIFY(!sheet->loadPending());
    QCOMPARE(sheet->document()->blockCount(), 1001);
    QVERIFY(!sheet->document()->isUndoAvailable());
    QCOMPARE(QByteArray::fromStdString(sheet->bytes()), manyLines());
}

MERNOT_NOTE_PAD_TEST_MAIN(tst_NotePad)
#include "tst_note_pad.moc"
