#pragma once

#include "store/notes_file.h"

#include <memory>

// The notes file in the working folder, read (store::readNotes) on a thread of its own from the
// moment the program knows its folder: the toolkit and the window start meanwhile, and the load
// takes what was read when the window asks for its notes.
//
// Nothing else changes: the load does the rest (the journals, the messages) where it always
// did, and reports what the read threw there, before the window shows. A termination signal
// during the read ends the process at once, whichever thread takes it (see
// WaysOut::endAtOnceUntilArmed).
class NotesReadAhead {
public:
    // Starts the read. Call once the working folder is the notes' folder, and after
    // WaysOut::endAtOnceUntilArmed.
    NotesReadAhead();
    // A read never taken (the program ended before the window) is left to end with the
    // process.
    ~NotesReadAhead();
    NotesReadAhead(const NotesReadAhead&) = delete;
    NotesReadAhead& operator=(const NotesReadAhead&) = delete;

    // Waits for the read to end and hands it over; once.
    store::NotesRead take();

private:
    struct Reading;
    std::shared_ptr<Reading> reading_;
};
