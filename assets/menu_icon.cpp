#include "assets/menu_icon.h"

#include "assets/canvas.h"
#include "assets/pixel_font.h"

#include <QtDebug>

#include <algorithm>
#include <cmath>

#include <string_view>

namespace {

// The letters of "Mernot" built from strokes, measured in whole pixels of the icon being drawn.
// Straight edges fall on pixel edges and so stay sharp. Strokes of three pixels or more get
// round corners and smooth diagonals in the M, both antialiased; thinner ones cut their corners
// and step the M's diagonals a pixel at a time, as the window icon's letters do.
struct Letters {
    int stroke;
    int xHeight;   // e, r, n and o
    int capHeight; // M
    int tHeight;   // t rises above the x-height
    int width;     // e, n and o
    int rWidth;
    int tWidth;
    int mWidth;
    int gap;     // between letters
    int lineGap; // between "Mer" and "not" when the name takes two lines
    bool twoLines;
};

struct IconLayout {
    int size;
    Letters letters;
};

// Chosen by eye for each size: the strokes grow with the icon, and below 32 pixels the name
// is split in two lines, as six letters side by side would be too small to read.
// clang-format off
constexpr std::array Layouts = {
    //          stroke x  cap t   e,n,o r  t   M  gap line 2 lines
    IconLayout{22,  {1, 6,  8,  8,  5,  4,  4,  7,  1, 2, true}},
    IconLayout{24,  {1, 7,  9,  9,  5,  4,  4,  7,  1, 2, true}},
    IconLayout{48,  {2, 10, 13, 12, 6,  4,  5,  8,  2, 0, false}},
    IconLayout{64,  {2, 11, 15, 14, 7,  6,  6,  10, 2, 0, false}},
    IconLayout{128, {4, 20, 28, 26, 14, 12, 12, 20, 4, 0, false}},
    IconLayout{256, {7, 41, 57, 52, 29, 24, 23, 41, 9, 0, false}},
};
// clang-format on

class StrokeWriter {
public:
    StrokeWriter(Canvas& canvas, const Letters& letters)
        : canvas_(canvas)
        , letters_(letters)
    {
    }

    // Writes text with its baseline (the row below the letters) at `baseline`, starting at
    // `left`.
    void write(int left, int baseline, std::string_view text, const Ramp& ink)
    {
        ink_ = ink;
        for (const char letter : text) {
            left += drawLetter(left, baseline, letter) + letters_.gap;
        }
    }

    int textWidth(std::string_view text) const
    {
        int width = 0;
        for (const char letter : text)
            width += letterWidth(letter) + letters_.gap;
        return width - letters_.gap;
    }

private:
    int letterWidth(char letter) const
    {
        switch (letter) {
        case 'M':
            return letters_.mWidth;
        case 'r':
            return letters_.rWidth;
        case 't':
            return letters_.tWidth;
        default:
            return letters_.width;
        }
    }

    // Returns the letter's width.
    int drawLetter(int left, int baseline, char letter)
    {
        const int s = letters_.stroke;
        const int w = letterWidth(letter);
        const int top = baseline - letters_.xHeight;
        const int h = letters_.xHeight;
        switch (letter) {
        case 'M':
            drawM(left, baseline);
            break;
        case 'e': {
            const int middle = top + (h - s) / 2;
            rect(left + s, top, w - 2 * s, s);
            rect(left, top + s, s, h - 2 * s);
            rect(left + w - s, top + s, s, middle - top - s);
            rect(left, middle, w, s);
            rect(left + s, baseline - s, w - s, s);
            corner(left, top, 1, 1);
            corner(left + w - s, top, -1, 1);
            corner(left, baseline - s, 1, -1);
            break;
        }
        case 'r':
            rect(left, top, s, h);
            rect(left + s, top, w - 2 * s, s);
            corner(left + w - s, top, -1, 1);
            break;
        case 'n':
            rect(left, top, s, h);
            rect(left + s, top, w - 2 * s, s);
            rect(left + w - s, top + s, s, h - s);
            corner(left + w - s, top, -1, 1);
            break;
        case 'o':
            rect(left + s, top, w - 2 * s, s);
            rect(left + s, baseline - s, w - 2 * s, s);
            rect(left, top + s, s, h - 2 * s);
            rect(left + w - s, top + s, s, h - 2 * s);
            corner(left, top, 1, 1);
            corner(left + w - s, top, -1, 1);
            corner(left, baseline - s, 1, -1);
            corner(left + w - s, baseline - s, -1, -1);
            break;
        case 't': {
            const int stem = left + (w - s) / 2;
            rect(stem, baseline - letters_.tHeight, s, letters_.tHeight - s);
            rect(left, top, w, s);
            rect(stem + s, baseline - s, left + w - stem - s, s);
            corner(stem, baseline - s, 1, -1);
            break;
        }
        default:
            qFatal("The menu icon has no letter '%c'", letter);
        }
        return w;
    }

    // Two stems joined by a V that reaches about half-way down, its arms one stroke thick.
    void drawM(int left, int baseline)
    {
        const int s = letters_.stroke;
        const int w = letters_.mWidth;
        const int top = baseline - letters_.capHeight;
        rect(left, top, s, letters_.capHeight);
        rect(left + w - s, top, s, letters_.capHeight);
        const double middle = left + w / 2.0;
        const double halfSpan = middle - (left + s);
        const double depth = letters_.capHeight * 0.55 - s;
        // A stroke of thickness s across a slope of depth/halfSpan is this tall vertically.
        const double thickness = s * std::hypot(1.0, depth / halfSpan);
        if (s < 3) {
            // Thin arms antialiased would only look blurred: step them a pixel column at a time,
            // from each stem towards the middle, each step joining the one before it.
            const auto upper = [&](int x) {
                const double along = std::abs(x + 0.5 - middle) / halfSpan;
                return top + static_cast<int>(std::lround(depth * (1 - along)));
            };
            for (int x = left + s; x < left + w - s; ++x) {
                const bool leftHalf = x + 0.5 < middle;
                const int outer = leftHalf ? x - 1 : x + 1; // the neighbour towards its stem
                const bool besideStem = outer < left + s || outer >= left + w - s;
                const int from = besideStem ? upper(x) : std::min(upper(x), upper(outer) + s);
                rect(x, from, 1, upper(x) + s - from);
            }
            return;
        }
        const auto inV = [=](double x, double y) {
            const double along = std::abs(x - middle) / halfSpan; // 0 in the middle, 1 at a stem
            const double upper = top + depth * (1 - along);
            return along <= 1 && y >= upper && y <= upper + thickness;
        };
        canvas_.fill(QRectF(left + s, top, w - 2 * s, letters_.capHeight), inV, ink_);
    }

    void rect(int left, int top, int width, int height)
    {
        canvas_.fill(QRect(left, top, width, height), ink_);
    }

    // Rounds the outer corner of the stroke square at (left, top): the corner lies towards
    // -dx, -dy. Thin strokes cut the corner instead, as the window icon's letters do: a round
    // corner of one or two pixels would only be a grey blur. A one-pixel stroke leaves out the
    // whole square, a two-pixel stroke its outermost pixel.
    void corner(int left, int top, int dx, int dy)
    {
        const int s = letters_.stroke;
        if (s == 1)
            return;
        if (s == 2) {
            const int outerX = dx > 0 ? left : left + 1;
            const int innerX = dx > 0 ? left + 1 : left;
            const int innerY = dy > 0 ? top + 1 : top;
            rect(innerX, top, 1, 2);
            rect(outerX, innerY, 1, 1);
            return;
        }
        const QPointF centre(dx > 0 ? left + s : left, dy > 0 ? top + s : top);
        canvas_.fill(QRectF(left, top, s, s), circle(centre, s), ink_);
    }

    Canvas& canvas_;
    const Letters& letters_;
    Ramp ink_{LetterTop};
};

// Below 22 pixels not even two lines of stroke letters fit: the window icon's pixel font does,
// in two lines.
QImage drawSmallest(int size)
{
    Canvas canvas({size, size}, 1);
    constexpr std::string_view First = "Mer";
    constexpr std::string_view Second = "not";
    constexpr int LineHeight = CapitalHeight; // "not" has no descender and its t is a row lower
    const int top = (size - 2 * LineHeight) / 2;
    const QRect firstLine((size - textWidth(First)) / 2, top, textWidth(First), LineHeight);
    const QRect secondLine((size - textWidth(Second)) / 2, top + LineHeight, textWidth(Second),
                           LineHeight);
    for (const auto& [line, text] : {std::pair(firstLine, First), std::pair(secondLine, Second)})
        drawText(canvas, line.topLeft(), text, rampOver(line, LetterTop, LetterBottom));
    return canvas.image();
}

} // namespace

QImage drawMenuIcon(int size)
{
    if (size == 16)
        return drawSmallest(size);
    const auto layout = std::find_if(Layouts.begin(), Layouts.end(),
                                     [size](const IconLayout& each) { return each.size == size; });
    if (layout == Layouts.end())
        qFatal("No menu icon layout for %d pixels", size);
    const Letters& letters = layout->letters;
    Canvas canvas({size, size}, 1);
    StrokeWriter writer(canvas, letters);
    // Each line centred, its colour ramp running over its own capital height.
    const auto writeLine = [&](int baseline, std::string_view text) {
        const int width = writer.textWidth(text);
        const QRect box((size - width) / 2, baseline - letters.capHeight, width, letters.capHeight);
        writer.write(box.left(), baseline, text, rampOver(box, LetterTop, LetterBottom));
    };
    if (letters.twoLines) {
        // The second line's tallest letter is the t.
        const int height = letters.capHeight + letters.lineGap + letters.tHeight;
        const int firstBaseline = (size - height) / 2 + letters.capHeight;
        writeLine(firstBaseline, "Mer");
        writeLine(firstBaseline + letters.lineGap + letters.tHeight, "not");
    } else {
        writeLine((size - letters.capHeight) / 2 + letters.capHeight, "Mernot");
    }
    return canvas.image();
}
