#include "app/notes_shell.h"

#include "store/notes_file.h"
#include "window/tform1.h"

NotesShell::NotesShell(EndProcess endProcess)
    : endProcess_(std::move(endProcess)) {}

void NotesShell::LoadNotes(const store::LineSink& appendLine) {
    store::LoadNotes(store::NoteFileName, appendLine);
}

void NotesShell::CloseWithSave(TForm1& form) {
    form.ApplyLook(Look::LookClosing);
    store::SaveNotes(store::NoteFileName, form.SheetBytes());
    endProcess_(0);
}
