// Loads a notes file and saves it again through the store alone, as the program does at
// start and at close, and prints the seconds each took.
//
//   store_throughput source target
//
// The loaded lines are joined with CR LF into one text, the text a load leaves in the sheet,
// and that text is saved to target. The text is reserved at the source's size first, so
// that what is timed is the store and not the growth of our own string. Prints
// "load <s>", "save <s>" and "bytes <n>".

#include "store/load_notes.h"
#include "store/notes_error.h"
#include "store/save_notes.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: store_throughput source target\n");
        return 2;
    }
    try {
        std::string lines;
        const Clock::time_point loadStart = Clock::now();
        store::LoadNotes(argv[1], lines);
        const double load = secondsSince(loadStart);
        std::string text; // what the sheet gives a save: every line ends in CR LF
        text.reserve(std::filesystem::file_size(argv[1]));
        for (size_t from = 0, lineEnd; (lineEnd = lines.find('\n', from)) != std::string::npos;
             from = lineEnd + 1) {
            text.append(lines, from, lineEnd - from);
            text.append("\r\n");
        }

        const Clock::time_point saveStart = Clock::now();
        store::SaveNotes(argv[2], text);
        const double save = secondsSince(saveStart);
        std::printf("load %.6f\nsave %.6f\nbytes %zu\n", load, save, text.size());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "store_throughput: %s\n", error.what());
        return 1;
    }
    return 0;
}
