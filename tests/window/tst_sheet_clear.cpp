#include "tests/support/window/window_fixture.h"

#include "tests/support/store/test_files.h"

#include "window/picture_button.h"
#include "window/tmemo.h"

#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

// The reset glyph's clear, two releases in a row, is one step of the sheet's undo history:
// Ctrl+Z brings the text back, as it was just before the clear.
class tst_SheetClear : public QObject {
    Q_OBJECT

private slots:
    void undoBringsTextBack_data();
    void undoBringsTextBack();
    void undoneClearSavesText();
};

namespace {

QByteArray sheetBytes(TMemo* sheet)
{
    return QByteArray::fromStdString(sheet->bytes());
}

} // namespace

void tst_SheetClear::undoBringsTextBack_data()
{
    QTest::addColumn<QByteArray>("notes");
    QTest::addColumn<QString>("typed"); // before the clear
    QTest::addColumn<int>("sheetTop");  // where the sheet is moved before the clear

    QTest::newRow("loaded notes") << QByteArray("notes\r\nmore\r\n") << QString() << SheetHome;
    QTest::newRow("typed and loaded") << QByteArray("notes\r\n") << "typed" << SheetHome;
    QTest::newRow("typed into an empty sheet") << QByteArray() << "typed" << SheetHome;
    QTest::newRow("sheet moved") << QByteArray("notes\r\n") << QString() << -27;
    // More lines than go in before the first paint.
    QTest::newRow("1000 lines") << numberedLines(1000) << "x" << SheetFloor;
}

void tst_SheetClear::undoBringsTextBack()
{
    QFETCH(QByteArray, notes);
    QFETCH(QString, typed);
    QFETCH(int, sheetTop);
    WindowFixture pad(notes);
    const FormControls& form = pad.controls();
    TMemo* sheet = form.memo1;
    typeText(sheet, typed);
    const QByteArray before = sheetBytes(sheet);
    form.memo1->move(5, sheetTop);

    pad.click(form.Image14);
    QCOMPARE(sheetBytes(sheet), before);
    pad.click(form.Image14);
    QCOMPARE(sheetBytes(sheet), QByteArray());
    QCOMPARE(sheet->textCursor().position(), 0);
    QCOMPARE(sheet->y(), SheetHome);
    QCOMPARE(pad.state().ResetClicks, 0);

    QTest::keyClick(sheet, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(sheetBytes(sheet), before);
    QCOMPARE(pad.state().ResetClicks, 0); // a key is no release of a button
    // What was typed before is the step before it.
    if (!typed.isEmpty()) {
        QTest::keyClick(sheet, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(sheetBytes(sheet), notes);
    }
    QVERIFY(!sheet->document()->isUndoAvailable()); // the load is no step
}

// Brought back, the text is what the close button saves.
void tst_SheetClear::undoneClearSavesText()
{
    const QByteArray notes = numberedLines(300);
    WindowFixture pad(notes);
    const FormControls& form = pad.controls();
    pad.click(form.Image14);
    pad.click(form.Image14);
    QTest::keyClick(form.memo1, Qt::Key_Z, Qt::ControlModifier);
    // Once more, the clear counts from the start: one release clears nothing.
    pad.click(form.Image14);
    QCOMPARE(sheetBytes(form.memo1), notes);
    pad.click(form.Image12);
    QCOMPARE(pad.host().saves, QList<QByteArray>{notes});
}

MERNOT_WINDOW_TEST_MAIN(tst_SheetClear)
#include "tst_sheet_clear.moc"
