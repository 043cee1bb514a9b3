/*
 * Scenarios are built here from a few steps: write the notes, start the program, wait until its
 * window is ready, compare grabs. openWithNotes() follows that path for a plain start, while
 * startInSession() starts the program as a session manager's client. Readiness is judged from
 * outside, by CPU time in waitUntilIdle() or by two equal viewports in settledShot(). Failures
 * come back as values such as a null shot, -1 or NoShift, for the caller to report.
 */
#include "tests/e2e/e2e_support.h"

#include "tests/e2e/image_match.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

#include <cstring>
#include <utility>

using namespace Qt::StringLiterals;

QString notesPath(const QTemporaryDir& folder)
{
    return folder.filePath(u"Mernot.dat"_s);
}

QByteArray twentyMegabytesOfLines()
{
    QByteArray notes;
    // The loop ends with the first line that reaches the limit, so the spare 100 bytes hold its
    // overshoot without another allocation.
    notes.reserve(20'000'100);
    for (int line = 0; notes.size() < 20'000'000; ++line)
        notes += "Line " + QByteArray::number(line).rightJustified(7, '0') +
                 " of notes long enough to fill the sheet of a large load quickly\r\n";
    return notes;
}

long long cpuTicksOf(qint64 processId)
{
    QFile stat(u"/proc/%1/stat"_s.arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The name may itself hold spaces or brackets, so counting starts after the last bracket. What
    // follows begins with a space: fields[0] is empty, fields[1] is the state, and utime and stime
    // land at 12 and 13.
    const QList<QByteArray> fields = stat.readAll().split(')').last().split(' ');
    // After the name: state, then 10 fields to utime and stime.
    return fields.size() > 13 ? fields[12].toLongLong() + fields[13].toLongLong() : -1;
}

bool waitUntilIdle(const MernotProcess& pad)
{
    QElapsedTimer waited;
    waited.start();
    long long before = cpuTicksOf(pad.processId());
    while (waited.elapsed() < 60'000) {
        QTest::qWait(500);
        const long long now = cpuTicksOf(pad.processId());
        // Two failed reads are equal too, -1 and -1; they must not pass for an idle program.
        if (now == before)
            return now >= 0;
        before = now;
    }
    return false;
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
WindowShot settledShot(const MernotProcess& pad)
{
    WindowShot previous = pad.grab();
    for (int attempt = 0; attempt < 40; ++attempt) {
        QTest::qWait(250);
        WindowShot shot = pad.grab();
        // A failed grab matches nothing, so it costs a round or two instead of passing for a
        // settled window.
        if (!shot.isNull() && !previous.isNull() && shot.viewport() == previous.viewport())
            return shot;
        previous = std::move(shot);
    }
    return WindowShot();
}

WindowShot openWithNotes(MernotProcess& program, const QTemporaryDir& folder,
                         const QByteArray& notes)
{
    if (!writeBytes(notesPath(folder), notes)) {
        qWarning("cannot write %s", qPrintable(notesPath(folder)));
        return WindowShot();
    }
    if (!program.start() || !program.waitForNoteWindow())
        return WindowShot();
    return settledShot(program);
}

QString startInSession(SessionManager& manager, MernotProcess& pad,
                       const QTemporaryDir& authorityFolder)
{
    if (manager.address().isEmpty() && !manager.start())
        return manager.errorString();
    pad.setEnvironment(u"SESSION_MANAGER"_s, manager.address());
    pad.setEnvironment(u"ICEAUTHORITY"_s, authorityFolder.filePath(u".ICEauthority"_s));
    if (!pad.start())
        return pad.report();
    // The manager accepts the client's connection only while this call handles messages, so it has
    // to follow the program's start.
    if (!manager.waitForClient())
        return manager.errorString() + pad.report();
    return {};
}

// How many rows the sheet's content has moved up since `before`, or NoShift.
int sheetMovedSince(const WindowShot& before, const MernotProcess& pad)
{
    const WindowShot now = pad.grab();
    if (now.isNull())
        return NoShift;
    // At least 24 rows must overlap. Content that went up by one line gives 13; an ambiguous match
    // gives NoShift, as a failed grab does.
    return imagematch::verticalShift(before.viewport(), now.viewport(), 24).value_or(NoShift);
}

TimedShot timedGrab(const MernotProcess& pad, const QElapsedTimer& clock)
{
    const qint64 start = clock.elapsed();
    WindowShot shot = pad.grab();
    // A grab begun at 100 ms and finished at 140 ms is dated 120 ms.
    return {std::move(shot), (start + clock.elapsed()) / 2};
}

void copyRows(QImage& target, int targetRow, const QImage& source)
{
    // The caller makes sure that targetRow + source.height() stays within target.
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(target.scanLine(targetRow + y), source.constScanLine(y),
                    size_t(source.bytesPerLine()));
}
