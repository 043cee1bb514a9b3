// Saves or loads the notes in a process of its own, for the tests that kill a save half-way,
// run two saves at once, save as another user, or measure what a load costs in memory.
// Like the program, it ignores SIGPIPE and takes SIGTERM as a request to end
// (store/end_request.h), which cuts every wait of the store short.
//
//   mernot_notes_driver save FILE LABEL BYTES
//       one save of makeSheet(LABEL, BYTES); prints "saving" the moment before it starts
//   mernot_notes_driver repeat FILE LABEL BYTES MILLISECONDS
//       saves that sheet again and again for that long; prints how many saves it made
//   mernot_notes_driver load FILE
//       loads the file and prints "<lines> <sheet bytes> <peak memory in KiB>", also when
//       the load fails part-way
//   mernot_notes_driver session FILE [LINE [wait]]
//       what a window does with the notes: prints "loading" and loads them as
//       store::NotesFile does, printing "load: <message>" for a failed load and "unfinished:
//       <message>" for each save cut short before it; then, given LINE, adds it as a last line to
//       what was loaded and saves the whole (after printing "loaded" and reading a line of standard
//       input, with "wait"), printing "saving" first. The records of the saves cut short are
//       removed (NotesFile::dismissUnfinishedSaves) after the wait, as after the window's box
//   mernot_notes_driver rescue FILE LABEL BYTES
//       keeps makeSheet(LABEL, BYTES) as a rescue copy of FILE (NotesFile::keepRescueCopy)
//       and prints its path
//   mernot_notes_driver hold PATH...
//       holds every lock this user can take on each path: flock, and an fcntl lock, for
//       writing where the path opens for writing, else for reading; prints "holding" and
//       keeps them until standard input ends
//   mernot_notes_driver journal FILE BATCHES
//       loads the notes as a window does, then writes BATCHES edits to its recovery journal,
//       each a batch of its own, as typing with pauses does: the i-th adds "<i>;" at the end
//   mernot_notes_driver recover FILE
//       loads the notes and takes the journals that killed windows left, as a start does;
//       prints the notes it shows then, or "<not restored>" when no journal restored them
//
// What a save says besides is printed on standard error, a line each. Exit status: 0 done,
// 1 the store raised an error (its message on standard error), 2 a bad command line.

#include "store/end_request.h"
#include "store/load_notes.h"
#include "store/notes_error.h"
#include "store/notes_file.h"
#include "store/save_notes.h"
#include "tests/fault/sheet_text.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

bool parseSize(std::string_view text, size_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

void announce(const char* what)
{
    std::puts(what);
    std::fflush(stdout);
}

void printNotices(const std::vector<std::string>& notices)
{
    for (const std::string& notice : notices)
        std::fprintf(stderr, "%s\n", notice.c_str());
}

store::SaveOptions now()
{
    store::SaveOptions options;
    options.now = std::chrono::system_clock::now();
    return options;
}

int save(const std::string& file, char label, size_t bytes)
{
    const std::string sheet = fault::makeSheet(label, bytes);
    // The killing test starts its clock here, so the sheet is ready before this line.
    announce("saving");
    printNotices(store::SaveNotes(file, sheet, now()).notices);
    return 0;
}

int rescue(const std::string& file, char label, size_t bytes)
{
    const std::string sheet = fault::makeSheet(label, bytes);
    const store::NotesFile notes(file);
    std::printf("%s\n", notes.keepRescueCopy(sheet, std::chrono::system_clock::now()).c_str());
    return 0;
}

int repeat(const std::string& file, char label, size_t bytes, size_t milliseconds)
{
    const std::string sheet = fault::makeSheet(label, bytes);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    size_t saves = 0;
    while (std::chrono::steady_clock::now() < end) {
        store::SaveNotes(file, sheet, now());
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

int session(const std::string& file, const char* line, bool wait)
{
    store::NotesFile notes(file);
    std::string lines;
    announce("loading");
    try {
        notes.load(lines);
    } catch (const store::NotesError& error) {
        std::printf("load: %s\n", error.what());
    }
    for (const std::string& message : notes.unfinishedSaveMessages())
        std::printf("unfinished: %s\n", message.c_str());
    if (!line) {
        // As the window does once its box that tells of them was closed.
        notes.dismissUnfinishedSaves();
        return 0;
    }
    std::string sheet;
    for (const char byte : lines)
        sheet += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
    sheet.append(line).append("\r\n");
    if (wait) {
        announce("loaded");
        std::string go;
        std::getline(std::cin, go);
    }
    notes.dismissUnfinishedSaves();
    announce("saving");
    printNotices(notes.save(sheet, std::chrono::system_clock::now()));
    return 0;
}

int journal(const std::string& file, size_t batches)
{
    store::NotesFile notes(file);
    std::string lines;
    notes.load(lines);
    size_t at = lines.size();
    for (size_t batch = 1; batch <= batches; ++batch) {
        std::string typed = std::to_string(batch) + ";";
        const size_t length = typed.size();
        if (!notes.journal(std::vector<store::TextEdit>{{at, 0, std::move(typed)}}))
            throw store::NotesError("the journal cannot be written");
        at += length;
    }
    return 0;
}

int recover(const std::string& file)
{
    store::NotesFile notes(file);
    std::string lines;
    try {
        notes.load(lines);
    } catch (const store::NotesError& error) {
        std::printf("load: %s\n", error.what());
    }
    notes.recoverJournals(lines, 0, std::chrono::system_clock::now());
    notes.settleLeftJournals();
    std::fputs(notes.restoredFromJournal() ? lines.c_str() : "<not restored>", stdout);
    return 0;
}

int hold(int count, char** paths)
{
    std::vector<int> held;
    for (int i = 0; i < count; ++i) {
        bool writable = true;
        int fd = ::open(paths[i], O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            writable = false;
            fd = ::open(paths[i], O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0)
            continue;
        ::flock(fd, LOCK_EX | LOCK_NB);
        struct flock whole {};
        whole.l_type = writable ? F_WRLCK : F_RDLCK;
        whole.l_whence = SEEK_SET;
        ::fcntl(fd, F_OFD_SETLK, &whole);
        held.push_back(fd);
    }
    announce("holding");
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    for (const int fd : held)
        ::close(fd);
    return 0;
}

int run(int argc, char** argv)
{
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "hold")
        return hold(argc - 2, argv + 2);
    size_t bytes = 0;
    size_t milliseconds = 0;
    if (command == "load" && argc == 3)
        return load(argv[2]);
    if (command == "recover" && argc == 3)
        return recover(argv[2]);
    if (command == "journal" && argc == 4 && parseSize(argv[3], bytes))
        return journal(argv[2], bytes);
    if (command == "session" && argc >= 3 && argc <= 5)
        return session(argv[2], argc > 3 ? argv[3] : nullptr,
                       argc == 5 && std::string_view(argv[4]) == "wait");
    if (argc < 5 || std::string_view(argv[3]).size() != 1 || !parseSize(argv[4], bytes) ||
        bytes < 2)
        return 2;
    if (command == "save" && argc == 5)
        return save(argv[2], argv[3][0], bytes);
    if (command == "rescue" && argc == 5)
        return rescue(argv[2], argv[3][0], bytes);
    if (command == "repeat" && argc == 6 && parseSize(argv[5], milliseconds))
        return repeat(argv[2], argv[3][0], bytes, milliseconds);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    store::endRequestDescriptor();
    std::signal(SIGTERM, [](int) { store::requestEnd(); });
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
