#include "app/program.h"

#include "app/command_line.h"
#include "app/desktop_integration.h"
#include "app/font_preload.h"
#include "app/note_pad.h"
#include "app/tapplication.h"
#include "app/termination_signals.h"
#include "app/toolkit_translation.h"
#include "store/code_page.h"
#include "window/button_accessibility.h"
#include "window/clock.h"

#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

int runNotePad(int argc, char** argv)
{
    // Until the window is up, a termination signal ends the program whatever it waits for.
    TerminationSignals::endProcessAtOnce();
    startLoadingFontConfiguration();
    prepareDesktopPlatform();
    TApplication application(argc, argv);
    loadToolkitTranslation(application);
    integrateWithDesktop();
    installPictureButtonAccessibility();
    const SystemClock clock;
    // The close button ends the process at once: nothing of the window needs tearing down.
    NotePad notePad(application, clock, store::CodePage::system(),
                    [](int status) { std::_Exit(status); });
    notePad.start();
    application.exec();
    return 0;
}

} // namespace

int runProgram(int argc, char** argv)
{
    const CommandLineRequest request =
        readCommandLine(std::span<const char* const>(argv + 1, argc > 0 ? argc - 1 : 0));
    if (!request.startProgram) {
        std::fputs(request.output.c_str(), stdout);
        std::fputs(request.errors.c_str(), stderr);
        return request.exitStatus;
    }
    if (!displayAvailable()) {
        std::fputs("mernot: no display: start Mernot from a graphical session (DISPLAY or "
                   "WAYLAND_DISPLAY is not set).\n",
                   stderr);
        return 1;
    }
    return runNotePad(argc, argv);
}
