#pragma once

#include "store/file_stamp.h"

#include <cstddef>
#include <string>

namespace store {

// The most a load reads, so that no file, however large or endless (/dev/zero), drives
// the program's memory past about 1 GB. The sheet costs far more than the bytes: about
// 470 bytes for each line, about 4 for each byte of short lines and about 44 for each byte
// of a very long line, which the sheet lays out as one paragraph. So a million short lines
// take about 0.5 GB and one line of 22 MB about 1 GB. The byte limit still takes notes of
// 20 MiB whole. A line has no limit of its own: any line within these loads whole.
inline constexpr size_t MaxLoadedLines = 1'000'000;
inline constexpr size_t MaxLoadedBytes = 22'000'000;

// The longest a load waits for the next byte of a file that sends its bytes slowly (a
// FIFO whose writer holds it open): then it stops as it stops at a limit.
inline constexpr int MaxLoadWaitMsecs = 2000;
// The longest a load goes on once it first had to wait: a writer that sends a byte now and
// then, never pausing for MaxLoadWaitMsecs, holds the window no longer.
inline constexpr int MaxLoadTotalWaitMsecs = 5000;

// What a load found out about the file besides its lines.
struct LoadReport {
    // The file as it was opened; a missing file's stamp when it could not be opened.
    FileStamp stamp;
    // Text follows the byte 26 that ended what was read: the lines hold less than the
    // file. Told of regular files only.
    bool textAfterEnd = false;
    // The load stopped at MaxLoadedLines or MaxLoadedBytes.
    bool cutAtLimit = false;
};

// Reads the notes file and appends its lines to lines, each followed by LF alone (see
// LineSplitter for the line rules). Throws NotesError when the file cannot be opened or
// read; the whole lines read before a read failure stay appended. At MaxLoadedLines lines
// or MaxLoadedBytes bytes, whichever comes first, it stops, keeps the whole lines read and
// throws a NotesError that says how many were read; so it does when nothing more comes for
// MaxLoadWaitMsecs, and at once when the process is asked to end while it waits.
//
// Never blocks on opening: a FIFO with no writer loads as an empty file. When report is
// given it receives what the load found out, as far as it got.
void LoadNotes(const std::string& fileName, std::string& lines, LoadReport* report = nullptr);

} // namespace store
