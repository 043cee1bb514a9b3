#include "window/pictures.h"

QPixmap loadPicture(const QString& name, qreal devicePixelRatio)
{
    const bool doubled = devicePixelRatio >= 2;
    QPixmap picture(":/pictures/" + name + (doubled ? "@2x.bmp" : ".bmp"));
    picture.setDevicePixelRatio(doubled ? 2 : 1);
    return picture;
}
