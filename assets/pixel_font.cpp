#include "pixel_font.h"

#include <QtDebug>

#include <array>

namespace {

// The pixel font: each glyph in `fontGlyphs` is a column of the sheet below, glyphs separated by
// a blank. Capitals and ascenders take rows 0-6 and descenders rows 7 and 8.
constexpr std::string_view fontGlyphs = "MNabdehinoprstuy- ";
// clang-format off
constexpr std::array<std::string_view, 9> fontSheet = {
    "#...# #...# .... #... ...# .... #... # .... .... .... .... .... ... .... .... ... ...",
    "##.## #...# .... #... ...# .... #... . .... .... .... .... .... .#. .... .... ... ...",
    "#.#.# ##..# .##. ###. .### .##. ###. # ###. .##. ###. #.## .### ### #..# #..# ... ...",
    "#.#.# #.#.# ...# #..# #..# #..# #..# # #..# #..# #..# ##.. #... .#. #..# #..# ... ...",
    "#...# #..## .### #..# #..# #### #..# # #..# #..# #..# #... .##. .#. #..# #..# ### ...",
    "#...# #...# #..# #..# #..# #... #..# # #..# #..# #..# #... ...# .#. #..# #..# ... ...",
    "#...# #...# .### ###. .### .### #..# # #..# .##. ###. #... ###. ..# .### .### ... ...",
    "..... ..... .... .... .... .... .... . .... .... #... .... .... ... .... ...# ... ...",
    "..... ..... .... .... .... .... .... . .... .... #... .... .... ... .... .##. ... ...",
};
// clang-format on
static_assert(fontHeight == static_cast<int>(fontSheet.size()));

// The rows of one glyph, cut out of the sheet.
std::array<std::string_view, fontHeight> glyph(char letter)
{
    const auto index = fontGlyphs.find(letter);
    if (index == std::string_view::npos)
        qFatal("The pixel font has no glyph for '%c'", letter);
    std::size_t start = 0;
    for (std::size_t skipped = 0; skipped < index; ++skipped)
        start = fontSheet[0].find(' ', start) + 1;
    const std::size_t width = fontSheet[0].find(' ', start) - start;
    std::array<std::string_view, fontHeight> rows;
    for (int row = 0; row < fontHeight; ++row)
        rows[row] = fontSheet[row].substr(start, width);
    return rows;
}

constexpr int letterGap = 1;

} // namespace

int textWidth(std::string_view text)
{
    int width = 0;
    for (const char letter : text)
        width += static_cast<int>(glyph(letter)[0].size()) + letterGap;
    return width - letterGap;
}

void drawText(Canvas& canvas, QPoint topLeft, std::string_view text, const Ramp& ink)
{
    for (const char letter : text) {
        const auto rows = glyph(letter);
        drawArt(canvas, topLeft, rows, ink);
        topLeft.rx() += static_cast<int>(rows[0].size()) + letterGap;
    }
}
