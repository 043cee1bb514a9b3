#pragma once

#include "store/file_stamp.h"
#include "store/line_splitter.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace store {

// The notes file, relative to the working folder at the moment of each operation.
inline constexpr char NoteFileName[] = "Mernot.dat";

// The most a load reads, so that no file, however large or endless (/dev/zero), drives
// the program's memory past about 1 GB. The sheet costs far more than the bytes: about
// 470 bytes for each line, about 4 for each byte of short lines and about 44 for each byte
// of a very long line, which the sheet lays out as one paragraph. So a million short lines
// take about 0.5 GB and one line of 22 MB about 1 GB. The byte limit still takes notes of
// 20 MiB whole.
inline constexpr size_t MaxLoadedLines = 1'000'000;
inline constexpr size_t MaxLoadedBytes = 22'000'000;
// The longest line a load reads, in bytes without its line break. The sheet lays out a line
// as one paragraph whenever it changes, at a cost that grows with the square of its length
// where the line has nowhere to break: a key typed into a line this long still shows
// within a tenth of a second.
inline constexpr size_t MaxLoadedLineBytes = 10'000;

// Reads the notes file and appends its lines to lines, each followed by LF alone (see
// LineSplitter for the line rules). Throws NotesError when the file cannot be opened or
// read; the whole lines read before a read failure stay appended. At MaxLoadedLines lines
// or MaxLoadedBytes bytes, whichever comes first, it stops, keeps the whole lines read and
// throws a NotesError that says how many were read; so it does before a line longer than
// MaxLoadedLineBytes.
//
// Never blocks on opening: a FIFO with no writer loads as an empty file. When stamp is
// given it receives the file's stamp as soon as the file is open, and a missing file's
// stamp when it cannot be opened.
void LoadNotes(const std::string& fileName, std::string& lines, FileStamp* stamp = nullptr);

// What a save should guard against.
struct SaveOptions {
    // The file as the caller last loaded or saved it. When the file on disk is no longer
    // that file, someone else wrote it, and the save keeps it as a backup first.
    std::optional<FileStamp> expected;
    // The caller holds less than the whole file (its load stopped part-way): keep the
    // file as a backup first.
    bool partlyLoaded = false;
};

struct SaveResult {
    FileStamp saved;    // the file's stamp right after the save
    std::string backup; // the backup's path when one was kept, else empty
};

// Replaces the notes file with text, byte for byte. Throws NotesError on failure.
//
// Normally the new content is written to a private temporary file in the same folder,
// flushed to disk and renamed over the old one, so a crash or a full disk at any moment
// leaves either the whole old or the whole new file. That path is taken only when the new
// file can take the old one's place whole: the same owner, group, permission bits and
// extended attributes (ACLs), and no other hard link. Otherwise, and when the folder
// refuses new files, the file is written in place: the room for the new text is reserved
// first, so a full disk refuses before any old byte is touched, but a crash during the
// write can leave a mixture of old and new. A symbolic link is followed and kept; a loop
// of links is refused as an invalid file name. A target that is not a regular file (a
// device, a FIFO) is written in place, and opening it never blocks: a FIFO with no reader
// is an error. The save holds an exclusive lock on the folder (on the file itself where
// the folder cannot be opened), so two programs saving at once never mix their texts.
//
// Backup: when options say the regular file on disk holds text the caller has not seen,
// that file is first copied to the target's name with "~" appended (Mernot.dat~),
// replacing an older backup; if the copy cannot be made, nothing is saved.
SaveResult SaveNotes(const std::string& fileName, std::string_view text,
                     const SaveOptions& options = {});

} // namespace store
