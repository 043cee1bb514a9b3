#include "app/notes_shell.h"

#include "app/error_report.h"
#include "app/text_digest.h"
#include "store/notes_file.h"
#include "window/tform1.h"

#include <cstdio>
#include <exception>

NotesShell::NotesShell(EndProcess endProcess)
    : endProcess_(std::move(endProcess))
{
}

void NotesShell::LoadNotes(std::string& lines)
{
    std::exception_ptr failure;
    try {
        store::LoadNotes(store::NoteFileName, lines, &stamp_);
    } catch (...) {
        failure = std::current_exception();
    }
    // After a failure, of the lines read before it: the sheet shows them.
    stored_ = TextDigest::of(lines);
    holdsWholeFile_ = !failure;
    if (failure)
        std::rethrow_exception(failure);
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
        const uint64_t digest = TextDigest::ofFileBytes(bytes);
        if (digest != stored_) {
            save(bytes);
            stored_ = digest;
        }
        return true;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mernot: %s\n", errorMessage(error).c_str());
        return false;
    }
}
