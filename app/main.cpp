#include "app/command_line.h"
#include "app/note_pad.h"
#include "app/notes_read_ahead.h"
#include "app/platform_start.h"
#include "app/session_restart.h"
#include "app/tapplication.h"
#include "app/ways_out.h"
#include "store/wall_clock.h"
#include "window/accessibility.h"
#include "window/code_page.h"
#include "window/note_window_state.h"
#include "window/tick_clock.h"

#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int runNotePad(int argc, char** argv)
{
    // First, so that the notes are read while the toolkit starts and the window is made.
    NotesReadAhead notesRead;
    startLoadingFontConfiguration();
    PlatformStart platformStart;
    TApplication application(argc, argv);
    platformStart.finish();
    loadToolkitTranslation(application);
    integrateWithDesktop();
    installPictureButtonAccessibility();
    const TickClock tickClock;
    const store::WallClock wallClock;
    NoteWindowState state;
    // The close button ends the process at once: nothing of the window needs tearing down.
    NotePad notePad(
        application, state, tickClock, wallClock, CodePage::system(),
        [](int status) { std::_Exit(status); }, [&notesRead] { return notesRead.take(); });
    notePad.start();
    application.exec();
    // Only the window manager's close gets here; every other way out ends in the note pad.
    notePad.waysOut().windowClosed();
    return 0;
}

// Makes the folder named by --directory the working folder, where the notes are. A file URL
// is named in the message by its path, as the user would look for it.
bool changeToFolder(const std::string& folder)
{
    if (folder.empty())
        return true;
    const QByteArray path = folderOfArgument(folder);
    if (::chdir(path.constData()) == 0)
        return true;
    std::fprintf(stderr, "mernot: cannot change to the folder %s: %s\n", path.constData(),
                 std::strerror(errno));
    return false;
}

// Whether a session manager's restart may open the notes in the folder it names: only a folder
// of the user's own, or the one it started the program in. The session's record of the folder
// is a file another program could have written; restarted into another's folder, the notes
// would be theirs to read and to plant.
// startedIn describes the working folder the program was started in.
bool mayRestartIn(const CommandLineRequest& request, const struct stat& startedIn)
{
    if (request.session.empty() || request.folder.empty())
        return true;
    struct stat folder;
    if (::stat(".", &folder) != 0 || folder.st_uid == ::geteuid() ||
        (folder.st_dev == startedIn.st_dev && folder.st_ino == startedIn.st_ino))
        return true;
    std::fprintf(stderr,
                 "mernot: the session asks for the notes in %s, a folder that is not yours: "
                 "not restarted there\n",
                 folderOfArgument(request.folder).constData());
    return false;
}

// Whether there is a screen to look for; says why not when there is none. A display that is
// named but does not answer is left to the toolkit, whose report PlatformStart turns into
// Mernot's words: asking the X server first would cost a connection of its own.
bool screenNamed(const CommandLineRequest& request)
{
    if (displayTarget(request.platform, request.display).kind != DisplayTarget::Kind::None)
        return true;
    // With nothing chosen, WAYLAND_DISPLAY would have named a screen; so a choice was X11's.
    if (!request.platform.empty() || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        std::fputs("mernot: no display: X11 is chosen as the platform, but DISPLAY is not set "
                   "and no -display is given.\n",
                   stderr);
    else
        std::fputs("mernot: no display: start Mernot from a graphical session (neither DISPLAY "
                   "nor WAYLAND_DISPLAY is set).\n",
                   stderr);
    return false;
}

} // namespace

// The program's start: the command line, the folder of the notes and the screen checked, then
// the note pad: the application object, the note window with its notes, and the event loop.
// The exit status is 0, 1 when there is no display to show the window on or the folder of the
// notes cannot be reached, 2 for a wrong command line.
int main(int argc, char** argv)
{
    // A reader that leaves a FIFO named Mernot.dat must fail the save, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    // Until the window is up, a termination signal ends the program whatever it waits for.
    WaysOut::endAtOnceUntilArmed();
    const CommandLineRequest request = readCommandLine(
        std::span<const char* const>(argv + 1, argc > 0 ? std::size_t(argc - 1) : 0));
    if (!request.startProgram) {
        std::fputs(request.output.c_str(), stdout);
        std::fputs(request.errors.c_str(), stderr);
        return request.exitStatus;
    }
    struct stat startedIn = {};
    ::stat(".", &startedIn);
    if (!changeToFolder(request.folder) || !mayRestartIn(request, startedIn))
        return 1;
    prepareDesktopPlatform();
    if (!screenNamed(request))
        return 1;
    return runNotePad(argc, argv);
}
