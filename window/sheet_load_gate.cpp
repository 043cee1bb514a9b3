#include "window/sheet_load_gate.h"

#include "window/tmemo.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

SheetLoadGate::SheetLoadGate(TMemo& sheet, QWidget& window)
    : QObject(&window)
    , sheet_(sheet)
    , window_(window)
{
    fill_.setInterval(0); // after the events waiting, each time
    connect(&fill_, &QTimer::timeout, this, &SheetLoadGate::fillPiece);
}

void SheetLoadGate::arm()
{
    if (sheet_.loadPending())
        QCoreApplication::instance()->installEventFilter(this);
}

bool SheetLoadGate::eventFilter(QObject* watched, QEvent* event)
{
    // The window paints and hands its picture to the screen while it handles its exposure;
    // the pieces follow.
    if (event->type() == QEvent::Expose && watched == window_.windowHandle())
        fill_.start();
    sheet_.loadWithinReachOf(watched, *event);
    disarmOnceLoaded();
    return false;
}

void SheetLoadGate::fillPiece()
{
    sheet_.loadPiece();
    disarmOnceLoaded();
}

void SheetLoadGate::disarmOnceLoaded()
{
    if (sheet_.loadPending())
        return;
    fill_.stop();
    QCoreApplication::instance()->removeEventFilter(this);
}
