#include "app/program.h"

#include "app/command_line.h"
#include "app/desktop_integration.h"
#include "app/font_preload.h"
#include "app/note_pad.h"
#include "app/session_restart.h"
#include "app/tapplication.h"
#include "app/termination_signals.h"
#include "app/toolkit_translation.h"
#include "store/code_page.h"
#include "window/button_accessibility.h"
#include "window/note_window_state.h"
#include "window/system_clock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <unistd.h>

namespace {

int runNotePad(int argc, char** argv)
{
    startLoadingFontConfiguration();
    TApplication application(argc, argv);
    loadToolkitTranslation(application);
    integrateWithDesktop();
    installPictureButtonAccessibility();
    const SystemClock clock;
    NoteWindowState state;
    // The close button ends the process at once: nothing of the window needs tearing down.
    NotePad notePad(application, state, clock, store::CodePage::system(),
                    [](int status) { std::_Exit(status); });
    notePad.start();
    application.exec();
    // Only the window manager's close gets here; every other way out ends in the note pad.
    notePad.discardEdits();
    return 0;
}

// Makes the folder named by --directory the working folder, where the notes are.
bool changeToFolder(const std::string& folder)
{
    if (folder.empty() || ::chdir(folderOfArgument(folder).constData()) == 0)
        return true;
    std::fprintf(stderr, "mernot: cannot change to the folder %s: %s\n", folder.c_str(),
                 std::strerror(errno));
    return false;
}

// Whether the toolkit will find a screen; says why not when it will not, where the toolkit
// would abort with a message about reinstalling the program.
bool screenReachable(const CommandLineRequest& request)
{
    const DisplayTarget target = displayTarget(request.platform, request.display);
    switch (target.kind) {
    case DisplayTarget::Kind::None:
        std::fputs("mernot: no display: start Mernot from a graphical session (DISPLAY or "
                   "WAYLAND_DISPLAY is not set).\n",
                   stderr);
        return false;
    case DisplayTarget::Kind::X11:
        if (canOpenX11Display(target.display))
            return true;
        std::fprintf(stderr, "mernot: cannot open display %s\n", target.display.c_str());
        return false;
    case DisplayTarget::Kind::Other:
        break;
    }
    return true;
}

} // namespace

int runProgram(int argc, char** argv)
{
    // Until the window is up, a termination signal ends the program whatever it waits for.
    TerminationSignals::endProcessAtOnce();
    const CommandLineRequest request =
        readCommandLine(std::span<const char* const>(argv + 1, argc > 0 ? argc - 1 : 0));
    if (!request.startProgram) {
        std::fputs(request.output.c_str(), stdout);
        std::fputs(request.errors.c_str(), stderr);
        return request.exitStatus;
    }
    if (!changeToFolder(request.folder))
        return 1;
    prepareDesktopPlatform();
    if (!screenReachable(request))
        return 1;
    return runNotePad(argc, argv);
}
