#include "app/note_pad.h"

#include "app/tapplication.h"
#include "window/handler_guard.h"

NotePad::NotePad(TApplication& application, NoteWindowState& state, const TickClock& tickClock,
                 const store::WallClock& wallClock, const CodePage& codePage,
                 NotesShell::EndProcess endProcess, NotesShell::ReadNotes readNotes)
    : shell_(wallClock, endProcess, std::move(readNotes))
    , form_(state, shell_, tickClock, codePage)
    , session_(application)
    , waysOut_(application, session_, form_, shell_, std::move(endProcess))
{
    application.installEventFilter(&mouseRouter_);
    application.installEventFilter(&hints_);
}

void NotePad::start()
{
    // Creation is inside no event, so its errors are reported here, before the window shows;
    // after them, a save of the notes that a crash cut short, whose record stays until then.
    runHandler([this] { form_.FormCreate(); });
    runHandler([this] { shell_.reportWhatTheLastRunLeft(); });
    shell_.settleWhatTheLastRunLeft(); // only once its box was closed
    form_.showCentred();
    // From here on something may have been typed: every way out that is not the user's own
    // saves what changed first.
    waysOut_.arm();
}
