#pragma once

// What the end-to-end tests share: where to click in the window, the notes they write and
// read, and ways to compare screenshots of the sheet.

#include "tests/e2e/mernot_process.h"
#include "tests/e2e/session_manager.h"
#include "tests/e2e/window_shot.h"
#include "tests/support/store/test_files.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QTemporaryDir>

#include <limits>

// Where to point and click, in the window's pixels: the middle of each picture button.
inline constexpr QPoint PlayButton{16, 89};
inline constexpr QPoint StopButton{40, 89};
inline constexpr QPoint CloseButton{64, 89};
inline constexpr QPoint NameLabel{96, 90};
inline constexpr QPoint ResetGlyph{111, 44};
inline constexpr QPoint UpGlyph{111, 18};
// Beside the buttons, over the sheet.
inline constexpr QPoint SheetPoint{50, 40};

// The sheet's lines as the window shows them at the home position, 13 rows each.
inline constexpr QRect FirstLine{5, 12, 97, 13};
inline constexpr QRect SecondLine{5, 25, 97, 13};
// The sheet's rows in the viewport but its first column, where the caret blinks when it
// stands at the start of a line.
inline constexpr QRect ViewportButCaret{6, 12, 96, 64};
inline constexpr QRect BelowSecondLineButCaret{6, 38, 96, 38};

inline constexpr int LineStep = 13;
// What the shift checks report when the views do not fit: below any real shift.
inline constexpr int NoShift = std::numeric_limits<int>::min();

// Windows-1251 bytes, spelled out so that the test does not borrow the program's tables.
inline const QByteArray Privet = "\xCF\xF0\xE8\xE2\xE5\xF2";      // Привет
inline const QByteArray Pervaya = "\xCF\xE5\xF0\xE2\xE0\xFF";     // Первая
inline const QByteArray Vtoraya = "\xC2\xF2\xEE\xF0\xE0\xFF";     // Вторая
inline const QByteArray Zametka = "\xC7\xE0\xEC\xE5\xF2\xEA\xE0"; // Заметка

// The notes file in a test's working folder.
QString notesPath(const QTemporaryDir& folder);

// Some 20 MB of notes in lines of 76 bytes, far below the load's bounds: a load whose lines
// take the sheet seconds to take in.
QByteArray twentyMegabytesOfLines();
// The CPU time the process has used, in clock ticks; -1 when it cannot be read.
long long cpuTicksOf(qint64 processId);
// Waits until the program has used no CPU time for half a second: it has done what it had
// to do. False if it is still busy after a minute.
bool waitUntilIdle(const MernotProcess& pad);
// One of the window's own pictures, as drawn for the program.
QImage picture(const QString& name);

// Every colour in the image, once.
QList<QRgb> coloursOf(const QImage& image);

// A grab whose viewport has stopped changing, so that the program has caught up with what
// it was sent; a null shot if it never settles.
WindowShot settledShot(const MernotProcess& pad);

// The opening most tests share: writes notes into the folder's notes file, starts the program
// there, waits for its note window and returns a settled shot of it. A null shot when a step
// fails; program.report() says which.
WindowShot openWithNotes(MernotProcess& program, const QTemporaryDir& folder,
                         const QByteArray& notes);

// Starts pad as the session manager's client, starting the manager first unless it runs,
// and waits until the client has registered: the toolkit waits for the manager's answer
// while it starts. ICE's authority file goes into authorityFolder, away from the notes.
// Empty, or what went wrong.
QString startInSession(SessionManager& manager, MernotProcess& pad,
                       const QTemporaryDir& authorityFolder);

// How many rows the sheet's content has moved up since `before`, or NoShift.
int sheetMovedSince(const WindowShot& before, const MernotProcess& pad);

// A grab and when it was taken: the middle of the time the grab took.
struct TimedShot {
    WindowShot shot;
    qint64 atMs;
};

TimedShot timedGrab(const MernotProcess& pad, const QElapsedTimer& clock);

// Copies source into target from row targetRow on; both have the same width and format.
void copyRows(QImage& target, int targetRow, const QImage& source);
