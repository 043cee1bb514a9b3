#include "app/program.h"

#include "app/desktop_integration.h"
#include "app/font_preload.h"
#include "app/note_pad.h"
#include "app/tapplication.h"
#include "app/termination_signals.h"
#include "store/code_page.h"
#include "window/button_accessibility.h"
#include "window/clock.h"

#include <cstdlib>

int RunProgram(int argc, char** argv)
{
    // Until the window is up, a termination signal ends the program whatever it waits for.
    TerminationSignals::EndProcessAtOnce();
    StartLoadingFontConfiguration();
    PrepareDesktopPlatform();
    TApplication application(argc, argv);
    IntegrateWithDesktop();
    installPictureButtonAccessibility();
    const SystemClock clock;
    // The close button ends the process at once: nothing of the window needs tearing down.
    NotePad notePad(application, clock, store::CodePage::system(),
                    [](int status) { std::_Exit(status); });
    notePad.Start();
    application.exec();
    return 0;
}
