#pragma once

#include <QPixmap>
#include <QString>

// The window's pictures, compiled in. Picks the drawing made for the screen's density:
// name@2x when the window is scaled by two or more, name otherwise.
QPixmap loadPicture(const QString& name, qreal devicePixelRatio);
