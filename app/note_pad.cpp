#include "app/note_pad.h"

#include "app/tapplication.h"
#include "window/handler_guard.h"

NotePad::NotePad(TApplication& application, NoteWindowState& state, const Clock& clock,
                 const store::CodePage& codePage, NotesShell::EndProcess endProcess)
    : shell_(clock, std::move(endProcess))
    , form_(state, shell_, clock, codePage)
    , session_(application)
    // The window manager's close hides the window before the display can go: a hidden
    // window was closed, which ends without saving.
    , displayLoss_([this] {
        if (form_.isVisible())
            saveIfChangedAndEnd();
    })
{
    application.installEventFilter(&mouseRouter_);
    application.installEventFilter(&hints_);

    // Closing the window through the window manager ends without saving; the end of the
    // session and a request to terminate save what changed, so typed notes are not lost.
    QObject::connect(&terminationSignals_, &TerminationSignals::received,
                     [this] { saveIfChangedAndEnd(); });
    // The session manager asks for the notes both at a checkpoint, after which the session
    // goes on, and before it ends, when the end may still be called off: neither ends the
    // program. A session manager that went away asks for nothing more: what changed is saved
    // as at a checkpoint, and the program goes on without it.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &form_,
                     [this] { saveCheckpoint(); });
    QObject::connect(&session_, &DesktopSession::managerLost, &form_, [this] { saveCheckpoint(); });
    // The window manager's close hides the window before the event loop is asked to end;
    // a request to end while the window is shown, or before it ever was (the start-up
    // message still open), is the end of the session.
    QObject::connect(&application, &TApplication::quitRequested, &form_, [this] {
        if (form_.isVisible() || !shown_)
            saveIfChangedAndEnd();
    });
}

void NotePad::start()
{
    // Creation is inside no event, so its errors are reported here, before the window shows;
    // after them, a save of the notes that a crash cut short, whose record stays until then.
    runHandler([this] { form_.FormCreate(); });
    runHandler([this] { shell_.reportWhatTheLastRunLeft(); });
    shell_.settleWhatTheLastRunLeft(); // only once its box was closed
    form_.showCentred();
    shown_ = true;
    saveOnEveryWayOut();
}

void NotePad::saveIfChangedAndEnd()
{
    shell_.saveIfChangedAndEnd([this] { return editedSheetBytes(); });
}

void NotePad::saveCheckpoint()
{
    if (shell_.saveCheckpoint([this] { return editedSheetBytes(); }))
        form_.markSheetSaved();
}

std::optional<std::string> NotePad::editedSheetBytes()
{
    // Reading twenty megabytes out of the sheet takes half a second, longer than a termination
    // signal may wait for its answer; a sheet nobody edited holds what the file held.
    if (!form_.sheetEdited() && !shell_.notesRestored())
        return std::nullopt;
    return form_.sheetBytes();
}

void NotePad::saveOnEveryWayOut()
{
    terminationSignals_.deliver();
    displayLoss_.arm();
}
