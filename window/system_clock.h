#pragma once

#include "window/clock.h"

// The real clock: the local time of day and the system's wall-clock time.
class SystemClock : public Clock {
public:
    int millisecondOfSecond() const override;
    std::chrono::system_clock::time_point now() const override;
};
