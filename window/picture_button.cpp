/*
 * Keeps a button's hint, handlers and lit state, and tells assistive tools when that state
 * changes.
 */
#include "window/picture_button.h"

#include <QAccessible>

PictureButton::PictureButton(QWidget* parent, const QPixmap& picture, bool transparent,
                             const QString& hint)
    : TImage(parent, picture, transparent)
    , hint_(hint)
{
    setMouseTracking(true); // the hint waits for the pointer to come to rest
}

void PictureButton::setHandlers(std::function<void()> onPress, std::function<void()> onRelease)
{
    onPress_ = std::move(onPress);
    onRelease_ = std::move(onRelease);
}

void PictureButton::setLit(bool lit)
{
    // An unset lit_ differs from false as well, so a first setLit(false) goes through.
    if (lit_ == lit)
        return;
    lit_ = lit;
    // Names the states that changed, not their new values.
    QAccessible::State changed;
    changed.checked = true;
    changed.pressed = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}
