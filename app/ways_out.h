#pragma once

#include "app/display_loss.h"
#include "app/notes_shell.h"
#include "app/termination_signals.h"

#include <QObject>

#include <optional>
#include <string>

class DesktopSession;
class TApplication;
class TForm1;

// What the program does when it is told to end from outside, all in one place: a termination
// signal (SIGTERM, SIGINT or SIGHUP: the system shutting down, Ctrl+C in the terminal, the
// terminal going away), the loss of the X display, the end of the desktop session, the loss of
// the session manager and a session checkpoint. The adapters only report them: the
// termination signals (TerminationSignals::received), the toolkit's report of a broken X
// connection (DisplayLoss), the application (QGuiApplication::commitDataRequest,
// TApplication::quitRequested) and the session (DesktopSession::managerLost).
//
// Until arm(), while the window has not been shown (the toolkit starting, the notes loading,
// the start-up message box), nothing can have been typed: a termination signal ends the
// process at once with status 0, writing nothing, and the display's loss is left to the
// toolkit, which ends the process. Once armed, every way out saves the sheet if it changed
// since the load or the last save, and writes nothing otherwise; a checkpoint and the loss of
// the session manager then go on, the others end the process.
//
// A termination signal also raises the request to end (store/end_request.h) in the signal's
// handler itself, so that a wait of the store or a long paste in progress gives up at once and
// the event loop gets to the save.
//
// The window's own ways out are the minus button, which saves through the form's host
// (FormHost::CloseWithSave), and the window manager's close, which throws the edits away
// (windowClosed).
//
// A QObject only to receive the adapters' signals: none reaches it once it is gone.
class WaysOut : public QObject {
public:
    using EndProcess = NotesShell::EndProcess;

    // Makes termination signals end the process at once until arm(); call first thing, before
    // anything can block.
    static void endAtOnceUntilArmed();

    // Takes the end of the session and its checkpoints from application, the loss of the
    // manager from session, at once; reads the sheet of form, saves through shell, and ends
    // the process through endProcess.
    WaysOut(TApplication& application, DesktopSession& session, TForm1& form, NotesShell& shell,
            EndProcess endProcess);

    // The window is shown, and the sheet holds the notes or takes the rest of them in before
    // any event that could change it: from now on termination signals and the loss of the
    // display save what changed. A signal that came in meanwhile waits for the event loop.
    void arm();

    // Ends the process: saves first if the sheet differs from what was loaded or last saved,
    // so an untouched file is never rewritten. Nobody is left to read a message box then, so
    // a failed save goes to standard error, the sheet's text to a rescue copy in the state
    // folder, which standard error names, and the process ends with status 1; a sheet that
    // cannot be read ends it so too, with the error on standard error.
    void saveIfChangedAndEnd();
    // The session's checkpoint: saves as saveIfChangedAndEnd does and goes on. The session
    // manager waits for the answer, so a failure goes to standard error, not to a message box;
    // the sheet still counts as changed, and the next save tries again.
    void saveCheckpoint();
    // The window manager closed the window, which ends without saving: what was typed goes,
    // the recovery journal with it.
    void windowClosed();

private:
    // The session's "die", or the window manager's close ending the event loop.
    void quitRequested();
    void displayLost();
    // Saves what changed, as at a checkpoint; true when the file holds the sheet's text after.
    bool savedIfChanged();
    // The sheet's bytes for a save, or nothing when it holds the lines loaded, unedited. May
    // throw, running out of memory.
    std::optional<std::string> editedSheetBytes();
    // Saves bytes unless the file holds them already. False, with the error on standard error,
    // when the save fails.
    bool saveIfChangedOrComplain(const std::string& bytes);
    // Puts bytes that could not be saved where they are not lost, and says where; false when
    // they are nowhere.
    bool rescue(const std::string& bytes);

    TForm1& form_;
    NotesShell& shell_;
    EndProcess endProcess_;
    TerminationSignals terminationSignals_;
    DisplayLoss displayLoss_;
    bool armed_ = false;
};
