#include "app/notes_shell.h"

#include "app/error_report.h"
#include "store/notes_file.h"
#include "window/tform1.h"

#include <cstdio>

NotesShell::NotesShell(EndProcess endProcess)
    : endProcess_(std::move(endProcess))
{
}

void NotesShell::LoadNotes(const store::LineSink& appendLine)
{
    // Fed as the lines come, so that after a failed read it covers the lines read so far,
    // which are what the sheet shows.
    stored_ = TextDigest();
    holdsWholeFile_ = false;
    store::LoadNotes(
        store::NoteFileName,
        [this, &appendLine](std::string_view line) {
            stored_.add(line);
            stored_.add("\r\n");
            appendLine(line);
        },
        &stamp_);
    holdsWholeFile_ = true;
}

void NotesShell::save(const std::string& bytes)
{
    const store::SaveResult result = store::SaveNotes(
        store::NoteFileName, bytes, {.expected = stamp_, .partlyLoaded = !holdsWholeFile_});
    if (!result.backup.empty()) {
        std::fprintf(stderr, "mernot: %s held text this window did not show: kept it as %s\n",
                     store::NoteFileName, result.backup.c_str());
    }
    stamp_ = result.saved;
    holdsWholeFile_ = true;
}

void NotesShell::CloseWithSave(TForm1& form)
{
    form.ApplyLook(Look::LookClosing);
    save(form.sheetBytes());
    endProcess_(0);
}

void NotesShell::saveIfChangedAndEnd(TForm1& form)
{
    endProcess_(saveIfChangedOrComplain(form) ? 0 : 1);
}

void NotesShell::saveCheckpoint(TForm1& form)
{
    saveIfChangedOrComplain(form);
}

bool NotesShell::saveIfChangedOrComplain(TForm1& form)
{
    // Every error, running out of memory included: one that escaped would leave the program
    // running although it was asked to end.
    try {
        const std::string bytes = form.sheetBytes();
        if (TextDigest::of(bytes) != stored_.value()) {
            save(bytes);
            stored_ = TextDigest();
            stored_.add(bytes);
        }
        return true;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mernot: %s\n", errorMessage(error).c_str());
        return false;
    }
}
