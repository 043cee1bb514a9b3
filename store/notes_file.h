#pragma once

#include "store/file_stamp.h"
#include "store/journal.h"
#include "store/load_notes.h"
#include "store/save_record.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// The notes file, relative to the working folder at the moment of each operation.
inline constexpr char NoteFileName[] = "Mernot.dat";

// What a load takes from the file itself, and nothing else: the records of the saves of it
// that were cut short, then its lines, each followed by LF alone, and their digest. The rest
// of the load (NotesFile::load) works from it. Read apart so that the reading, the largest
// part of a start with large notes, can go on elsewhere while the window is being made.
struct NotesRead {
    std::string lines;
    uint64_t digest = 0;
    LoadReport report;
    std::vector<SaveRecord::Unfinished> unfinishedSaves;
    // What LoadNotes or the search for the records threw; lines then hold the whole lines
    // read before it.
    std::exception_ptr failure;
};

// Reads the notes file fileName, relative to the working folder, as NotesFile::load does,
// with stateFolder the state folder's path (StateFolder::path(), empty for none): given, so
// that the read needs nothing of the process's environment, which others may change
// meanwhile. Throws nothing.
NotesRead readNotes(const std::string& fileName, const std::string& stateFolder);

// One notes file as a window sees it: what was loaded from it or last saved to it, and so
// what a save may not destroy. Loads and saves through LoadNotes and SaveNotes, and
// decides from what it knows when a save keeps the old file as a copy first: when the load
// stopped part-way or text followed a byte 26, and when someone else wrote the file since
// (SaveNotes adds a file emptied by the save).
class NotesFile {
public:
    explicit NotesFile(std::string fileName = NoteFileName);

    // Appends the file's lines to lines (see LoadNotes) and remembers the file as loaded.
    // Throws NotesError as LoadNotes does, remembering the lines appended before it. First
    // finds the records of saves of this file that were cut short (see SaveRecord):
    // unfinishedSaveMessages() then tells of them, until dismissUnfinishedSaves().
    void load(std::string& lines);
    // The same with the file already read (readNotes of this file, in the same working
    // folder, and nothing done to it since but reading).
    void load(std::string& lines, NotesRead&& read);

    // For the user, once: each save of this file that was cut short before this load, and
    // where the notes from before it are. Empty when there was none.
    const std::vector<std::string>& unfinishedSaveMessages() const { return unfinished_; }

    // After load() (also one that threw, with the lines it left), with lines as it left them
    // from start on: takes the recovery journals that windows on this file left behind
    // when they did not end by one of their ways out. The first whose edits apply to the text
    // just loaded puts the notes as it last held them in place of that text, and this window
    // carries on in it: restoredFromJournal() is then true. The notes of any other journal go
    // to a copy in the state folder. recoveryMessages() tells of each; the journals taken
    // are removed by settleLeftJournals(), once the user has been told.
    void recoverJournals(std::string& lines, size_t start,
                         std::chrono::system_clock::time_point now);
    bool restoredFromJournal() const { return restored_; }
    const std::vector<std::string>& recoveryMessages() const { return recovered_; }
    void settleLeftJournals();

    // Writes edits of the text since the load or the last save to the recovery journal (see
    // Journal): false, with errno set, when it cannot.
    bool journal(std::span<const TextEdit> edits) { return journal_.append(edits); }
    // Removes the journal: the notes were saved, or deliberately dropped.
    void dropJournal() { journal_.remove(); }
    // Where the journal is; empty while nothing is in it.
    const std::string& journalPath() const { return journal_.path(); }
    // The user was told of the saves cut short (the start-up box was closed): their records
    // go. Until then a start that is ended finds them again, and tells of them again.
    void dismissUnfinishedSaves();

    // Whether fileBytes (lines ended by CR LF) are the text last loaded or saved.
    bool holds(std::string_view fileBytes) const;

    // Saves fileBytes, keeping the file as a copy first where it holds text this window has
    // not shown; now names what goes to the state folder. Returns what the user should be
    // told besides (SaveResult::notices). Throws NotesError as SaveNotes does.
    std::vector<std::string> save(std::string_view fileBytes,
                                  std::chrono::system_clock::time_point now);

    // Writes fileBytes, which could not be saved, to a rescue copy in the state folder
    // (see keepRescueCopy); its path. Throws NotesError when it cannot.
    std::string keepRescueCopy(std::string_view fileBytes,
                               std::chrono::system_clock::time_point now) const;

private:
    std::string fileName_;
    std::string absolutePath_;
    // The file as this window last loaded or saved it.
    FileStamp stamp_;
    // Whether the sheet then held all of the file's text.
    bool holdsWholeFile_ = false;
    // Of the text the file holds, as far as the window knows: the lines loaded, then what
    // was saved; taken in the form a load gives, every line ended by LF alone.
    uint64_t digest_ = 0;
    std::vector<std::string> unfinished_;
    // The edits since the load or the last save, for a start after a crash.
    Journal journal_;
    JournalBase base_;
    bool restored_ = false;
    std::vector<LeftJournal> left_; // taken, to be removed once told of
    std::vector<std::string> recovered_;
    std::vector<SaveRecord::Unfinished> unfinishedSaves_;
};

} // namespace store
