#pragma once

#include "store/line_splitter.h"

class TForm1;

// What the note window asks of the program around it: the notes file and the way out.
class FormHost {
public:
    virtual ~FormHost() = default;
    // Reads the notes, handing each line to appendLine; throws on failure.
    virtual void LoadNotes(const store::LineSink& appendLine) = 0;
    // Saves the sheet and ends the program; throws, and returns, when the save fails.
    virtual void CloseWithSave(TForm1& form) = 0;
};
