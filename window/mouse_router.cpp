#include "window/mouse_router.h"

#include "window/handler_guard.h"
#include "window/picture_button.h"

#include <QApplication>
#include <QMouseEvent>

#include <utility>

namespace {

PictureButton* buttonAt(const QPointF& globalPosition)
{
    return qobject_cast<PictureButton*>(QApplication::widgetAt(globalPosition.toPoint()));
}

} // namespace

bool MouseRouter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (auto* button = qobject_cast<PictureButton*>(watched)) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                leftCapture_ = button;
            runHandler([button] { button->press(); });
            return true;
        }
        break;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return releaseOverButton(watched, *mouse);
        // A left press on a button captured the mouse, so its release comes to that button.
        if (qobject_cast<PictureButton*>(watched)) {
            releaseLeftCapture();
            return true;
        }
        break;
    }
    case QEvent::WindowDeactivate:
    case QEvent::Leave:
        // While the left button is held the toolkit keeps the pointer with the window and
        // reports no leave; one that does come means the pointer was taken away.
        if (leftCapture_ && leftCapture_->window() == watched)
            releaseLeftCapture();
        break;
    default:
        break;
    }
    return false;
}

bool MouseRouter::releaseOverButton(QObject* watched, const QMouseEvent& release)
{
    // Delivered to a widget of another window, such as the sheet's context menu, which takes
    // every release while it is open, the release is that window's.
    const auto* widget = qobject_cast<QWidget*>(watched);
    PictureButton* target = buttonAt(release.globalPosition());
    if (!widget || !target || target->window() != widget->window())
        return false;
    runHandler([target] { target->release(); });
    return true;
}

void MouseRouter::releaseLeftCapture()
{
    // Cleared first: the release action may end in a message box that deactivates the window.
    if (PictureButton* button = std::exchange(leftCapture_, nullptr))
        runHandler([button] { button->release(); });
}
