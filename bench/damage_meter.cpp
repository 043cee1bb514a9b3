/*
 * Tallies X damage reports per pixel. The constructor maps each pixel of the window to an area and
 * subscribes to the reports; watch() then drains events and sleeps in turn until its deadline,
 * passing each report to count(), which groups reports into frames and sorts their pixels by the
 * map. The totals live in the object, so a second watch() adds to them, while times run from the
 * latest start. The display belongs to the caller and must stay open until the meter is destroyed.
 */
#include "bench/damage_meter.h"

#include <algorithm>
#include <poll.h>
#include <stdexcept>

namespace {

// Reports closer together than this belong to one repaint; ticks are 100 ms apart.
constexpr auto FrameGap = std::chrono::milliseconds(20);

} // namespace

DamageMeter::DamageMeter(Display* display, Window window, std::vector<Area> areas)
    : display_(display)
    , areas_(std::move(areas))
{
    int errorBase = 0;
    int major = 1;
    int minor = 1;
    // The extension's first event number is kept in eventBase_, since watch() needs it to
    // recognise damage events.
    if (!XDamageQueryExtension(display_, &eventBase_, &errorBase) ||
        !XDamageQueryVersion(display_, &major, &minor))
        throw std::runtime_error("the X server has no damage extension");
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window, &attributes) == 0)
        throw std::runtime_error("no such window");
    // The map keeps the size the window has now; count() clips rectangles to it, so the index
    // stays in range.
    width_ = attributes.width;
    height_ = attributes.height;

    areaOf_.assign(size_t(width_) * size_t(height_), -1);
    // Goes backwards so that the earliest area wins where areas overlap: a pixel in areas 0 and 2
    // is first marked 2, then 0.
    for (int index = int(areas_.size()) - 1; index >= 0; --index) {
        const Area& area = areas_[size_t(index)];
        for (int y = std::max(0, area.y); y < std::min(height_, area.y + area.height); ++y)
            for (int x = std::max(0, area.x); x < std::min(width_, area.x + area.width); ++x)
                areaOf_[size_t(y) * size_t(width_) + size_t(x)] = index;
    }
    counts_.areas.resize(areas_.size());

    // Raw rectangles: one report per drawing request, none merged away by the server.
    damage_ = XDamageCreate(display_, window, XDamageReportRawRectangles);
    // Waits until the server has handled the request, so that the initial report is already queued
    // for the loop below to discard.
    XSync(display_, False);
    // The server reports the whole window once when the damage object is created; that is
    // no drawing of the program's.
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
    }
}

DamageMeter::~DamageMeter()
{
    XDamageDestroy(display_, damage_);
    XSync(display_, False);
}

DamageMeter::Counts DamageMeter::watch(std::chrono::milliseconds duration)
{
    start_ = Clock::now();
    const Clock::time_point deadline = start_ + duration;
    for (;;) {
        // The queue must be emptied before sleeping: events Xlib has already read no longer make
        // the socket readable, and poll() would not wake for them.
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == eventBase_ + XDamageNotify)
                count(reinterpret_cast<const XDamageNotifyEvent&>(event).area, Clock::now());
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Whole milliseconds are compared, so a remainder such as 0.7 ms counts as 0 and ends the
        // watch.
        if (left.count() <= 0)
            break;
        pollfd server{ConnectionNumber(display_), POLLIN, 0};
        // The result is not needed: after a report, a timeout or a signal alike, the loop looks at
        // the queue and the clock again.
        poll(&server, 1, int(left.count()));
    }
    // The bounds are inclusive, hence the + 1: columns 3 to 5 are 3 wide. Without any outside
    // pixel the box stays all zero.
    if (outsideRight_ >= 0) {
        counts_.outsideBox =
            XRectangle{short(outsideLeft_), short(outsideTop_),
                       static_cast<unsigned short>(outsideRight_ - outsideLeft_ + 1),
                       static_cast<unsigned short>(outsideBottom_ - outsideTop_ + 1)};
    }
    return counts_;
}

void DamageMeter::count(const XRectangle& rectangle, Clock::time_point at)
{
    // Has to come before the report is counted, because a count of 0 marks the very first report,
    // and before the pixels, which are credited to the current frame.
    startFrameIfDue(at);
    ++counts_.reports;
    const double ms = std::chrono::duration<double, std::milli>(at - start_).count();
    if (log_ != nullptr)
        std::fprintf(log_, "report %.1f %d,%d,%d,%d\n", ms, rectangle.x, rectangle.y,
                     rectangle.width, rectangle.height);
    const int right = std::min(width_, rectangle.x + int(rectangle.width));
    const int bottom = std::min(height_, rectangle.y + int(rectangle.height));
    for (int y = std::max(0, int(rectangle.y)); y < bottom; ++y) {
        for (int x = std::max(0, int(rectangle.x)); x < right; ++x) {
            ++counts_.pixels;
            const int index = areaOf_[size_t(y) * size_t(width_) + size_t(x)];
            if (index < 0) {
                ++counts_.outsidePixels;
                widenOutsideBox(x, y);
                continue;
            }
            AreaCount& area = counts_.areas[size_t(index)];
            ++area.pixels;
            area.lastMs = ms;
            // Adds a frame to an area once, however many of its pixels or reports fall in it.
            // Frame numbers start at 1, so the initial -1 never matches.
            if (area.lastFrame != counts_.frames) {
                area.lastFrame = counts_.frames;
                ++area.frames;
            }
        }
    }
}

void DamageMeter::startFrameIfDue(Clock::time_point at)
{
    // The gap is measured from the previous report, not the frame's start: reports at 0, 15 and 30
    // ms form one frame, and one at 60 ms opens the next.
    if (counts_.reports == 0 || at - lastReport_ >= FrameGap)
        ++counts_.frames;
    lastReport_ = at;
}

void DamageMeter::widenOutsideBox(int x, int y)
{
    // A negative right edge means no pixel has been seen yet; the first one becomes the whole box.
    if (outsideRight_ < 0) {
        outsideLeft_ = outsideRight_ = x;
        outsideTop_ = outsideBottom_ = y;
        return;
    }
    outsideLeft_ = std::min(outsideLeft_, x);
    outsideRight_ = std::max(outsideRight_, x);
    outsideTop_ = std::min(outsideTop_, y);
    outsideBottom_ = std::max(outsideBottom_, y);
}
