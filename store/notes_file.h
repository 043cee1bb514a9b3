#pragma once

#include "store/line_splitter.h"

#include <string>
#include <string_view>

namespace store {

// The notes file, relative to the working folder at the moment of each operation.
inline constexpr char NoteFileName[] = "Mernot.dat";

// Reads the notes file and hands each of its lines to appendLine as it goes (see
// LineSplitter for the line rules). Throws NotesError when the file cannot be opened or
// read; the lines handed over before a read failure stay with the caller.
void LoadNotes(const std::string& fileName, const LineSink& appendLine);

// Replaces the notes file with text, byte for byte. Throws NotesError on failure.
//
// The new content is written to a temporary file in the same folder, flushed to disk and
// renamed over the old one, so a crash or a full disk at any moment leaves either the
// whole old or the whole new file. A symbolic link is followed and kept; a target that is
// not a regular file (a device, a FIFO) is written in place, and so is a writable notes file
// in a folder that refuses new files. The save holds an exclusive
// lock on the folder, so two programs saving at once never mix their texts.
void SaveNotes(const std::string& fileName, std::string_view text);

} // namespace store
