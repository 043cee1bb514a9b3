#pragma once

#include "store/wall_clock.h"
#include "window/tick_clock.h"

// A clock whose millisecond part the test sets, and whose wall-clock time stays at 9 o'clock
// on 17 May 2024.
class TestClock : public TickClock, public store::WallClock {
public:
    int millisecondOfSecond() const override { return millisecond_; }
    std::chrono::system_clock::time_point now() const override { return now_; }
    void setMillisecond(int millisecond) { millisecond_ = millisecond; }

private:
    int millisecond_ = 0;
    std::chrono::system_clock::time_point now_ =
        std::chrono::sys_days(std::chrono::year(2024) / 5 / 17) + std::chrono::hours(9);
};
