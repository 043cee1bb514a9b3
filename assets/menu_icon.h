#pragma once

// The menu icon: the window icon's design, the program's name in blue letters on black, drawn
// anew for each size a desktop's icon theme asks for, so that every size has whole-pixel strokes
// instead of being a blurred or blocky copy of another.

#include <QImage>

#include <array>

// The letters' blue, from their top to their baseline, in every icon.
inline constexpr QRgb LetterTop = qRgb(110, 176, 255);
inline constexpr QRgb LetterBottom = qRgb(28, 82, 214);

// The hicolor theme's sizes from 16 to 256 pixels, except 32: that one is the window icon.
inline constexpr std::array MenuIconSizes = {16, 22, 24, 48, 64, 128, 256};

// The icon at size x size pixels; size is one of MenuIconSizes.
QImage drawMenuIcon(int size);
