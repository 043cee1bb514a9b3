#pragma once

// The one way time enters the program: the millisecond part (0 to 999) of the local time
// of day. Tests replace it to make ticks happen when they choose.
class Clock {
public:
    virtual ~Clock() = default;
    virtual int millisecondOfSecond() const = 0;
};

// The real clock.
class SystemClock : public Clock {
public:
    int millisecondOfSecond() const override;
};
