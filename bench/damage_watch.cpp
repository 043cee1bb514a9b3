// Watches what a window repaints for a while.
//
//   damage_watch [-v] window-id milliseconds [name=x,y,width,height...]
//
// The named areas are the parts of the window expected to change. Prints one "key value"
// line per figure: reports, frames (repaints), pixels, outside_pixels (repainted pixels in
// no area), outside_box, and for each area its pixels, frames and the time it was last
// repainted (last_ms, -1 for never). With -v every report is listed as it comes.

#include "bench/damage_meter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

DamageMeter::Area parseArea(const std::string& text)
{
    DamageMeter::Area area;
    const size_t equals = text.find('=');
    if (equals == std::string::npos ||
        std::sscanf(text.c_str() + equals + 1, "%d,%d,%d,%d", &area.x, &area.y, &area.width,
                    &area.height) != 4)
        throw std::invalid_argument("an area is name=x,y,width,height, not " + text);
    area.name = text.substr(0, equals);
    return area;
}

void print(const DamageMeter::Counts& counts, const std::vector<DamageMeter::Area>& areas)
{
    std::printf("reports %ld\nframes %ld\npixels %ld\noutside_pixels %ld\n", counts.reports,
                counts.frames, counts.pixels, counts.outsidePixels);
    const XRectangle& box = counts.outsideBox;
    std::printf("outside_box %d,%d,%d,%d\n", box.x, box.y, box.width, box.height);
    for (size_t i = 0; i < areas.size(); ++i) {
        const DamageMeter::AreaCount& area = counts.areas[i];
        std::printf("area %s %ld %ld %.1f\n", areas[i].name.c_str(), area.pixels, area.frames,
                    area.lastMs);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool verbose = argc > 1 && std::strcmp(argv[1], "-v") == 0;
    const int first = verbose ? 2 : 1;
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: damage_watch [-v] window-id milliseconds [name=x,y,w,h...]\n");
        return 2;
    }
    try {
        const Window window = std::strtoul(argv[first], nullptr, 0);
        const long milliseconds = std::strtol(argv[first + 1], nullptr, 10);
        std::vector<DamageMeter::Area> areas;
        for (int i = first + 2; i < argc; ++i)
            areas.push_back(parseArea(argv[i]));

        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            throw std::runtime_error("cannot open the X display");
        {
            DamageMeter meter(display, window, areas);
            if (verbose)
                meter.logTo(stdout);
            print(meter.watch(std::chrono::milliseconds(milliseconds)), meter.areas());
        }
        XCloseDisplay(display);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "damage_watch: %s\n", error.what());
        return 1;
    }
    return 0;
}
