/*
 * Turns X events into times and pictures of a window. Each wait sleeps in waitForEvent, which
 * stamps lastWake_, and then drains the queue through handleEvents, which does the shared
 * bookkeeping whatever the caller waits for: a damage watch for a new window, the first paint
 * time, a frame of the recorded area. A paint that arrives during one wait is therefore still
 * known to the next. Callers find the window with waitForMap, pass it to recordArea, and only then
 * ask waitForSettledArea, which searches the frames kept since.
 */
#include "bench/window_waiter.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>

namespace {

// A window can vanish between an event and our question about it: not an error here.
int ignoreErrors(Display*, XErrorEvent*)
{
    // Xlib's default handler ends the process; with this one the failing call reports through its
    // return value.
    return 0;
}

constexpr auto PollSlice = std::chrono::milliseconds(50);
// How long a program must draw nothing and stay idle to count as settled.
constexpr auto QuietFor = std::chrono::milliseconds(150);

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
    // The server assigns the extension's event numbers at run time, so handleEvents compares
    // against this base. The version exchange has to come before other damage requests.
    if (!XDamageQueryExtension(display_, &damageEventBase_, &errorBase) ||
        !XDamageQueryVersion(display_, &major, &minor))
        throw std::runtime_error("the X server has no damage extension");
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    // Returns once the server has processed the selection, so a program started afterwards cannot
    // create a window unnoticed.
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
        // Sleeping in slices lets stillWaiting be asked again even when no event comes.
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
        // Looked up before sleeping, because an earlier wait may already have handled the drawing.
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
            // Keeps the first time; later reports for the same window leave it alone.
            firstPaint_.try_emplace(damage.drawable, lastWake_);
            if (damage.drawable == recorded_) {
                // Reports again at the next drawing.
                XDamageSubtract(display_, damage.damage, None, None);
                // Grabbed after the subtraction, so a drawing that lands between the two raises a
                // new report. In the other order it would be cleared without being seen.
                frames_.emplace_back(lastWake_, grabArea());
            }
        }
        if (done(event))
            return true;
    }
    return false;
}

// Returns whether events are waiting, and notes the time they were seen.
bool WindowWaiter::waitForEvent(Deadline deadline)
{
    // Events already read into Xlib's queue no longer wake poll, so they are checked for first.
    if (XPending(display_) == 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd server{ConnectionNumber(display_), POLLIN, 0};
        // A negative timeout would make poll wait without end, hence the floor of 0. The cast
        // drops fractions: 149.7 ms left waits 149, and the callers loop for the rest.
        if (poll(&server, 1, int(std::max<long long>(0, left.count()))) <= 0)
            return false;
    }
    lastWake_ = Clock::now();
    return true;
}

// One report when the window is first drawn into, and again after each subtraction.
void WindowWaiter::watchDamage(Window window)
{
    damages_[window] = XDamageCreate(display_, window, XDamageReportNonEmpty);
}

void WindowWaiter::recordArea(Window window, Area area)
{
    recorded_ = window;
    area_ = area;
    // A drawing reported before this call is not subtracted yet: report the next ones too.
    if (const auto found = damages_.find(window); found != damages_.end()) {
        // The early drawing keeps its own time, but its pixels are those of now.
        if (const auto painted = firstPaint_.find(window); painted != firstPaint_.end())
            frames_.emplace_back(painted->second, grabArea());
        XDamageSubtract(display_, found->second, None, None);
    }
}

void WindowWaiter::pressKey(Window window, KeySym keySym, unsigned modifiers)
{
    XKeyEvent key{};
    key.display = display_;
    key.window = window;
    key.root = DefaultRootWindow(display_);
    key.time = CurrentTime;
    key.same_screen = True;
    key.keycode = XKeysymToKeycode(display_, keySym);
    key.state = modifiers;
    // The modifiers travel only in the state field; no separate press of a modifier key is sent.
    for (const int type : {KeyPress, KeyRelease}) {
        key.type = type;
        XSendEvent(display_, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&key));
    }
    XFlush(display_);
}

std::optional<WindowWaiter::Clock::time_point>
WindowWaiter::waitForSettledArea(Deadline deadline, const std::function<bool()>& busy)
{
    for (;;) {
        const size_t seen = frames_.size();
        const auto quietUntil = Clock::now() + QuietFor;
        busy(); // starts the count afresh
        // A new frame ends the quiet period early and the outer loop starts another, so the
        // deadline is checked between periods, not within one.
        while (Clock::now() < quietUntil && frames_.size() == seen) {
            if (waitForEvent(quietUntil))
                handleEvents([](const XEvent&) { return false; });
        }
        if (frames_.size() == seen && !busy())
            break;
        if (Clock::now() >= deadline)
            return std::nullopt;
    }
    const std::string settled = grabArea();
    // Frames are in order of arrival, so the earliest match wins: with frames A, B, B and a
    // settled B, the time of the second is returned.
    for (const auto& [at, pixels] : frames_) {
        if (pixels == settled)
            return at;
    }
    return std::nullopt;
}

std::string WindowWaiter::grabArea()
{
    XImage* image = XGetImage(display_, recorded_, area_.x, area_.y, unsigned(area_.width),
                              unsigned(area_.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    std::string pixels;
    for (int y = 0; y < area_.height; ++y) {
        for (int x = 0; x < area_.width; ++x) {
            // Reading pixel by pixel keeps the image's row padding out of the comparison.
            const unsigned long pixel = XGetPixel(image, x, y);
            pixels.append(reinterpret_cast<const char*>(&pixel), sizeof pixel);
        }
    }
    XDestroyImage(image);
    return pixels;
}

bool WindowWaiter::hasSize(Window window, int width, int height)
{
    XWindowAttributes attributes;
    if (width == 0 && height == 0)
        return true;
    // A window that has vanished yields 0 here and counts as no match.
    return XGetWindowAttributes(display_, window, &attributes) != 0 && attributes.width == width &&
           attributes.height == height;
}
