#pragma once

#include "window/form_host.h"

#include <cstddef>
#include <functional>
#include <string>

// Connects the note window to the notes file in the working folder and to the end of the
// process.
class NotesShell : public FormHost {
public:
    // Ends the process at once with the given status; replaced in tests.
    using EndProcess = std::function<void(int status)>;

    explicit NotesShell(EndProcess endProcess);

    void LoadNotes(const store::LineSink& appendLine) override;
    // Shows the closing look, saves the sheet and ends the process with status 0. When the
    // save fails the error propagates and the window stays open with the closing look.
    void CloseWithSave(TForm1& form) override;

    // Marks the sheet's current text as the one the notes file holds.
    void RememberStored(const TForm1& form);
    // Ends the process when the session ends: saves first if the sheet differs from what
    // was loaded, so an untouched file is never rewritten. Nobody is left to read a message
    // box then, so a failed save goes to standard error and ends with status 1.
    void SaveIfChangedAndEnd(TForm1& form);

private:
    EndProcess endProcess_;
    size_t storedHash_ = 0;
};
