#pragma once

#include <chrono>

// The one way time enters the program. Tests replace it to make ticks happen when they
// choose, and to name kept copies of the notes as they choose.
class Clock {
public:
    virtual ~Clock() = default;
    // The millisecond part (0 to 999) of the local time of day.
    virtual int millisecondOfSecond() const = 0;
    // The wall-clock time, for the names that tell when a copy of the notes was kept.
    virtual std::chrono::system_clock::time_point now() const = 0;
};
