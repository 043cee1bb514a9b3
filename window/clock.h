#pragma once

#include <chrono>

// The one way the time of day and the date enter the program: the ticker's millisecond, and
// the moment that the names of kept copies of the notes tell. Tests replace it to make ticks
// happen when they choose, and to name kept copies as they choose. Time that only passes
// does not come through here: the store's waits measure their limits on the steady clock
// (store::posix::SteadyClock), and the timers are the toolkit's.
class Clock {
public:
    virtual ~Clock() = default;
    // The millisecond part (0 to 999) of the local time of day.
    virtual int millisecondOfSecond() const = 0;
    // The wall-clock time, for the names that tell when a copy of the notes was kept.
    virtual std::chrono::system_clock::time_point now() const = 0;
};
