#pragma once

#include "store/file_stamp.h"
#include "window/form_host.h"

#include <cstdint>
#include <functional>
#include <string>

// Connects the note window to the notes file in the working folder and to the end of the
// process.
class NotesShell : public FormHost {
public:
    // Ends the process at once with the given status; replaced in tests.
    using EndProcess = std::function<void(int status)>;

    explicit NotesShell(EndProcess endProcess);

    // Also remembers a digest of what was loaded, the sheet's text after the load, whether
    // the whole file was loaded, and the file's stamp.
    void LoadNotes(std::string& lines) override;
    // Shows the closing look, saves the sheet and ends the process with status 0. When the
    // save fails the error propagates and the window stays open with the closing look.
    void CloseWithSave(TForm1& form) override;

    // Ends the process when the session ends: saves first if the sheet differs from what
    // was loaded or last saved, so an untouched file is never rewritten. Nobody is left to
    // read a message box then, so a failed save goes to standard error and ends with status 1.
    void saveIfChangedAndEnd(TForm1& form);
    // The session's checkpoint: saves as SaveIfChangedAndEnd does and goes on. The session
    // manager waits for the answer, so a failure goes to standard error, not to a message
    // box; the sheet still counts as changed, and the next save tries again.
    void saveCheckpoint(TForm1& form);

private:
    // False, with the error on standard error, when the save fails.
    bool saveIfChangedOrComplain(TForm1& form);
    // Saves bytes. When the file on disk holds text this window has not shown (the load
    // stopped part-way, or someone else wrote the file since), the store keeps that file
    // as a backup first, and standard error says so.
    void save(const std::string& bytes);

    EndProcess endProcess_;
    // Of the text the notes file holds, as far as the sheet knows: the loaded lines are the
    // sheet's text right after the load; then what was saved. Taken in the form a load
    // gives, every line ended by LF alone.
    uint64_t stored_ = 0;
    // The file as this window last loaded or saved it, and whether the sheet then held
    // all of it.
    store::FileStamp stamp_;
    bool holdsWholeFile_ = false;
};
