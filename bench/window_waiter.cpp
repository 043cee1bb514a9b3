#include "bench/window_waiter.h"

#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>

namespace {

// A window can vanish between an event and our question about it: not an error here.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

constexpr auto PollSlice = std::chrono::milliseconds(50);

} // namespace

WindowWaiter::WindowWaiter()
    : display_(XOpenDisplay(nullptr))
{
    if (display_ == nullptr)
        throw std::runtime_error("cannot open the X display");
    XSetErrorHandler(ignoreErrors);
    // The program is forked from this process: it must not inherit our server connection.
    fcntl(ConnectionNumber(display_), F_SETFD, FD_CLOEXEC);
    int errorBase = 0;
    int major = 1;
    int minor = 1;
    if (!XDamageQueryExtension(display_, &damageEventBase_, &errorBase) ||
        !XDamageQueryVersion(display_, &major, &minor))
        throw std::runtime_error("the X server has no damage extension");
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
}

WindowWaiter::~WindowWaiter()
{
    XCloseDisplay(display_);
}

std::optional<WindowWaiter::Mapped>
WindowWaiter::waitForMap(int width, int height, Deadline deadline,
                         const std::function<bool()>& stillWaiting)
{
    std::optional<Mapped> mapped;
    while (stillWaiting() && Clock::now() < deadline) {
        if (!waitForEvent(std::min(deadline, Clock::now() + PollSlice)))
            continue;
        const bool found = handleEvents([&](const XEvent& event) {
            if (event.type != MapNotify || !hasSize(event.xmap.window, width, height))
                return false;
            mapped = Mapped{event.xmap.window, lastWake_};
            return true;
        });
        if (found)
            return mapped;
    }
    return std::nullopt;
}

std::optional<WindowWaiter::Clock::time_point> WindowWaiter::waitForPaint(Window window,
                                                                          Deadline deadline)
{
    for (;;) {
        if (const auto found = firstPaint_.find(window); found != firstPaint_.end())
            return found->second;
        if (Clock::now() >= deadline)
            return std::nullopt;
        if (waitForEvent(deadline))
            handleEvents([](const XEvent&) { return false; });
    }
}

bool WindowWaiter::handleEvents(const std::function<bool(const XEvent&)>& done)
{
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == CreateNotify) {
            watchDamage(event.xcreatewindow.window);
        } else if (event.type == damageEventBase_ + XDamageNotify) {
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
            firstPaint_.try_emplace(damage.drawable, lastWake_);
        }
        if (done(event))
            return true;
    }
    return false;
}

// Returns whether events are waiting, and notes the time they were seen.
bool WindowWaiter::waitForEvent(Deadline deadline)
{
    if (XPending(display_) == 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd server{ConnectionNumber(display_), POLLIN, 0};
        if (poll(&server, 1, int(std::max<long long>(0, left.count()))) <= 0)
            return false;
    }
    lastWake_ = Clock::now();
    return true;
}

// One report when the window first gets drawn into is all we need.
void WindowWaiter::watchDamage(Window window)
{
    XDamageCreate(display_, window, XDamageReportNonEmpty);
}

bool WindowWaiter::hasSize(Window window, int width, int height)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, window, &attributes) != 0 && attributes.width == width &&
           attributes.height == height;
}
