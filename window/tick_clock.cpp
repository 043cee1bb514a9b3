/*
 * Reads the current time's milliseconds, which wrap to 0 each second.
 */
#include "window/tick_clock.h"

#include <QTime>

int TickClock::millisecondOfSecond() const
{
    return QTime::currentTime().msec();
}
