/*
 * Turns text into pixels by cutting each letter's rows out of one constant sheet and handing them
 * to drawArt(), letter by letter from the left. Measuring and drawing both go through glyph() and
 * add the same gap, so textWidth() matches the span that drawText() covers.
 */
#include "assets/pixel_font.h"

#include <QtDebug>

#include <array>

namespace {

// The pixel font: each glyph in `FontGlyphs` is a column of the sheet below, glyphs separated by
// a blank. Capitals and ascenders take rows 0-6 and descenders rows 7 and 8.
constexpr std::string_view FontGlyphs = "MNabdehinoprstuy- ";
// clang-format off
constexpr std::array<std::string_view, 9> FontSheet = {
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
static_assert(FontHeight == static_cast<int>(FontSheet.size()));

// The rows of one glyph, cut out of the sheet.
std::array<std::string_view, FontHeight> glyph(char letter)
{
    const auto index = FontGlyphs.find(letter);
    if (index == std::string_view::npos)
        qFatal("The pixel font has no glyph for '%c'", letter);
    // The top row alone decides where glyphs begin, so the blanks must stand in the same columns
    // in every row. For 'N', index 1, the first blank is at 5 and start becomes 6.
    std::size_t start = 0;
    for (std::size_t skipped = 0; skipped < index; ++skipped)
        start = FontSheet[0].find(' ', start) + 1;
    // The last glyph has no blank after it: find() returns npos, the width comes out huge, and
    // substr() cuts it off at the row's end.
    const std::size_t width = FontSheet[0].find(' ', start) - start;
    std::array<std::string_view, FontHeight> rows;
    for (std::size_t row = 0; row < rows.size(); ++row)
        rows[row] = FontSheet[row].substr(start, width);
    // The rows are views into the constant sheet, so they stay valid after the return.
    return rows;
}

constexpr int LetterGap = 1;

} // namespace

int textWidth(std::string_view text)
{
    // Every letter brings a gap and the last one is taken off again: "no" is 4 + 1 + 4 + 1 - 1 =
    // 9.
    int width = 0;
    for (const char letter : text)
        width += static_cast<int>(glyph(letter)[0].size()) + LetterGap;
    return width - LetterGap;
}

void drawText(Canvas& canvas, QPoint topLeft, std::string_view text, const Ramp& ink)
{
    for (const char letter : text) {
        const auto rows = glyph(letter);
        drawArt(canvas, topLeft, rows, ink);
        topLeft.rx() += static_cast<int>(rows[0].size()) + LetterGap;
    }
}
