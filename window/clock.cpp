/*
 * Takes the millisecond from the system's local time on each call.
 */
#include "window/clock.h"

#include <QTime>

int SystemClock::millisecondOfSecond() const
{
    return QTime::currentTime().msec();
}
