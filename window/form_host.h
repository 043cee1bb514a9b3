#pragma once

#include "store/journal.h"

#include <string>

// What the note window asks of the program around it: the notes file and the way out.
class FormHost {
public:
    virtual ~FormHost() = default;
    // Reads the notes into lines, each followed by LF alone; throws on failure, with the
    // whole lines read before it in lines.
    virtual void LoadNotes(std::string& lines) = 0;
    // Saves sheetBytes, the sheet's text as the bytes of the notes file, and ends the
    // program; throws, and returns, when the save fails.
    virtual void CloseWithSave(const std::string& sheetBytes) = 0;
    // The sheet's text changed (see TMemo::edited), for the recovery journal that keeps what
    // is typed should the program not end by a way of its own.
    virtual void NotesEdited(const store::TextEdit& edit) = 0;
};
