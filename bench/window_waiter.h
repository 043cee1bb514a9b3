#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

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
    struct Area {
        int x, y, width, height;
    };

    WindowWaiter();
    ~WindowWaiter();
    WindowWaiter(const WindowWaiter&) = delete;
    WindowWaiter& operator=(const WindowWaiter&) = delete;

    // Waits until a window of width x height is mapped, or any window when both are 0. Gives
    // up, returning nothing, at the deadline or as soon as stillWaiting returns false (checked
    // at least every 50 ms).
    std::optional<Mapped> waitForMap(int width, int height, Deadline deadline,
                                     const std::function<bool()>& stillWaiting);
    // Waits until something is first drawn into window; nothing at the deadline.
    std::optional<Clock::time_point> waitForPaint(Window window, Deadline deadline);

    // From now on keeps, for every drawing into window, the pixels of area as they are when
    // its report arrives. Call it as soon as the window is known: its first drawing is
    // reported after its map.
    void recordArea(Window window, Area area);
    // Sends window a press and release of key with the modifiers (X state bits) held, as a
    // keyboard would.
    void pressKey(Window window, KeySym key, unsigned modifiers = 0);
    // Forgets the drawings recorded so far: the settled area is then looked for among the
    // later ones only.
    void forgetDrawings() { frames_.clear(); }
    // Waits until the program has settled, drawing nothing while busy() says it has done
    // no work since busy() was last asked, and returns when the recorded window first showed
    // the area as it is then; nothing when it never did or at the deadline.
    std::optional<Clock::time_point> waitForSettledArea(Deadline deadline,
                                                        const std::function<bool()>& busy);

private:
    // Handles the events that have arrived; stops early and returns true once done says so.
    bool handleEvents(const std::function<bool(const XEvent&)>& done);
    bool waitForEvent(Deadline deadline);
    void watchDamage(Window window);
    bool hasSize(Window window, int width, int height);
    std::string grabArea();

    Display* display_;
    int damageEventBase_ = 0;
    std::map<Window, Clock::time_point> firstPaint_;
    std::map<Window, unsigned long> damages_;
    Clock::time_point lastWake_;
    Window recorded_ = 0;
    Area area_{};
    std::vector<std::pair<Clock::time_point, std::string>> frames_;
};
