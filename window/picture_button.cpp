#include "window/picture_button.h"

PictureButton::PictureButton(QWidget* parent, const QPixmap& picture, bool transparent,
                             const QString& hint)
    : TImage(parent, picture, transparent)
    , hint_(hint)
{
    setMouseTracking(true); // the hint waits for the pointer to come to rest
    setAccessibleName(hint);
}

void PictureButton::setHandlers(std::function<void()> onPress, std::function<void()> onRelease)
{
    onPress_ = std::move(onPress);
    onRelease_ = std::move(onRelease);
}
