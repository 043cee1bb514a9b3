#pragma once

#include "store/notes_file.h"
#include "window/form_host.h"

#include <QTimer>

#include <functional>
#include <optional>
#include <string>

class Clock;

// Connects the note window to the notes file in the working folder (store::NotesFile) and
// to the ways the process ends, and keeps the recovery journal: what is typed reaches the
// journal about a second after typing pauses, and every five seconds while it goes on.
class NotesShell : public FormHost {
public:
    // Ends the process at once with the given status; replaced in tests.
    using EndProcess = std::function<void(int status)>;
    // Reads the sheet's text as the bytes of the notes file; may throw, running out of
    // memory. Nothing when the sheet holds the lines loaded, unedited: those are the file's.
    using SheetReader = std::function<std::optional<std::string>()>;

    // clock names the copies the saves keep in the state folder.
    NotesShell(const Clock& clock, EndProcess endProcess);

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
    // The window ends without saving, as the window manager's close asks: the journal goes.
    void discardEdits();

    // Ends the process when the session ends: saves first if the sheet, as readSheet reads
    // it, differs from what was loaded or last saved, so an untouched file is never
    // rewritten. Nobody is left to read a message box then, so a failed save goes to
    // standard error, the sheet's text to a rescue copy in the state folder, which standard
    // error names, and the process ends with status 1; a sheet that cannot be read ends it
    // so too, with the error on standard error.
    void saveIfChangedAndEnd(const SheetReader& readSheet);
    // The session's checkpoint: saves as saveIfChangedAndEnd does and goes on. The session
    // manager waits for the answer, so a failure goes to standard error, not to a message
    // box; the sheet still counts as changed, and the next save tries again. True when the
    // file holds the sheet's text afterwards.
    bool saveCheckpoint(const SheetReader& readSheet);

private:
    // Saves bytes unless the file holds them already. False, with the error on standard
    // error, when the save fails.
    bool saveIfChangedOrComplain(const std::string& bytes);
    // Saves bytes, telling standard error of the copies the save kept and why.
    void save(const std::string& bytes);
    // Puts bytes that could not be saved where they are not lost, and says where; false when
    // they are nowhere.
    bool rescue(const std::string& bytes);
    // Writes the edits not yet in the journal to it.
    void writeJournal();

    const Clock& clock_;
    EndProcess endProcess_;
    store::NotesFile notes_;
    std::vector<store::TextEdit> unjournalled_;
    QTimer typingPaused_;        // a second after the last edit
    QTimer typingGoesOn_;        // five seconds after the first edit not yet in the journal
    bool journalFailed_ = false; // said once on standard error
};
