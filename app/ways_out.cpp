#include "app/ways_out.h"

#include "app/desktop_session.h"
#include "app/error_report.h"
#include "app/tapplication.h"
#include "window/tform1.h"

#include <cstdio>
#include <exception>
#include <utility>

namespace {

void complain(const std::exception& error)
{
    std::fprintf(stderr, "mernot: %s\n", errorMessage(error).c_str());
}

} // namespace

void WaysOut::endAtOnceUntilArmed()
{
    TerminationSignals::endProcessAtOnce();
}

WaysOut::WaysOut(TApplication& application, DesktopSession& session, TForm1& form,
                 NotesShell& shell, EndProcess endProcess)
    : form_(form)
    , shell_(shell)
    , endProcess_(std::move(endProcess))
    , displayLoss_([this] { displayLost(); })
{
    // Closing the window through the window manager ends without saving; the end of the
    // session and a request to terminate save what changed, so typed notes are not lost.
    connect(&terminationSignals_, &TerminationSignals::received, this,
            &WaysOut::saveIfChangedAndEnd);
    connect(&application, &TApplication::quitRequested, this, &WaysOut::quitRequested);
    // The session manager asks for the notes both at a checkpoint, after which the session
    // goes on, and before it ends, when the end may still be called off: neither ends the
    // program. A session manager that went away asks for nothing more: what changed is saved
    // as at a checkpoint, and the program goes on without it.
    connect(&application, &QGuiApplication::commitDataRequest, this, &WaysOut::saveCheckpoint);
    connect(&session, &DesktopSession::managerLost, this, &WaysOut::saveCheckpoint);
}

void WaysOut::arm()
{
    armed_ = true;
    terminationSignals_.deliver();
    displayLoss_.arm();
}

void WaysOut::quitRequested()
{
    // The window manager's close hides the window before the event loop is asked to end;
    // a request to end while the window is shown, or before it ever was (the start-up
    // message still open), is the end of the session.
    if (form_.isVisible() || !armed_)
        saveIfChangedAndEnd();
}

void WaysOut::displayLost()
{
    // The window manager's close hides the window before the display can go: a hidden
    // window was closed, which ends without saving.
    if (form_.isVisible())
        saveIfChangedAndEnd();
}

void WaysOut::windowClosed()
{
    shell_.discardEdits();
}

void WaysOut::saveIfChangedAndEnd()
{
    // Every error, running out of memory included: one that escaped would leave the program
    // running although it was asked to end.
    std::optional<std::string> bytes;
    try {
        bytes = editedSheetBytes();
    } catch (const std::exception& error) {
        complain(error);
        shell_.writeJournal(); // what was typed stays there for the next start
        endProcess_(1);
        return;
    }
    if (!bytes || saveIfChangedOrComplain(*bytes)) {
        shell_.discardEdits(); // they are in the file
        endProcess_(0);
        return;
    }
    if (rescue(*bytes))
        shell_.discardEdits(); // they are in the rescue copy; else the journal still holds them
    endProcess_(1);
}

void WaysOut::saveCheckpoint()
{
    if (savedIfChanged())
        form_.markSheetSaved();
}

bool WaysOut::savedIfChanged()
{
    try {
        const std::optional<std::string> bytes = editedSheetBytes();
        return !bytes || saveIfChangedOrComplain(*bytes);
    } catch (const std::exception& error) {
        complain(error);
        return false;
    }
}

std::optional<std::string> WaysOut::editedSheetBytes()
{
    // Reading twenty megabytes out of the sheet takes half a second, longer than a termination
    // signal may wait for its answer; a sheet nobody edited holds what the file held. Notes
    // restored from a journal are not the file's: they are saved as if typed.
    if (!form_.sheetEdited() && !shell_.notesRestored())
        return std::nullopt;
    return form_.sheetBytes();
}

bool WaysOut::saveIfChangedOrComplain(const std::string& bytes)
{
    try {
        if (!shell_.holds(bytes))
            shell_.save(bytes);
        return true;
    } catch (const std::exception& error) {
        complain(error);
        return false;
    }
}

bool WaysOut::rescue(const std::string& bytes)
{
    try {
        const std::string copy = shell_.keepRescueCopy(bytes);
        std::fprintf(stderr, "mernot: the notes were not saved; they are kept in %s\n",
                     copy.c_str());
        return true;
    } catch (const std::exception& error) {
        // What was typed may still reach the journal, which the next start shows.
        const std::string journal = shell_.journalWithEdits();
        if (!journal.empty())
            std::fprintf(stderr,
                         "mernot: the notes were not saved, nor kept in a copy: %s; what was "
                         "typed is in %s, which the next start shows\n",
                         errorMessage(error).c_str(), journal.c_str());
        else
            std::fprintf(stderr, "mernot: the notes were not saved, nor kept anywhere else: %s\n",
                         errorMessage(error).c_str());
        return false;
    }
}
