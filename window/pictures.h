#pragma once

#include <QPixmap>
#include <QString>

// The window's pictures, compiled in, each drawn at 1x, 2x and 3x. On a screen scaled by a whole
// factor the picture is the largest drawing whose scale divides the factor, enlarged pixel for
// pixel by what remains (a 4x screen gets the 2x drawing doubled, a 5x screen the 1x drawing
// five times), so that it maps onto whole device pixels and every edge stays sharp. Any other
// factor gets the largest drawing not above it, and the painter scales it as it must.
QPixmap loadPicture(const QString& name, qreal devicePixelRatio);

// The window's icon, a picture of the window's design like its buttons.
QPixmap loadWindowIcon();
