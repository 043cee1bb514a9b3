#include "image_match.h"
#include "note_pad.h"
#include "window_shot.h"
#include "x_server.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Where to point and click, in the window's pixels: the middle of each picture button.
constexpr QPoint PlayButton{16, 89};
constexpr QPoint StopButton{40, 89};
constexpr QPoint CloseButton{64, 89};
constexpr QPoint NameLabel{96, 90};
constexpr QPoint ResetGlyph{111, 44};
constexpr QPoint UpGlyph{111, 18};
// Beside the buttons, over the sheet.
constexpr QPoint SheetPoint{50, 40};

// The sheet's lines as the window shows them at the home position, 13 rows each.
constexpr QRect FirstLine{5, 12, 97, 13};
constexpr QRect SecondLine{5, 25, 97, 13};
// The sheet's rows in the viewport but its first column, where the caret blinks when it
// stands at the start of a line.
constexpr QRect ViewportButCaret{6, 12, 96, 64};
constexpr QRect BelowSecondLineButCaret{6, 38, 96, 38};

constexpr int LineStep = 13;
// What the shift checks report when the views do not fit: below any real shift.
constexpr int NoShift = std::numeric_limits<int>::min();

// Windows-1251 bytes, spelled out so that the test does not borrow the program's tables.
const QByteArray Privet = "\xCF\xF0\xE8\xE2\xE5\xF2";      // Привет
const QByteArray Pervaya = "\xCF\xE5\xF0\xE2\xE0\xFF";     // Первая
const QByteArray Vtoraya = "\xC2\xF2\xEE\xF0\xE0\xFF";     // Вторая
const QByteArray Zametka = "\xC7\xE0\xEC\xE5\xF2\xEA\xE0"; // Заметка

QString notesPath(const QTemporaryDir& folder)
{
    return folder.filePath(u"Mernot.dat"_s);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Everything in the folder, hidden files included: a save must leave nothing behind.
QStringList folderEntries(const QTemporaryDir& folder)
{
    return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// "Line 01" CR LF "Line 02" CR LF ...: every line looks different, so every view of the sheet
// is found in one place only.
QByteArray numberedLines(int count)
{
    QByteArray lines;
    for (int i = 1; i <= count; ++i)
        lines += "Line " + QByteArray::number(i).rightJustified(2, '0') + "\r\n";
    return lines;
}

// One of the window's own pictures, as drawn for the program.
QImage picture(const QString& name)
{
    return QImage(QStringLiteral(MERNOT_PICTURES_DIR "/%1.bmp").arg(name))
        .convertToFormat(QImage::Format_RGB32);
}

QList<QRgb> coloursOf(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    }
    return colours.values();
}

// A grab whose viewport has stopped changing, so that the program has caught up with what
// it was sent; a null shot if it never settles.
WindowShot settledShot(const NotePad& pad)
{
    WindowShot previous = pad.grab();
    for (int attempt = 0; attempt < 40; ++attempt) {
        QTest::qWait(250);
        WindowShot shot = pad.grab();
        if (!shot.isNull() && !previous.isNull() && shot.viewport() == previous.viewport())
            return shot;
        previous = std::move(shot);
    }
    return WindowShot();
}

// How many rows the sheet's content has moved up since `before`, or NoShift.
int sheetMovedSince(const WindowShot& before, const NotePad& pad)
{
    const WindowShot now = pad.grab();
    if (now.isNull())
        return NoShift;
    return imagematch::verticalShift(before.viewport(), now.viewport(), 24).value_or(NoShift);
}

// A grab and when it was taken: the middle of the time the grab took.
struct TimedShot {
    WindowShot shot;
    qint64 atMs;
};

TimedShot timedGrab(const NotePad& pad, const QElapsedTimer& clock)
{
    const qint64 start = clock.elapsed();
    WindowShot shot = pad.grab();
    return {std::move(shot), (start + clock.elapsed()) / 2};
}

void copyRows(QImage& target, int targetRow, const QImage& source)
{
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(target.scanLine(targetRow + y), source.constScanLine(y),
                    size_t(source.bytesPerLine()));
}

} // namespace

// The real program in a real X server, driven by the pointer and the keyboard and judged by
// what the screen shows and by the bytes of its notes file. MERNOT_E2E_DESKTOP chooses a bare
// server or one managed by openbox, since a window manager decides how windows are placed,
// focused and closed.
class tst_E2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void firstStartReportsMissingFileBeforeWindow();
    void typedCyrillicIsSavedInWindowsCodePage();
    void rightPressActsWhereReleased_data();
    void rightPressActsWhereReleased();
    void resetGlyphClearsOnSecondClick_data();
    void resetGlyphClearsOnSecondClick();
    void sheetKeysMoveByLines_data();
    void sheetKeysMoveByLines();
    void autoScrollMovesAtChosenSpeed();
    void marqueeRunsLeftOverBlackStrip();
    void sessionEndSavesOnlyChanges_data();
    void sessionEndSavesOnlyChanges();

private:
    std::unique_ptr<XServer> server_;
    QString executable_;
};

void tst_E2e::initTestCase()
{
    executable_ = qEnvironmentVariable("MERNOT_EXECUTABLE");
    QVERIFY2(QFileInfo(executable_).isExecutable(),
             "MERNOT_EXECUTABLE must name the built mernot program");
    const QString desktop = qEnvironmentVariable("MERNOT_E2E_DESKTOP", u"bare"_s);
    QVERIFY2(desktop == u"bare"_s || desktop == u"openbox"_s,
             "MERNOT_E2E_DESKTOP must be bare or openbox");
    QVERIFY2(!picture(u"stop_unlit"_s).isNull(), "the window's pictures are missing");

    server_ = std::make_unique<XServer>(desktop == u"openbox"_s ? XServer::Desktop::Openbox
                                                                : XServer::Desktop::Bare);
    QVERIFY2(server_->start(), qPrintable(server_->errorString()));
}

// Every test starts with the pointer away from where the window will be, so that no hint
// of the last test's button appears over the new window.
void tst_E2e::init()
{
    QVERIFY2(server_->run(u"xdotool"_s, {u"mousemove"_s, u"0"_s, u"0"_s}),
             qPrintable(server_->errorString()));
}

void tst_E2e::cleanupTestCase()
{
    server_.reset();
}

void tst_E2e::firstStartReportsMissingFileBeforeWindow()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    NotePad pad(*server_, executable_, folder.path());
    QVERIFY2(pad.start(), qPrintable(pad.report()));

    const std::optional<XWindow> box = pad.waitForOtherWindow();
    QVERIFY2(box, qPrintable(pad.report()));
    QCOMPARE(box->name, u"mernot"_s); // the title: the executable's name
    // The note window waits for the box, however long the user takes to answer it.
    QTest::qWait(1000);
    const QList<XWindow> whileAsking = pad.visibleWindows();
    QCOMPARE(whileAsking.size(), 1);
    QCOMPARE(whileAsking.first().geometry, box->geometry);

    QVERIFY2(pad.keys({u"Return"_s}), qPrintable(pad.report()));
    QVERIFY2(pad.waitForNoteWindow(), qPrintable(pad.report()));
    const QSize screen = XServer::ScreenSize;
    const QRect centred(QPoint((screen.width() - NotePad::WindowSize.width()) / 2,
                               (screen.height() - NotePad::WindowSize.height()) / 2),
                        NotePad::WindowSize);
    QCOMPARE(pad.noteWindow().geometry, centred);
    QTRY_COMPARE(pad.visibleWindows().size(), 1);

    // An empty sheet: silver all over, but for the caret at its very start.
    QTRY_COMPARE(pad.grab().countOtherThan(ViewportButCaret, {WindowShot::Silver}), 0);
    QVERIFY(!QFile::exists(notesPath(folder)));

    QVERIFY2(pad.click(CloseButton), qPrintable(pad.report()));
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QCOMPARE(readFile(notesPath(folder)), QByteArray());
}

void tst_E2e::typedCyrillicIsSavedInWindowsCodePage()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray expected = Privet + "\r\nHello 1\r\n";
    {
        NotePad pad(*server_, executable_, folder.path());
        QVERIFY2(pad.start() && pad.waitForOtherWindow(), qPrintable(pad.report()));
        QVERIFY2(pad.keys({u"Return"_s}), qPrintable(pad.report()));
        QVERIFY2(pad.waitForNoteWindow(), qPrintable(pad.report()));

        QVERIFY2(pad.type(u"Привет"_s) && pad.keys({u"Return"_s}) && pad.type(u"Hello 1"_s) &&
                     pad.keys({u"Return"_s}),
                 qPrintable(pad.report()));
        QVERIFY2(pad.click(CloseButton), qPrintable(pad.report()));
        QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    }
    QCOMPARE(readFile(notesPath(folder)), expected);
    QCOMPARE(folderEntries(folder), QStringList{u"Mernot.dat"_s});

    // The next start shows both lines, without any message, and keeps them as they were.
    NotePad pad(*server_, executable_, folder.path());
    QVERIFY2(pad.start() && pad.waitForNoteWindow(), qPrintable(pad.report()));
    QCOMPARE(pad.visibleWindows().size(), 1);
    QTRY_VERIFY2(pad.grab().countDark(FirstLine) > 20 && pad.grab().countDark(SecondLine) > 20,
                 qPrintable(pad.report()));
    QCOMPARE(pad.grab().countDark(BelowSecondLineButCaret), 0);
    QVERIFY2(pad.click(CloseButton), qPrintable(pad.report()));
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QCOMPARE(readFile(notesPath(folder)), expected);
}

void tst_E2e::rightPressActsWhereReleased_data()
{
    QTest::addColumn<QPoint>("pressAt");
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<bool>("scrolls");
    // Which picture each of the two auto-scroll buttons shows afterwards, and where.
    QTest::addColumn<QString>("playPicture");
    QTest::addColumn<QPoint>("playPlace");
    QTest::addColumn<QString>("stopPicture");
    QTest::addColumn<QPoint>("stopPlace");

    const QPoint playRest(6, 78);
    const QPoint playPushed(8, 80);
    const QPoint stopRest(30, 78);
    const QPoint stopPushed(32, 80);
    QTest::newRow("stop, released over play") << StopButton << PlayButton << true << u"play_lit"_s
                                              << playRest << u"stop_unlit"_s << stopPushed;
    QTest::newRow("play, released over the sheet")
        << PlayButton << SheetPoint << false << u"play_unlit"_s << playPushed << u"stop_lit"_s
        << stopRest;
    QTest::newRow("play, released outside the window")
        << PlayButton << QPoint(60, -40) << false << u"play_unlit"_s << playPushed << u"stop_lit"_s
        << stopRest;
}

void tst_E2e::rightPressActsWhereReleased()
{
    QFETCH(QPoint, pressAt);
    QFETCH(QPoint, releaseAt);
    QFETCH(bool, scrolls);
    QFETCH(QString, playPicture);
    QFETCH(QPoint, playPlace);
    QFETCH(QString, stopPicture);
    QFETCH(QPoint, stopPlace);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeFile(notesPath(folder), numberedLines(40)));
    NotePad pad(*server_, executable_, folder.path());
    QVERIFY2(pad.start() && pad.waitForNoteWindow(), qPrintable(pad.report()));
    const WindowShot before = settledShot(pad);
    QVERIFY2(!before.isNull(), qPrintable(pad.report()));

    QVERIFY2(pad.press(pressAt, 3) && pad.release(releaseAt, 3) && pad.parkPointer(),
             qPrintable(pad.report()));
    if (scrolls) {
        QTRY_VERIFY2_WITH_TIMEOUT(sheetMovedSince(before, pad) > 0, qPrintable(pad.report()), 5000);
    } else {
        // Auto-scroll at speed 1 would have moved the sheet by some 15 rows meanwhile.
        QTest::qWait(1500);
        QCOMPARE(sheetMovedSince(before, pad), 0);
    }
    // Each button's picture is where the row says, not 2 pixels off either way.
    const WindowShot after = pad.grab();
    const QPoint push(2, 2);
    for (const auto& [name, place] :
         {std::pair(playPicture, playPlace), std::pair(stopPicture, stopPlace)}) {
        const QImage drawn = picture(name);
        QVERIFY2(after.showsPicture(drawn, place), qPrintable(name));
        QVERIFY2(!after.showsPicture(drawn, place + push), qPrintable(name));
        QVERIFY2(!after.showsPicture(drawn, place - push), qPrintable(name));
    }
}

void tst_E2e::resetGlyphClearsOnSecondClick_data()
{
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("clears");

    QTest::newRow("single click") << 1 << false;
    QTest::newRow("double click") << 2 << true;
}

void tst_E2e::resetGlyphClearsOnSecondClick()
{
    QFETCH(int, clicks);
    QFETCH(bool, clears);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray notes = numberedLines(40);
    QVERIFY(writeFile(notesPath(folder), notes));
    NotePad pad(*server_, executable_, folder.path());
    QVERIFY2(pad.start() && pad.waitForNoteWindow(), qPrintable(pad.report()));
    const WindowShot before = settledShot(pad);
    QVERIFY2(!before.isNull(), qPrintable(pad.report()));
    QVERIFY(before.countDark(ViewportButCaret) > 0);

    QVERIFY2(pad.click(ResetGlyph, 1, clicks) && pad.parkPointer(), qPrintable(pad.report()));
    if (clears) {
        QTRY_COMPARE(pad.grab().countOtherThan(ViewportButCaret, {WindowShot::Silver}), 0);
    } else {
        QTest::qWait(1000);
        QCOMPARE(pad.grab().viewport(), before.viewport());
    }

    QVERIFY2(pad.click(CloseButton), qPrintable(pad.report()));
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QCOMPARE(readFile(notesPath(folder)), clears ? QByteArray() : notes);
}

void tst_E2e::sheetKeysMoveByLines_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("moved");        // rows the sheet moves up
    QTest::addColumn<QByteArray>("typed"); // what the keys add to the end of the notes

    QTest::newRow("Down") << QStringList{u"Down"_s} << LineStep << QByteArray();
    QTest::newRow("Down, Down, Up")
        << QStringList{u"Down"_s, u"Down"_s, u"Up"_s} << LineStep << QByteArray();
    QTest::newRow("Up at the top") << QStringList{u"Up"_s} << 0 << QByteArray();
    QTest::newRow("Enter") << QStringList{u"Return"_s} << LineStep << QByteArray("\r\n");
    QTest::newRow("keypad plus, Down")
        << QStringList{u"KP_Add"_s, u"Down"_s} << LineStep << QByteArray("+");
    QTest::newRow("keypad minus, Down, Down")
        << QStringList{u"KP_Subtract"_s, u"Down"_s, u"Down"_s} << 2 * LineStep << QByteArray("-");
}

void tst_E2e::sheetKeysMoveByLines()
{
    QFETCH(QStringList, keys);
    QFETCH(int, moved);
    QFETCH(QByteArray, typed);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray notes = numberedLines(40);
    QVERIFY(writeFile(notesPath(folder), notes));
    NotePad pad(*server_, executable_, folder.path());
    QVERIFY2(pad.start() && pad.waitForNoteWindow(), qPrintable(pad.report()));
    const WindowShot home = settledShot(pad);
    QVERIFY2(!home.isNull(), qPrintable(pad.report()));

    QVERIFY2(pad.keys(keys), qPrintable(pad.report()));
    QTRY_COMPARE_WITH_TIMEOUT(sheetMovedSince(home, pad), moved, 5000);
    QTest::qWait(500); // and no further
    QCOMPARE(sheetMovedSince(home, pad), moved);

    QVERIFY2(pad.click(CloseButton), qPrintable(pad.report()));
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));
    QCOMPARE(readFile(notesPath(folder)), notes + typed);
}

void tst_E2e::autoScrollMovesAtChosenSpeed()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeFile(notesPath(folder), numberedLines(60)));
    NotePad pad(*server_, executable_, folder.path());
    QVERIFY2(pad.start() && pad.waitForNoteWindow(), qPrintable(pad.report()));

    // A map of the sheet's rows 0 to 323, put together from views four Down presses apart;
    // any later view is found on it, and with it the sheet's top.
    constexpr int Pages = 6;
    constexpr int PageStep = 4 * LineStep;
    const QRect viewport = WindowShot::Viewport;
    QImage map(viewport.width(), (Pages - 1) * PageStep + viewport.height(), QImage::Format_RGB32);
    WindowShot page = settledShot(pad);
    QVERIFY2(!page.isNull(), qPrintable(pad.report()));
    copyRows(map, 0, page.viewport());
    for (int i = 1; i < Pages; ++i) {
        const QImage previous = page.viewport();
        QVERIFY2(pad.keys({u"Down"_s, u"Down"_s, u"Down"_s, u"Down"_s}), qPrintable(pad.report()));
        QTRY_VERIFY(pad.grab().viewport() != previous);
        page = settledShot(pad);
        QVERIFY2(!page.isNull(), qPrintable(pad.report()));
        // The rows both views show agree only if the sheet moved by exactly four lines.
        QVERIFY(imagematch::rowsEqual(previous, PageStep, page.viewport(), 0,
                                      viewport.height() - PageStep));
        copyRows(map, i * PageStep, page.viewport());
    }

    // Back to the top, four times faster than the start speed of 1, and go.
    QVERIFY2(pad.click(UpGlyph) && pad.parkPointer(), qPrintable(pad.report()));
    QTRY_COMPARE(imagematch::rowOf(map, pad.grab().viewport()).value_or(-1), 0);
    QVERIFY2(pad.keys({u"KP_Add"_s, u"KP_Add"_s, u"KP_Add"_s, u"KP_Add"_s}),
             qPrintable(pad.report()));
    QVERIFY2(pad.click(PlayButton) && pad.parkPointer(), qPrintable(pad.report()));
    QTRY_VERIFY_WITH_TIMEOUT(imagematch::rowOf(map, pad.grab().viewport()).value_or(0) > 0, 5000);

    QElapsedTimer clock;
    clock.start();
    const TimedShot first = timedGrab(pad, clock);
    QTest::qWait(2500);
    const TimedShot second = timedGrab(pad, clock);

    const std::optional<int> firstRow = imagematch::rowOf(map, first.shot.viewport());
    const std::optional<int> secondRow = imagematch::rowOf(map, second.shot.viewport());
    QVERIFY2(firstRow && secondRow, "a view of the moving sheet is not on the map");
    // Every tick moves the sheet by the speed, 5 rows, from the top.
    QCOMPARE(*firstRow % 5, 0);
    QCOMPARE(*secondRow % 5, 0);
    const double rowsPerSecond =
        (*secondRow - *firstRow) * 1000.0 / double(second.atMs - first.atMs);
    // Ten ticks a second, give or take what a busy machine does to a timer.
    QVERIFY2(rowsPerSecond >= 25 && rowsPerSecond <= 75,
             qPrintable(u"%1 rows a second"_s.arg(rowsPerSecond)));
}

void tst_E2e::marqueeRunsLeftOverBlackStrip()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeFile(notesPath(folder), numberedLines(40)));
    NotePad pad(*server_, executable_, folder.path());
    QVERIFY2(pad.start() && pad.waitForNoteWindow(), qPrintable(pad.report()));
    const WindowShot before = settledShot(pad);
    QVERIFY2(!before.isNull(), qPrintable(pad.report()));
    // The strip shows nothing but the credit picture's colours; before, the sheet is there.
    const QList<QRgb> strip = coloursOf(picture(u"credit"_s));
    QVERIFY(before.countOtherThan(WindowShot::MarqueeStrip, strip) > 0);

    QVERIFY2(pad.click(NameLabel) && pad.parkPointer(), qPrintable(pad.report()));
    // The credit line enters from beyond the right edge at a pixel a tick; a few letters in,
    // its two views can only fit one way.
    QTRY_VERIFY_WITH_TIMEOUT(
        pad.grab().countOtherThan(WindowShot::MarqueeStrip, {qRgb(0, 0, 0)}) >= 60, 15000);
    const WindowShot first = pad.grab();
    QTest::qWait(1000);
    const WindowShot second = pad.grab();

    QCOMPARE(first.countOtherThan(WindowShot::MarqueeStrip, strip), 0);
    QCOMPARE(second.countOtherThan(WindowShot::MarqueeStrip, strip), 0);
    const std::optional<int> moved = imagematch::horizontalShift(
        first.region(WindowShot::MarqueeStrip), second.region(WindowShot::MarqueeStrip), 40);
    QVERIFY2(moved, "the second view of the strip is not the first one moved sideways");
    // About ten pixels in that second, with room for a busy machine.
    QVERIFY2(*moved >= 3 && *moved <= 30, qPrintable(u"moved %1 pixels left"_s.arg(*moved)));
}

void tst_E2e::sessionEndSavesOnlyChanges_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("typed");
    // Keys pressed after the typing; the last moves the sheet, which shows when all is taken.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("moved");
    QTest::addColumn<QByteArray>("added"); // to the end of the notes, when they are written
    QTest::addColumn<bool>("written");

    const QStringList enter{u"Return"_s};
    const QByteArray note = Zametka + "\r\n";
    QTest::newRow("SIGTERM after typing")
        << u"SIGTERM"_s << u"Заметка"_s << enter << LineStep << note << true;
    QTest::newRow("SIGTERM without edits")
        << u"SIGTERM"_s << QString() << QStringList() << 0 << QByteArray() << false;
    // The same text as loaded is no change, however it came about.
    QTest::newRow("SIGTERM after a line break typed and erased")
        << u"SIGTERM"_s << QString() << QStringList{u"Return"_s, u"BackSpace"_s, u"Down"_s}
        << 2 * LineStep << QByteArray() << false;
    QTest::newRow("SIGHUP after typing")
        << u"SIGHUP"_s << u"Заметка"_s << enter << LineStep << note << true;
    QTest::newRow("SIGHUP without edits")
        << u"SIGHUP"_s << QString() << QStringList() << 0 << QByteArray() << false;
    // Closing the window that way is how a user throws the changes away.
    QTest::newRow("window manager's close after typing")
        << u"close"_s << u"Заметка"_s << enter << LineStep << note << false;
}

void tst_E2e::sessionEndSavesOnlyChanges()
{
    QFETCH(QString, ending);
    QFETCH(QString, typed);
    QFETCH(QStringList, keys);
    QFETCH(int, moved);
    QFETCH(QByteArray, added);
    QFETCH(bool, written);
    if (ending == u"close"_s && !server_->hasWindowManager())
        QSKIP("closing a window takes a window manager");

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray notes = Pervaya + "\r\n" + Vtoraya + "\r\n" + numberedLines(2);
    QVERIFY(writeFile(notesPath(folder), notes));
    // Long ago, so that any rewrite shows in the file's time.
    const QDateTime longAgo(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    {
        QFile file(notesPath(folder));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }

    NotePad pad(*server_, executable_, folder.path());
    QVERIFY2(pad.start() && pad.waitForNoteWindow(), qPrintable(pad.report()));
    QTRY_VERIFY2(pad.grab().countDark(SecondLine) > 20, qPrintable(pad.report()));
    const WindowShot before = pad.grab();
    if (!typed.isEmpty())
        QVERIFY2(pad.type(typed), qPrintable(pad.report()));
    if (!keys.isEmpty())
        QVERIFY2(pad.keys(keys), qPrintable(pad.report()));
    // The signal does not queue behind the keys: wait until the line that was `moved` rows
    // down shows at the top, which the last key brings about.
    QTRY_VERIFY2(
        imagematch::rowsEqual(pad.grab().viewport(), 0, before.viewport(), moved, LineStep),
        qPrintable(pad.report()));

    if (ending == u"close"_s)
        QVERIFY2(pad.closeThroughWindowManager(), qPrintable(pad.report()));
    else
        pad.sendSignal(ending == u"SIGTERM"_s ? SIGTERM : SIGHUP);
    QVERIFY2(pad.waitForExit() && pad.exitedWith(0), qPrintable(pad.report()));

    if (written) {
        QCOMPARE(readFile(notesPath(folder)), notes + added);
    } else {
        QCOMPARE(readFile(notesPath(folder)), notes);
        QCOMPARE(QFileInfo(notesPath(folder)).lastModified().toUTC(), longAgo);
    }
    QCOMPARE(folderEntries(folder), QStringList{u"Mernot.dat"_s});
}

QTEST_GUILESS_MAIN(tst_E2e)
#include "tst_e2e.moc"
