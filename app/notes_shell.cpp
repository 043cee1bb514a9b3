#include "app/notes_shell.h"

#include "store/notes_error.h"
#include "store/notes_file.h"
#include "window/tform1.h"

#include <cstdio>
#include <string_view>

namespace {

size_t hashOf(const std::string& bytes)
{
    return std::hash<std::string_view>{}(bytes);
}

} // namespace

NotesShell::NotesShell(EndProcess endProcess)
    : endProcess_(std::move(endProcess))
{
}

void NotesShell::LoadNotes(const store::LineSink& appendLine)
{
    store::LoadNotes(store::NoteFileName, appendLine);
}

void NotesShell::CloseWithSave(TForm1& form)
{
    form.ApplyLook(Look::LookClosing);
    store::SaveNotes(store::NoteFileName, form.SheetBytes());
    endProcess_(0);
}

void NotesShell::RememberStored(const TForm1& form)
{
    storedHash_ = hashOf(form.SheetBytes());
}

void NotesShell::SaveIfChangedAndEnd(TForm1& form)
{
    const std::string bytes = form.SheetBytes();
    if (hashOf(bytes) != storedHash_) {
        try {
            store::SaveNotes(store::NoteFileName, bytes);
        } catch (const store::NotesError& error) {
            std::fprintf(stderr, "mernot: %s\n", error.what());
            return endProcess_(1);
        }
    }
    endProcess_(0);
}
