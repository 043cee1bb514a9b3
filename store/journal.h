#pragma once

#include "store/file_stamp.h"
#include "store/posix_file.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// One change to the notes' text in the form a load gives it (every line ended by LF alone,
// one byte a character of the sheet): removed bytes from at on give way to inserted.
struct TextEdit {
    size_t at = 0;
    size_t removed = 0;
    std::string inserted;

    bool operator==(const TextEdit&) const = default;
};

// Adds edit to edits, folded into the last where it goes on from it (typing goes on where it
// stopped; a key erasing what was just typed), so that typing makes one edit and not one a key.
void addEdit(std::vector<TextEdit>& edits, TextEdit edit);

// Applies edits to text one after the other. False, with text as the edits before it left it,
// at the first edit that reaches past the text's end.
bool applyEdits(std::string& text, std::span<const TextEdit> edits);

// The text a journal's edits apply to: what the notes file held when this window last loaded
// or saved it.
struct JournalBase {
    uint64_t digest = 0; // TextDigest of the text, in the form a load gives
    size_t length = 0;
    FileStamp stamp; // the file as it held the text: its bytes are copied into the journal
};

// A journal that a session of Mernot left behind without ending by one of its ways out (it
// was killed, it crashed, the power went).
struct LeftJournal {
    std::string path;
    // Its header is whole; a journal that a crash cut short before its first batch holds
    // nothing.
    bool readable = false;
    // Its base is the text just loaded: the notes as the journal last held them are that text
    // with its edits.
    bool matchesLoad = false;
    // The notes as the journal last held them, in the form a load gives; for a journal that
    // does not match, empty when its copy of the old file could not be read.
    std::string text;
    bool rebuilt = false; // text holds the notes; false only for a journal that does not match
    posix::UniqueFd fd;   // open and locked, so that no other start takes it meanwhile
    // Written by a version whose digest was formerDigestOf; the batches added to it keep that.
    bool formerDigest = false;
};

// The recovery journal of one notes file: what is typed reaches the disk without the user
// saving, so that a crash, a kill or a power cut loses at most the last moments of typing.
// It lives in the state folder (StateFolder), private to the user, one for each running
// window on a notes file: "<StateFolder::nameFor(notes path)>.journal" or ".journal-2" to
// ".journal-9" beside it. It holds a copy of the notes file's bytes as they were when the
// window last loaded or saved it (the base), then the edits since, in batches that each end
// with their own length and digest, so that a batch cut short by a crash is recognised and
// left out with everything after it. While its window runs, the journal is locked (an OFD
// lock), which tells a new start that it is no journal left behind. The notes file itself is
// never written here.
class Journal {
public:
    // The journal of the notes file at notesPath (absolute). Nothing is written yet.
    explicit Journal(std::string notesPath);
    ~Journal(); // leaves the file, for the next start to find
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // From now on the edits apply to base; the journal written so far is removed.
    void restart(const JournalBase& base);
    // Carries on in a journal left behind whose edits the window now shows (matchesLoad).
    void adopt(LeftJournal&& left, const JournalBase& base);

    // Appends edits as one batch and flushes it to disk (fdatasync); the first batch since
    // restart() creates the file with its base first. False, with errno set and the journal
    // as it was before, when it cannot.
    bool append(std::span<const TextEdit> edits);

    // Removes the file: the notes were saved, or deliberately dropped.
    void remove();

    // Moves a journal left behind out of the way of later starts, as a file of its own in the
    // state folder, "<StateFolder::nameFor(notes path)>.journal-<local time>"; its path (its
    // old one when it cannot be moved).
    static std::string keepAside(LeftJournal& left, std::chrono::system_clock::time_point now);

    // Where the journal is, or empty before its first batch.
    const std::string& path() const { return path_; }

    // The journals of the notes file at notesPath that no running window holds: this user's
    // own regular files with one link; any other is passed over. Each comes open and locked.
    // loaded is the text the load just gave (load form) and loadedDigest its digest.
    static std::vector<LeftJournal> findLeft(const std::string& notesPath, std::string_view loaded,
                                             uint64_t loadedDigest);

private:
    bool create();

    const std::string notesPath_;
    JournalBase base_;
    std::string path_;
    posix::UniqueFd fd_;
    off_t size_ = 0;            // what is whole in the file
    bool formerDigest_ = false; // the file's digests are formerDigestOf's (LeftJournal)
};

} // namespace store
