#pragma once

#include "app/desktop_session.h"
#include "app/display_loss.h"
#include "app/notes_shell.h"
#include "app/termination_signals.h"
#include "window/hint_controller.h"
#include "window/mouse_router.h"
#include "window/tform1.h"

#include <optional>
#include <string>

class Clock;
class TApplication;
struct NoteWindowState;

namespace store {
class CodePage;
}

// The whole note pad, wired together: the window, the notes file, the mouse routing and
// hints, the session, and the ways the program ends. Everything but the event loop.
class NotePad {
public:
    // state: the window's state, zeroed, which the window's handlers share for as long as
    // the note pad lives.
    NotePad(TApplication& application, NoteWindowState& state, const Clock& clock,
            const store::CodePage& codePage, NotesShell::EndProcess endProcess);

    // Runs the window's creation handler, reporting what it raises, and shows the window;
    // from then on termination signals and the loss of the display save what changed. The
    // event loop must run next.
    void start();

    TForm1& form() { return form_; }

    // The ways out that are not the window's own, each with the sheet's text as the notes
    // file's bytes: the end of the session, a termination signal and the loss of the display
    // save what changed and end the process; a session checkpoint and the loss of the
    // session manager save what changed and go on (see NotesShell).
    void saveIfChangedAndEnd();
    void saveCheckpoint();
    // The window was closed without saving (the window manager's close): what was typed goes,
    // the recovery journal with it.
    void discardEdits() { shell_.discardEdits(); }

private:
    // From here on something may have been typed: every way out that is not the user's own
    // saves what changed first.
    void saveOnEveryWayOut();
    // The sheet's bytes for a save, or nothing when it holds the lines loaded, unedited.
    std::optional<std::string> editedSheetBytes();

    NotesShell shell_;
    TForm1 form_;
    // Declared after the form, so they are gone before it: tearing the form down
    // deactivates its window, and a button still held must not act on a dying form then.
    MouseRouter mouseRouter_;
    HintController hints_;
    TerminationSignals terminationSignals_;
    DesktopSession session_;
    DisplayLoss displayLoss_;
    bool shown_ = false; // the window has been shown once
};
