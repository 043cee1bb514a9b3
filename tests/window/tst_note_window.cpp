#include "tests/support/window/window_fixture.h"

#include "store/load_notes.h"
#include "tests/support/store/test_files.h"
#include "window/picture_button.h"
#include "window/timage.h"
#include "window/tmemo.h"

#include <QAccessible>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <utility>

namespace {

// Every accessible object a screen reader reaches from the window.
QList<QAccessibleInterface*> accessibleTree(QWidget* form)
{
    QList<QAccessibleInterface*> found{QAccessible::queryAccessibleInterface(form)};
    for (int next = 0; next < found.size(); ++next) {
        for (int i = 0; i < found[next]->childCount(); ++i)
            found.append(found[next]->child(i));
    }
    return found;
}

QImage viewportOf(const QImage& window)
{
    return window.copy(5, 12, 97, 64); // the sheet's columns, between the strips
}

} // namespace

class tst_NoteWindow : public QObject {
    Q_OBJECT

private slots:
    void placesHiddenControls_data();
    void placesHiddenControls();
    void drawsEachPictureInItsPlace_data();
    void drawsEachPictureInItsPlace();
    void isFixedFramelessAndCentred();
    void startsStoppedWithSheetFocused();
    void stripsCoverTheSheet();
    void drawsNothingOfHiddenControls();
    void sheetLinesAreThirteenPixels();
    void movingSheetByOneLineShiftsTextByOneLine();
    void looks_data();
    void looks();
    void sheetKeepsEveryByte();
    void typedTextIsSavedInCodePage();
    void screenReadersSeeTheSheetAndTheButtons_data();
    void screenReadersSeeTheSheetAndTheButtons();
    void screenReadersFindNothingUnnamed();
};

// What no pixel of the window shows of its controls: each carries its design name and lies on
// its design parent; each takes the mouse over its whole size, which its picture need not fill,
// and the strips and the background reach one column past the window's right edge; the holders,
// the parked marquee strip and the focus field lie outside the window, and the sheet runs far
// below it. Where the window shows the others, drawsEachPictureInItsPlace checks in its pixels.
void tst_NoteWindow::placesHiddenControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry"); // null where the window's pixels show the place
    QTest::addColumn<QSize>("size");

    const auto row = [](const char* name, const char* parent, QRect geometry, QSize size) {
        QTest::newRow(name) << name << parent << geometry << size;
    };
    const QRect shown;
    row("Image1", "Form1", shown, {121, 104});
    row("Image4", "Form1", {136, 8, 21, 21}, {21, 21});
    row("Image5", "Form1", {136, 32, 21, 21}, {21, 21});
    row("Image6", "Form1", {160, 8, 21, 21}, {21, 21});
    row("Image7", "Form1", {160, 32, 21, 21}, {21, 21});
    row("Image8", "Form1", {184, 8, 21, 21}, {21, 21});
    row("Image9", "Form1", {184, 32, 21, 21}, {21, 21});
    row("Image14", "Form1", shown, {13, 12});
    row("Image15", "Form1", shown, {13, 12});
    row("memo1", "Form1", {5, 12, 97, 1301}, {97, 1301}); // all but 64 rows out of sight
    row("Panel1", "Form1", shown, {121, 12});
    row("Image2", "Panel1", shown, {121, 12});
    row("Panel2", "Form1", shown, {121, 28});
    row("Image3", "Panel2", shown, {121, 28});
    row("Image10", "Panel2", shown, {20, 22});
    row("Image11", "Panel2", shown, {20, 22});
    row("Image12", "Panel2", shown, {20, 22});
    row("Image13", "Panel2", shown, {45, 14});
    row("Panel3", "Form1", {125, 57, 493, 19}, {493, 19});
    row("Image16", "Panel3", {0, 0, 493, 19}, {493, 19});
    row("Edit1", "Form1", {232, 16, 33, 21}, {33, 21});
}

void tst_NoteWindow::placesHiddenControls()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QSize, size);
    WindowFixture pad;
    const auto* control = pad.form().findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->size(), size);
    if (!geometry.isNull())
        QCOMPARE(control->geometry(), geometry);
}

// The window shows each picture of the strips and buttons whole, where the design puts it:
// the places the table of hidden controls leaves to the pixels.
void tst_NoteWindow::drawsEachPictureInItsPlace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("at");        // the picture's top-left corner in the window
    QTest::addColumn<bool>("transparent"); // its key colour shows what lies beneath

    QTest::newRow("Image2") << "Image2" << QPoint(0, 0) << false;
    QTest::newRow("Image10") << "Image10" << QPoint(6, 78) << true;
    QTest::newRow("Image11") << "Image11" << QPoint(30, 78) << true;
    QTest::newRow("Image12") << "Image12" << QPoint(54, 78) << true;
    QTest::newRow("Image13") << "Image13" << QPoint(74, 83) << true;
    QTest::newRow("Image14") << "Image14" << QPoint(105, 38) << false;
    QTest::newRow("Image15") << "Image15" << QPoint(105, 12) << false;
}

void tst_NoteWindow::drawsEachPictureInItsPlace()
{
    QFETCH(QString, name);
    QFETCH(QPoint, at);
    QFETCH(bool, transparent);
    WindowFixture pad;
    const auto* control = pad.form().findChild<TImage*>(name);
    QVERIFY(control);
    const QImage picture = control->picture().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage window = pad.grab();
    // The picture's bottom-left colour is left out where the control is transparent, as the
    // design's pictures have it; the window's right edge cuts what reaches past it.
    const QRgb key = picture.pixel(0, picture.height() - 1);
    const QRect drawn = QRect(at, picture.size()).intersected(window.rect());
    QVERIFY(!drawn.isEmpty());
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb colour = picture.pixel(x, y);
            if (colour != key || !transparent)
                QCOMPARE(window.pixel(at + QPoint(x, y)), colour);
        }
    }
}

void tst_NoteWindow::isFixedFramelessAndCentred()
{
    WindowFixture pad;
    TForm1& form = pad.form();
    QVERIFY(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(form.windowType(), Qt::Window); // a taskbar entry, not a tool or pop-up
    QCOMPARE(form.size(), QSize(120, 104));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QCOMPARE(form.windowTitle(), QGuiApplication::applicationDisplayName());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(form.geometry().topLeft(),
             QPoint((screen.width() - 120) / 2, (screen.height() - 104) / 2));
}

void tst_NoteWindow::startsStoppedWithSheetFocused()
{
    WindowFixture pad("first\r\nsecond\r\n");
    const FormControls& form = pad.controls();
    QCOMPARE(pad.state().ScrollSpeed, 1);
    QCOMPARE(pad.state().AutoScroll, 0);
    QCOMPARE(pad.state().MarqueeOn, 0);
    QCOMPARE(pad.state().ResetClicks, 0);
    QVERIFY(showsPictureOf(form.Image10, form.Image4));
    QVERIFY(showsPictureOf(form.Image11, form.Image7));
    QVERIFY(showsPictureOf(form.Image12, form.Image8));
    QVERIFY(form.ta->isActive());
    QCOMPARE(form.ta->interval(), 100);
    QCOMPARE(QApplication::focusWidget(), form.memo1);
    QCOMPARE(form.memo1->textCursor().position(), QString("first\nsecond\n").size());
    QVERIFY(!form.memo1->textCursor().hasSelection());
    QVERIFY(pad.reports().isEmpty());
}

void tst_NoteWindow::stripsCoverTheSheet()
{
    WindowFixture pad(numberedLines(200));
    const QImage window = pad.grab();
    const QImage title =
        pad.controls().Image2->picture().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(window.copy(0, 0, 120, 12), title.copy(0, 0, 120, 12));
    const QImage bar =
        pad.controls().Image3->picture().toImage().convertToFormat(QImage::Format_RGB32);
    // Left of the first button, the bottom bar shows nothing but its own picture.
    QCOMPARE(window.copy(0, 76, 5, 28), bar.copy(0, 0, 5, 28));
    QCOMPARE(window.pixel(5, 11), title.pixel(5, 11));
    QCOMPARE(window.pixel(5, 76), bar.pixel(5, 0));
}

void tst_NoteWindow::drawsNothingOfHiddenControls()
{
    WindowFixture pad;
    const QImage window = pad.grab();
    QCOMPARE(window.size(), QSize(120, 104));
    // The parked marquee strip would show black over the silver sheet in rows 57 to 75.
    for (int y = 12; y < 76; ++y)
        QCOMPARE(QColor(window.pixel(50, y)), QColor(192, 192, 192));
    // Right of the sheet only the background picture and the two glyphs are seen.
    const QImage background =
        pad.controls().Image1->picture().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(window.copy(102, 50, 18, 26), background.copy(102, 50, 18, 26));
}

void tst_NoteWindow::sheetLinesAreThirteenPixels()
{
    // Checks the laid-out pitch, which also catches a font quietly replaced by another.
    WindowFixture pad("one\r\ntwo\r\nthree\r\n");
    TMemo* sheet = pad.controls().memo1;
    QTextCursor cursor(sheet->document());
    const int first = sheet->cursorRect(cursor).top();
    cursor.movePosition(QTextCursor::NextBlock);
    const int second = sheet->cursorRect(cursor).top();
    cursor.movePosition(QTextCursor::NextBlock);
    const int third = sheet->cursorRect(cursor).top();
    QCOMPARE(second - first, 13);
    QCOMPARE(third - second, 13);
}

void tst_NoteWindow::movingSheetByOneLineShiftsTextByOneLine()
{
    WindowFixture pad(numberedLines(20));
    const QImage before = viewportOf(pad.grab());
    pad.controls().memo1->move(5, SheetHome - LineStep);
    const QImage after = viewportOf(pad.grab());
    QVERIFY(before != after);
    QCOMPARE(after.copy(0, 0, 97, 64 - 13), before.copy(0, 13, 97, 64 - 13));
}

void tst_NoteWindow::looks_data()
{
    QTest::addColumn<QString>("before"); // a button released first, so that the look changes
    QTest::addColumn<QString>("button"); // the button whose release applies the look
    QTest::addColumn<QString>("image10");
    QTest::addColumn<QString>("image11");
    QTest::addColumn<QString>("image12");

    QTest::newRow("stopped") << "Image10"
                             << "Image11"
                             << "Image4"
                             << "Image7"
                             << "Image8";
    QTest::newRow("running") << QString() << "Image10"
                             << "Image5"
                             << "Image6"
                             << "Image8";
    // Seen when the save fails, as it does here.
    QTest::newRow("closing") << "Image10"
                             << "Image12"
                             << "Image4"
                             << "Image6"
                             << "Image9";
}

void tst_NoteWindow::looks()
{
    QFETCH(QString, before);
    QFETCH(QString, button);
    QFETCH(QString, image10);
    QFETCH(QString, image11);
    QFETCH(QString, image12);
    WindowFixture pad;
    pad.host().saveFailure = "the save fails";
    TForm1& form = pad.form();
    const FormControls& controls = pad.controls();
    const auto holder = [&](const QString& name) {
        return form.findChild<TImage*>(name);
    };
    if (!before.isEmpty())
        pad.click(form.findChild<PictureButton*>(before));
    auto* applying = form.findChild<PictureButton*>(button);
    pad.click(applying);
    QVERIFY(showsPictureOf(controls.Image10, holder(image10)));
    QVERIFY(showsPictureOf(controls.Image11, holder(image11)));
    QVERIFY(showsPictureOf(controls.Image12, holder(image12)));
    const QImage once = pad.grab();
    pad.click(applying);
    QCOMPARE(pad.grab(), once);
    // The holders keep their own pictures.
    QVERIFY(showsPictureOf(controls.Image4, holder("Image4")));
}

void tst_NoteWindow::sheetKeepsEveryByte()
{
    // NUL, control characters and the no-break space all come back as they were loaded.
    QByteArray line;
    for (int byte = 0; byte < 256; ++byte) {
        if (byte != '\r' && byte != '\n' && byte != 26)
            line.append(char(byte));
    }
    for (int codePage : {1251, 1252, 1253, 874}) {
        WindowFixture pad(line + "\r\n\r\n" + line + "\r\n", codePage);
        QCOMPARE(QByteArray::fromStdString(pad.form().sheetBytes()),
                 line + "\r\n\r\n" + line + "\r\n");
    }
}

void tst_NoteWindow::typedTextIsSavedInCodePage()
{
    WindowFixture pad(QByteArray(), 1251);
    typeText(pad.controls().memo1, "Привет");
    QTest::keyClick(pad.controls().memo1, Qt::Key_Return);
    QTest::keyClicks(pad.controls().memo1, "ok");
    QCOMPARE(QByteArray::fromStdString(pad.form().sheetBytes()), "\xcf\xf0\xe8\xe2\xe5\xf2\r\nok");
}

void tst_NoteWindow::screenReadersSeeTheSheetAndTheButtons_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("announced");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name"); // in English; tst_window_accessibility has the languages

    QTest::newRow("memo1") << "memo1" << true << QAccessible::EditableText << "Notes";
    const std::pair<const char*, const char*> buttons[] = {
        {"Image10", "Play auto-scroll"}, {"Image11", "Stop auto-scroll"},
        {"Image12", "Save and quit"},    {"Image13", "Credit line"},
        {"Image14", "Clear the notes"},  {"Image15", "Back to the top"}};
    for (const auto& [button, name] : buttons)
        QTest::newRow(button) << button << true << QAccessible::Button << name;
    // Named for when it takes the focus, but passed over when reading the window.
    QTest::newRow("Edit1") << "Edit1" << false << QAccessible::EditableText
                           << "typing paused: press Tab to type into the notes";
    for (const char* picture : {"Image1", "Image2", "Image3", "Image4", "Image5", "Image6",
                                "Image7", "Image8", "Image9", "Image16"})
        QTest::newRow(picture) << picture << false << QAccessible::Graphic << QString();
}

// What a screen reader finds walking down from the window: the named sheet with its
// description and the six named buttons described by their hints; the focus field and the
// pictures are there but marked invisible, which is what the readers go by to pass over them.
void tst_NoteWindow::screenReadersSeeTheSheetAndTheButtons()
{
    QFETCH(QString, control);
    QFETCH(bool, announced);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QLocale::setDefault(QLocale(QLocale::English));
    WindowFixture pad;
    QLocale::setDefault(QLocale::system());
    const QList<QAccessibleInterface*> tree = accessibleTree(&pad.form());
    const auto found = std::find_if(tree.begin(), tree.end(), [&](QAccessibleInterface* each) {
        return each->object()->objectName() == control;
    });
    QVERIFY2(found != tree.end(), "not in the window's accessible tree");
    QAccessibleInterface* accessible = *found;
    QCOMPARE(accessible->role(), role);
    QCOMPARE(accessible->state().invisible, !announced);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    if (const auto* button = qobject_cast<PictureButton*>(accessible->object()))
        QCOMPARE(accessible->text(QAccessible::Description), button->hint());
    if (control == "memo1")
        QVERIFY(accessible->text(QAccessible::Description).contains("numeric keypad"));
    if (!announced)
        QVERIFY(accessible->state().offscreen);
}

// Nothing the readers announce is a picture or field without a name, whatever the window is
// doing: the marquee strip moved into view shows the credit line, which stays unannounced.
void tst_NoteWindow::screenReadersFindNothingUnnamed()
{
    WindowFixture pad;
    pad.click(pad.controls().Image13);
    QCOMPARE(pad.state().MarqueeOn, 1);
    int announced = 0;
    for (QAccessibleInterface* accessible : accessibleTree(&pad.form())) {
        const QAccessible::Role role = accessible->role();
        if (accessible->state().invisible ||
            (role != QAccessible::Graphic && role != QAccessible::EditableText &&
             role != QAccessible::Button))
            continue;
        QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(),
                 qPrintable(accessible->object()->objectName()));
        ++announced;
    }
    QCOMPARE(announced, 7); // the sheet and the six buttons
}

MERNOT_WINDOW_TEST_MAIN(tst_NoteWindow)
#include "tst_note_window.moc"
