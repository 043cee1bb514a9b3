#pragma once

// What the ticker reads of the time: the millisecond part of the local time of day, which
// taTimer compares with the last effective tick's: a tick that reads the same does nothing.
// Tests derive from it to make ticks happen when they choose. Nothing else of the window
// reads the time: the timers are the toolkit's.
class TickClock {
public:
    virtual ~TickClock() = default;
    // The millisecond part (0 to 999) of the local time of day.
    virtual int millisecondOfSecond() const;
};
