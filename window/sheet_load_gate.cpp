#include "window/sheet_load_gate.h"

#include "window/tmemo.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

SheetLoadGate::SheetLoadGate(TMemo& sheet, QWidget& window, const QObject& ticker)
    : QObject(&window)
    , sheet_(sheet)
    , window_(window)
    , ticker_(ticker)
{
}

void SheetLoadGate::arm()
{
    if (sheet_.loadPending())
        QCoreApplication::instance()->installEventFilter(this);
}

bool SheetLoadGate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == window_.windowHandle()) {
        // The window paints and hands its picture to the screen while it handles this; the
        // rest of the load follows before the event loop can deliver anything else.
        static_cast<QObject*>(watched)->event(event);
        if (window_.windowHandle()->isExposed())
            finish();
        return true;
    }
    if (!canWait(watched, *event))
        finish();
    return false;
}

// The toolkit's own work of showing the window, which reads no text but what is in view,
// may go ahead; input, timers, signals, sockets (a termination signal, the session) and
// anything else unknown finish the load first.
bool SheetLoadGate::canWait(const QObject* receiver, const QEvent& event) const
{
    switch (event.type()) {
    case QEvent::Paint:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::ShowToParent:
    case QEvent::ShowWindowRequest:
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
    case QEvent::ChildRemoved:
    case QEvent::LayoutRequest:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::WindowTitleChange:
    case QEvent::WindowIconChange:
    case QEvent::WinIdChange:
    case QEvent::PlatformSurface:
    case QEvent::ScreenChangeInternal:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::FocusAboutToChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ActivationChange:
    case QEvent::ApplicationStateChange:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::ApplicationFontChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::ThemeChange:
    case QEvent::DynamicPropertyChange:
    case QEvent::CursorChange:
    case QEvent::ToolTipChange:
    case QEvent::WindowStateChange:
        return true;
    case QEvent::MetaCall: // the sheet's own deferred upkeep of its view
        return receiver == &sheet_;
    case QEvent::Timer: // the ticker moves nothing until a click or key has acted
        return receiver == &ticker_;
    default:
        return false;
    }
}

void SheetLoadGate::finish()
{
    QCoreApplication::instance()->removeEventFilter(this);
    sheet_.finishLoad();
}
