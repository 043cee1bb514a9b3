// Saves or loads the notes in a process of its own, for the tests that kill a save half-way,
// run two saves at once, or measure what a load costs in memory.
//
//   mernot_notes_driver save FILE LABEL BYTES
//       one save of makeSheet(LABEL, BYTES); prints "saving" the moment before it starts
//   mernot_notes_driver repeat FILE LABEL BYTES MILLISECONDS
//       saves that sheet again and again for that long; prints how many saves it made
//   mernot_notes_driver load FILE
//       loads the file and prints "<lines> <sheet bytes> <peak memory in KiB>", also when
//       the load fails part-way
//
// Exit status: 0 done, 1 the store raised an error (its message on standard error),
// 2 a bad command line.

#include "store/notes_error.h"
#include "store/notes_file.h"
#include "tests/fault/sheet_text.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

namespace {

bool parseSize(std::string_view text, size_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

int save(const std::string& file, char label, size_t bytes)
{
    const std::string sheet = fault::makeSheet(label, bytes);
    // The killing test starts its clock here, so the sheet is ready before this line.
    std::puts("saving");
    std::fflush(stdout);
    store::SaveNotes(file, sheet);
    return 0;
}

int repeat(const std::string& file, char label, size_t bytes, size_t milliseconds)
{
    const std::string sheet = fault::makeSheet(label, bytes);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    size_t saves = 0;
    while (std::chrono::steady_clock::now() < end) {
        store::SaveNotes(file, sheet);
        ++saves;
    }
    std::printf("%zu\n", saves);
    return 0;
}

// The peak resident memory of this program, in KiB. Not getrusage: its peak counts the
// memory of the process this one was forked from, up to the exec.
long peakMemoryKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    }
    return -1;
}

int load(const std::string& file)
{
    // Keeps nothing but the loaded lines, so the peak is the loader's own.
    std::string lines;
    const auto report = [&lines] {
        const auto count = size_t(std::count(lines.begin(), lines.end(), '\n'));
        // The sheet's bytes as a save writes them: every LF becomes CR LF.
        std::printf("%zu %zu %ld\n", count, lines.size() + count, peakMemoryKiB());
    };
    try {
        store::LoadNotes(file, lines);
    } catch (const store::NotesError&) {
        report();
        throw;
    }
    report();
    return 0;
}

int run(int argc, char** argv)
{
    const std::string_view command = argc > 1 ? argv[1] : "";
    size_t bytes = 0;
    size_t milliseconds = 0;
    if (command == "load" && argc == 3)
        return load(argv[2]);
    if (argc < 5 || std::string_view(argv[3]).size() != 1 || !parseSize(argv[4], bytes) ||
        bytes < 2)
        return 2;
    if (command == "save" && argc == 5)
        return save(argv[2], argv[3][0], bytes);
    if (command == "repeat" && argc == 6 && parseSize(argv[5], milliseconds))
        return repeat(argv[2], argv[3][0], bytes, milliseconds);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const int status = run(argc, argv);
        if (status == 2)
            std::fputs("usage: see the comment at the top of notes_driver_main.cpp\n", stderr);
        return status;
    } catch (const store::NotesError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
