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
    case QEvent::MouseButtonRelease:
        if (qobject_cast<PictureButton*>(watched)) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                releaseLeftCapture();
            } else if (PictureButton* target = buttonAt(mouse->globalPosition())) {
                runHandler([target] { target->release(); });
            }
            return true;
        }
        break;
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

void MouseRouter::releaseLeftCapture()
{
    // Cleared first: the release action may end in a message box that deactivates the window.
    if (PictureButton* button = std::exchange(leftCapture_, nullptr))
        runHandler([button] { button->release(); });
}
