// Loads a notes file and saves it again through the store alone, as the program does at
// start and at close, and prints the seconds each took.
//
//   store_throughput source target
//
// The loaded lines are joined with CR LF into one text, the text a load leaves in the sheet,
// and that text is saved to target. The text is reserved at the source's size first, so
// that what is timed is the store and not the growth of our own string. Prints
// "load <s>", "save <s>" and "bytes <n>".
//
//   store_throughput --sparse folder rename|in-place
//
// Makes folder/Mernot.dat a file of 2 GiB that is all hole but for its last bytes (for
// in-place with a second hard link, so that the save writes into it), then loads it and
// saves it with a line added as a window does: the load stops at its limit, so the save
// keeps the file as a copy first. Prints "keep <s>" for the load and the save together,
// and removes what it made.
//
//   store_throughput --journal source
//
// Loads source as a window does, then writes the recovery journal as typing does: its first
// batch, which also copies the file into it, then one batch for each of 100 keys, each
// flushed. Prints "first <s>" and "key <s>", the median of the keys. The journal goes to
// $XDG_STATE_HOME/mernot and is removed.

#include "store/journal.h"
#include "store/load_notes.h"
#include "store/notes_error.h"
#include "store/notes_file.h"
#include "store/save_notes.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Every LF of a load's lines as the CR LF of the file.
std::string fileBytesOf(const std::string& lines, size_t reserve)
{
    std::string text;
    text.reserve(reserve);
    for (size_t from = 0, lineEnd; (lineEnd = lines.find('\n', from)) != std::string::npos;
         from = lineEnd + 1) {
        text.append(lines, from, lineEnd - from);
        text.append("\r\n");
    }
    return text;
}

int throughput(const char* source, const char* target)
{
    std::string lines;
    const Clock::time_point loadStart = Clock::now();
    store::LoadNotes(source, lines);
    const double load = secondsSince(loadStart);
    const std::string text = fileBytesOf(lines, std::filesystem::file_size(source));

    const Clock::time_point saveStart = Clock::now();
    store::SaveNotes(target, text);
    const double save = secondsSince(saveStart);
    std::printf("load %.6f\nsave %.6f\nbytes %zu\n", load, save, text.size());
    return 0;
}

int keepSparse(const std::filesystem::path& folder, std::string_view way)
{
    constexpr std::uintmax_t Hole = std::uintmax_t(2) << 30;
    const std::filesystem::path notes = folder / "Mernot.dat";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(notes) << "";
    std::filesystem::resize_file(notes, Hole);
    std::ofstream(notes, std::ios::app) << "the end\r\n";
    if (way == "in-place")
        std::filesystem::create_hard_link(notes, folder / "other name");

    const Clock::time_point start = Clock::now();
    store::NotesFile file(notes.string());
    std::string lines;
    try {
        file.load(lines);
    } catch (const store::NotesError&) {
        // Stopped at the load's limit, as it must: what the save keeps a copy for.
    }
    file.save(fileBytesOf(lines, lines.size() + 64) + "added\r\n",
              std::chrono::system_clock::now());
    const double keep = secondsSince(start);
    std::filesystem::remove_all(folder);
    std::printf("keep %.6f\n", keep);
    return 0;
}

int journalKeys(const char* source)
{
    store::NotesFile file(std::filesystem::absolute(source).string());
    std::string lines;
    file.load(lines);
    size_t at = lines.size();
    Clock::time_point start = Clock::now();
    if (!file.journal(std::vector<store::TextEdit>{{at++, 0, "x"}}))
        throw std::runtime_error("the journal cannot be written");
    const double first = secondsSince(start);
    std::vector<double> keys;
    for (int key = 0; key < 100; ++key) {
        start = Clock::now();
        file.journal(std::vector<store::TextEdit>{{at++, 0, "x"}});
        keys.push_back(secondsSince(start));
    }
    file.dropJournal();
    std::nth_element(keys.begin(), keys.begin() + 50, keys.end());
    std::printf("first %.6f\nkey %.6f\n", first, keys[50]);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool sparse =
        argc == 4 && std::string_view(argv[1]) == "--sparse" &&
        (std::string_view(argv[3]) == "rename" || std::string_view(argv[3]) == "in-place");
    const bool journal = argc == 3 && std::string_view(argv[1]) == "--journal";
    if (argc != 3 && !sparse) {
        std::fprintf(stderr, "usage: store_throughput source target\n"
                             "       store_throughput --sparse folder rename|in-place\n"
                             "       store_throughput --journal source\n");
        return 2;
    }
    try {
        if (journal)
            return journalKeys(argv[2]);
        return sparse ? keepSparse(argv[2], argv[3]) : throughput(argv[1], argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "store_throughput: %s\n", error.what());
        return 1;
    }
}
