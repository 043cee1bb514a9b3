#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

// Watches the X server for a program's top-level window of one size: when it is mapped and
// when the program first draws into it. It listens to the root window's substructure, so it
// hears of every top-level window without polling, and puts a damage watch on each window as
// it is created, before anything can be drawn into it. Create it before starting the
// program, so that nothing is missed.
class WindowWaiter {
public:
    using Clock = std::chrono::steady_clock;
    using Deadline = Clock::time_point;

    struct Mapped {
        Window window;
        Clock::time_point at; // when the server's report reached us
    };

    WindowWaiter();
    ~WindowWaiter();
    WindowWaiter(const WindowWaiter&) = delete;
    WindowWaiter& operator=(const WindowWaiter&) = delete;

    // Waits until a window of width x height is mapped. Gives up, returning nothing, at the
    // deadline or as soon as stillWaiting returns false (checked at least every 50 ms).
    std::optional<Mapped> waitForMap(int width, int height, Deadline deadline,
                                     const std::function<bool()>& stillWaiting);
    // Waits until something is first drawn into window; nothing at the deadline.
    std::optional<Clock::time_point> waitForPaint(Window window, Deadline deadline);

private:
    // Handles the events that have arrived; stops early and returns true once done says so.
    bool handleEvents(const std::function<bool(const XEvent&)>& done);
    bool waitForEvent(Deadline deadline);
    void watchDamage(Window window);
    bool hasSize(Window window, int width, int height);

    Display* display_;
    int damageEventBase_ = 0;
    std::map<Window, Clock::time_point> firstPaint_;
    Clock::time_point lastWake_;
};
