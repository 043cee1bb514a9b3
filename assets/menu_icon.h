#pragma once

// The menu icon: a small note sheet with ruled lines and, over its lower right corner, the
// window's round play button. It is described once as shapes for each size a desktop's icon
// theme asks for, with its edges placed on whole pixels of that size, and drawn from that
// description both as a PNG for every size and as the theme's scalable SVG.

#include "assets/shape.h"

#include <QByteArray>
#include <QImage>

#include <array>
#include <vector>

// The hicolor theme's sizes from 16 to 256 pixels.
inline constexpr std::array MenuIconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

// The size whose description the scalable picture is.
inline constexpr int ScalableMenuIconSize = 256;

// The icon's shapes at size x size pixels, back to front; size is one of MenuIconSizes.
std::vector<Shape> menuIconShapes(int size);

// The icon at size x size pixels on a transparent background.
QImage drawMenuIcon(int size);

// The scalable icon: the shapes of ScalableMenuIconSize as an SVG document.
QByteArray menuIconSvg();
