#pragma once

// The pictures' letters: a small pixel font of our own, so that the pictures do not depend on
// the fonts a machine has.

#include "assets/canvas.h"

#include <string_view>

// Rows of a capital letter; descenders take two more.
inline constexpr int CapitalHeight = 7;
inline constexpr int FontHeight = 9;

// The width of text in 1x pixels.
int textWidth(std::string_view text);

// Draws text with its top-left corner at topLeft (1x pixels).
void drawText(Canvas& canvas, QPoint topLeft, std::string_view text, const Ramp& ink);
