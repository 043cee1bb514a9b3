#pragma once

#include "window/form_host.h"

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

private:
    EndProcess endProcess_;
};
