#include "app/note_pad.h"

#include "app/tapplication.h"
#include "window/handler_guard.h"

NotePad::NotePad(TApplication& application, const Clock& clock, const store::CodePage& codePage,
                 NotesShell::EndProcess endProcess)
    : shell_(std::move(endProcess))
    , form_(state_, shell_, clock, codePage)
{
    application.installEventFilter(&mouseRouter_);
    application.installEventFilter(&hints_);

    // Closing the window through the window manager ends without saving; the end of the
    // session and a request to terminate save what changed, so typed notes are not lost.
    const auto saveAndEnd = [this] {
        shell_.SaveIfChangedAndEnd(form_);
    };
    QObject::connect(&terminationSignals_, &TerminationSignals::received, saveAndEnd);
    QObject::connect(&application, &QGuiApplication::commitDataRequest, saveAndEnd);
}

void NotePad::Start()
{
    // Creation is inside no event, so its errors are reported here, before the window shows.
    runHandler([this] { form_.FormCreate(); });
    form_.ShowCentred();
}
