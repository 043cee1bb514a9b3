#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

// Counts what a window puts on the screen, from the X server's damage reports: every
// rectangle the program draws into its window is reported as it happens, whatever toolkit
// drew it. Pixels are sorted into named areas (the parts of the window that are expected to
// change); a pixel in no area was repainted although nothing there moved.
class DamageMeter {
public:
    struct Area {
        std::string name;
        int x, y, width, height;
    };

    struct AreaCount {
        long pixels = 0;     // damaged pixels in the area, each report counted
        long frames = 0;     // frames that touched the area
        double lastMs = -1;  // when the area was last touched, from the watch's start
        long lastFrame = -1; // the frame that last touched it
    };

    struct Counts {
        long reports = 0;
        long frames = 0;         // bursts of reports, one per repaint of the window
        long pixels = 0;         // damaged pixels, each report counted
        long outsidePixels = 0;  // of those, pixels in no area
        XRectangle outsideBox{}; // the bounding box of the pixels in no area
        std::vector<AreaCount> areas;
    };

    DamageMeter(Display* display, Window window, std::vector<Area> areas);
    ~DamageMeter();
    DamageMeter(const DamageMeter&) = delete;
    DamageMeter& operator=(const DamageMeter&) = delete;

    // Collects the reports that arrive within duration.
    Counts watch(std::chrono::milliseconds duration);
    // Also prints every report to log as it comes: "report <ms> x,y,width,height".
    void logTo(std::FILE* log) { log_ = log; }
    const std::vector<Area>& areas() const { return areas_; }

private:
    using Clock = std::chrono::steady_clock;

    void count(const XRectangle& rectangle, Clock::time_point at);
    void startFrameIfDue(Clock::time_point at);
    void widenOutsideBox(int x, int y);

    Display* display_;
    std::FILE* log_ = nullptr;
    int eventBase_ = 0;
    Damage damage_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::vector<Area> areas_;
    std::vector<int> areaOf_; // per pixel: index into areas_, or -1
    Clock::time_point start_;
    Clock::time_point lastReport_;
    Counts counts_;
    int outsideLeft_ = 0, outsideTop_ = 0, outsideRight_ = -1, outsideBottom_ = -1;
};
