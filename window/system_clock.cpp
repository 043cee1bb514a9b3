/*
 * Reads the clock afresh on each call, keeping no state between.
 */
#include "window/system_clock.h"

#include <QTime>

int SystemClock::millisecondOfSecond() const
{
    return QTime::currentTime().msec();
}

std::chrono::system_clock::time_point SystemClock::now() const
{
    return std::chrono::system_clock::now();
}
