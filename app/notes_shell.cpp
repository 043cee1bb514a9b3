#include "app/notes_shell.h"

#include "app/error_report.h"
#include "store/notes_error.h"
#include "window/clock.h"

#include <cstdio>
#include <exception>

namespace {

void complain(const std::exception& error)
{
    std::fprintf(stderr, "mernot: %s\n", errorMessage(error).c_str());
}

} // namespace

NotesShell::NotesShell(const Clock& clock, EndProcess endProcess)
    : clock_(clock)
    , endProcess_(std::move(endProcess))
{
}

void NotesShell::LoadNotes(std::string& lines)
{
    notes_.load(lines);
}

void NotesShell::reportUnfinishedSave() const
{
    const std::vector<std::string>& messages = notes_.unfinishedSaveMessages();
    if (messages.empty())
        return;
    std::string text = messages.front();
    for (size_t i = 1; i < messages.size(); ++i)
        text += ".\n" + messages[i];
    throw store::NotesError(text);
}

void NotesShell::unfinishedSaveReported()
{
    notes_.dismissUnfinishedSaves();
}

void NotesShell::save(const std::string& bytes)
{
    for (const std::string& notice : notes_.save(bytes, clock_.now()))
        std::fprintf(stderr, "mernot: %s\n", notice.c_str());
}

void NotesShell::CloseWithSave(const std::string& sheetBytes)
{
    save(sheetBytes);
    endProcess_(0);
}

void NotesShell::saveIfChangedAndEnd(const SheetReader& readSheet)
{
    // Every error, running out of memory included: one that escaped would leave the program
    // running although it was asked to end.
    std::optional<std::string> bytes;
    try {
        bytes = readSheet();
    } catch (const std::exception& error) {
        complain(error);
        endProcess_(1);
        return;
    }
    if (!bytes || saveIfChangedOrComplain(*bytes)) {
        endProcess_(0);
        return;
    }
    rescue(*bytes);
    endProcess_(1);
}

bool NotesShell::saveCheckpoint(const SheetReader& readSheet)
{
    try {
        const std::optional<std::string> bytes = readSheet();
        return !bytes || saveIfChangedOrComplain(*bytes);
    } catch (const std::exception& error) {
        complain(error);
        return false;
    }
}

bool NotesShell::saveIfChangedOrComplain(const std::string& bytes)
{
    try {
        if (!notes_.holds(bytes))
            save(bytes);
        return true;
    } catch (const std::exception& error) {
        complain(error);
        return false;
    }
}

void NotesShell::rescue(const std::string& bytes)
{
    try {
        const std::string copy = notes_.keepRescueCopy(bytes, clock_.now());
        std::fprintf(stderr, "mernot: the notes were not saved; they are kept in %s\n",
                     copy.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mernot: the notes were not saved, nor kept anywhere else: %s\n",
                     errorMessage(error).c_str());
    }
}
