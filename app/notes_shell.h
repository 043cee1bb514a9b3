#pragma once

#include "store/notes_file.h"
#include "window/form_host.h"

#include <functional>
#include <optional>
#include <string>

class Clock;

// Connects the note window to the notes file in the working folder (store::NotesFile) and
// to the ways the process ends.
class NotesShell : public FormHost {
public:
    // Ends the process at once with the given status; replaced in tests.
    using EndProcess = std::function<void(int status)>;
    // Reads the sheet's text as the bytes of the notes file; may throw, running out of
    // memory. Nothing when the sheet holds the lines loaded, unedited: those are the file's.
    using SheetReader = std::function<std::optional<std::string>()>;

    // clock names the copies the saves keep in the state folder.
    NotesShell(const Clock& clock, EndProcess endProcess);

    void LoadNotes(std::string& lines) override;
    // Saves sheetBytes and ends the process with status 0. When the save fails the error
    // propagates, and the window stays open.
    void CloseWithSave(const std::string& sheetBytes) override;

    // Raises, to be reported as the load's errors are, what the load found of a save cut
    // short (a crash, a power cut) and where the notes from before it are. Nothing when
    // there was none.
    void reportUnfinishedSave() const;
    // The report above was seen (its box closed): the records of those saves go.
    void unfinishedSaveReported();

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
    // Puts bytes that could not be saved where they are not lost, and says where.
    void rescue(const std::string& bytes);

    const Clock& clock_;
    EndProcess endProcess_;
    store::NotesFile notes_;
};
