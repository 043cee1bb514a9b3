#include "app/program.h"

#include "app/note_window_state.h"
#include "app/notes_shell.h"
#include "app/tapplication.h"
#include "app/termination_signals.h"
#include "store/code_page.h"
#include "window/button_accessibility.h"
#include "window/clock.h"
#include "window/handler_guard.h"
#include "window/hint_controller.h"
#include "window/mouse_router.h"
#include "window/tform1.h"

#include <cstdlib>

int RunProgram(int argc, char** argv)
{
    TApplication application(argc, argv);
    installPictureButtonAccessibility();
    MouseRouter mouseRouter;
    application.installEventFilter(&mouseRouter);
    HintController hints;
    application.installEventFilter(&hints);

    NoteWindowState state;
    SystemClock clock;
    // The close button ends the process at once: nothing of the window needs tearing down.
    NotesShell shell([](int status) { std::_Exit(status); });
    TForm1 form(state, shell, clock, store::CodePage::system());
    // Creation is inside no event, so its errors are reported here, before the window shows.
    runHandler([&form] { form.FormCreate(); });
    shell.RememberStored(form);

    // Closing the window through the window manager ends without saving; the end of the
    // session and a request to terminate save what changed, so typed notes are not lost.
    const auto saveAndEnd = [&] {
        shell.SaveIfChangedAndEnd(form);
    };
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::received, saveAndEnd);
    QObject::connect(&application, &QGuiApplication::commitDataRequest, saveAndEnd);

    form.ShowCentred();
    application.exec();
    return 0;
}
