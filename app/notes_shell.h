#pragma once

#include "store/notes_file.h"
#include "window/form_host.h"

#include <QTimer>

#include <functional>
#include <string>

namespace store {
class WallClock;
}

// The note window's host (FormHost): loads the notes file in the working folder
// (store::NotesFile), saves it when the window closes with a save, and keeps the recovery
// journal: what is typed reaches the journal about a second after typing pauses, and every
// five seconds while it goes on. The ways the program is told to end from outside are
// WaysOut's, which saves through it.
class NotesShell : public FormHost {
public:
    // Ends the process at once with the given status; replaced in tests.
    using EndProcess = std::function<void(int status)>;

    // The notes file as read ahead of the load (NotesReadAhead::take); none reads it in the
    // load itself.
    using ReadNotes = std::function<store::NotesRead()>;

    // clock names the copies the saves keep in the state folder.
    NotesShell(const store::WallClock& clock, EndProcess endProcess, ReadNotes readNotes = {});

    // Loads the notes, then restores the notes of a window on them that did not end by a way
    // out (see NotesFile::recoverJournals).
    void LoadNotes(std::string& lines) override;
    // Saves sheetBytes and ends the process with status 0. When the save fails the error
    // propagates, and the window stays open.
    void CloseWithSave(const std::string& sheetBytes) override;
    void NotesEdited(const store::TextEdit& edit) override;

    // Raises, to be reported as the load's errors are, what the load found of the last run:
    // a save cut short (a crash, a power cut) and where the notes from before it are, the
    // notes restored from a recovery journal or kept from one. Nothing when there was none.
    void reportWhatTheLastRunLeft() const;
    // The user has been told (the box closed): the records of those saves and the journals
    // left behind that were not carried on go.
    void settleWhatTheLastRunLeft();
    // Whether the notes shown are not the file's, having been restored from a journal: then
    // they are saved on the ways out as if typed.
    bool notesRestored() const { return notes_.restoredFromJournal(); }
    // Forgets the edits not yet in the journal and removes the journal: once the notes are
    // saved or kept in a rescue copy, and when the window ends without saving, as the window
    // manager's close asks.
    void discardEdits();

    // What the ways out (WaysOut) save with: whether the file holds bytes already; a save of
    // bytes, telling standard error of the copies it kept and why; and, when that save failed,
    // a rescue copy of bytes in the state folder, whose path it returns (throws NotesError
    // when it cannot).
    bool holds(const std::string& bytes) const { return notes_.holds(bytes); }
    void save(const std::string& bytes);
    std::string keepRescueCopy(const std::string& bytes);
    // Writes the edits not yet in the journal to it; says so once on standard error when it
    // cannot, and keeps them for the next time.
    void writeJournal();
    // Writes the edits not yet in the journal to it, saying nothing, for a way out that tells
    // where the notes went itself: the journal's path, or empty when they are not there.
    std::string journalWithEdits();

private:
    const store::WallClock& clock_;
    EndProcess endProcess_;
    ReadNotes readNotes_;
    store::NotesFile notes_;
    std::vector<store::TextEdit> unjournalled_;
    QTimer typingPaused_;        // a second after the last edit
    QTimer typingGoesOn_;        // five seconds after the first edit not yet in the journal
    bool journalFailed_ = false; // said once on standard error
};
