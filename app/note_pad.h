#pragma once

#include "app/desktop_session.h"
#include "app/notes_shell.h"
#include "app/ways_out.h"
#include "window/hint_controller.h"
#include "window/mouse_router.h"
#include "window/tform1.h"

class CodePage;
class TApplication;
class TickClock;
struct NoteWindowState;

namespace store {
class WallClock;
}

// The whole note pad, wired together: the window, its host on the notes file, the mouse
// routing and hints, the session, and the ways the program is told to end. Everything but the
// event loop.
class NotePad {
public:
    // state: the window's state, zeroed, which the window's handlers share for as long as
    // the note pad lives.
    // tickClock: the ticker's time of day; wallClock: the time that names what the saves keep.
    // readNotes: the notes file read ahead (see NotesShell), or none.
    NotePad(TApplication& application, NoteWindowState& state, const TickClock& tickClock,
            const store::WallClock& wallClock, const CodePage& codePage,
            NotesShell::EndProcess endProcess, NotesShell::ReadNotes readNotes = {});

    // Runs the window's creation handler, reporting what it raises, and shows the window;
    // from then on every way out saves what changed (see WaysOut::arm). The event loop must
    // run next.
    void start();

    TForm1& form() { return form_; }
    // What the program does when it is told to end from outside, and on the window manager's
    // close.
    WaysOut& waysOut() { return waysOut_; }

private:
    NotesShell shell_;
    TForm1 form_;
    // Declared after the form, so they are gone before it: tearing the form down
    // deactivates its window, and a button still held must not act on a dying form then.
    MouseRouter mouseRouter_;
    HintController hints_;
    DesktopSession session_;
    WaysOut waysOut_;
};
