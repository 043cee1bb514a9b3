// Draws every picture of Mernot's window and writes each one twice into a folder: at its natural
// size, and as <picture>@2x at twice that size for high-density screens.
//
// The committed pictures must come out byte-identical wherever this program runs, because a test
// redraws them and compares. So pixels are computed here in plain arithmetic that rounds the same
// way everywhere, instead of with QPainter's antialiasing and gradients (whose rounding may differ
// between CPUs and Qt versions), and letters come from a built-in pixel font instead of whatever
// fonts a machine has.

#include <QDir>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QtDebug>

#include <algorithm>
#include <array>
#include <cmath>
#include <concepts>
#include <span>
#include <string_view>

namespace {

constexpr QRgb black = qRgb(0, 0, 0);
constexpr QRgb lightGrey = qRgb(200, 202, 204);
// The window keys this grey out around the round buttons, so it must stay exactly the same.
constexpr QRgb buttonKey = qRgb(84, 86, 86);
constexpr QRgb nameBackground = qRgb(76, 77, 78);

// Sub-pixel samples per axis when antialiasing an edge.
constexpr int samples = 4;
constexpr int dotsPerMeter = 3780; // 96 dpi

int mix(int a, int b, double t)
{
    return a + static_cast<int>(std::lround((b - a) * t));
}

// A vertical colour ramp: exactly `from` at the line y = top and exactly `to` at y = bottom (in 1x
// pixels), held constant beyond them. A single colour is a ramp whose ends are equal.
struct Ramp {
    QRgb from;
    QRgb to = from;
    double top = 0;
    double bottom = 0;

    [[nodiscard]] QRgb at(double y) const
    {
        const double t = bottom > top ? std::clamp((y - top) / (bottom - top), 0.0, 1.0) : 0.0;
        return qRgb(mix(qRed(from), qRed(to), t), mix(qGreen(from), qGreen(to), t),
                    mix(qBlue(from), qBlue(to), t));
    }
};

// A ramp whose end colours lie on the centres of the first and last pixel rows of `area`.
Ramp rampOver(QRectF area, QRgb from, QRgb to)
{
    return {from, to, area.top() + 0.5, area.bottom() - 0.5};
}

// One picture being drawn at 1x or 2x. Callers always work in 1x pixels, so each picture is drawn
// by a single function whatever the scale; gradients and edges are then computed at the finer
// resolution rather than merely enlarged.
class Canvas {
public:
    Canvas(QSize size, int scale)
        : m_image(size * scale, QImage::Format_RGB888)
        , m_scale(scale)
    {
        m_image.fill(Qt::black);
        // QImage takes its default density from the screen, which would leak the machine into the
        // files. A 2x picture's pixels are half as large, so it claims twice the density.
        m_image.setDotsPerMeterX(dotsPerMeter * scale);
        m_image.setDotsPerMeterY(dotsPerMeter * scale);
    }

    [[nodiscard]] const QImage& image() const { return m_image; }

    // Fills a rectangle on the 1x pixel grid; its edges need no antialiasing.
    void fill(QRect rect, const Ramp& ramp)
    {
        const QRect pixels =
            QRect(rect.topLeft() * m_scale, rect.size() * m_scale) & m_image.rect();
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            const QRgb colour = ramp.at((y + 0.5) / m_scale);
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                m_image.setPixel(x, y, colour);
        }
    }

    // Fills the part of `bounds` for which `inside(x, y)` holds, averaging samples per pixel for
    // smooth edges. Samples sit on multiples of 1/16 pixel, so with shapes placed on half pixels
    // every inside test is exact in double arithmetic and can't vary with compiler or CPU.
    void fill(QRectF bounds, std::predicate<double, double> auto inside, const Ramp& ramp)
    {
        const QRect pixels =
            QRectF(bounds.topLeft() * m_scale, bounds.size() * m_scale).toAlignedRect() &
            m_image.rect();
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                const QRgb old = m_image.pixel(x, y);
                int red = 0;
                int green = 0;
                int blue = 0;
                for (int j = 0; j < samples; ++j) {
                    const double sampleY = (y + (j + 0.5) / samples) / m_scale;
                    for (int i = 0; i < samples; ++i) {
                        const double sampleX = (x + (i + 0.5) / samples) / m_scale;
                        const QRgb colour = inside(sampleX, sampleY) ? ramp.at(sampleY) : old;
                        red += qRed(colour);
                        green += qGreen(colour);
                        blue += qBlue(colour);
                    }
                }
                m_image.setPixel(x, y, qRgb(average(red), average(green), average(blue)));
            }
        }
    }

private:
    static int average(int sum)
    {
        constexpr int count = samples * samples;
        return (sum + count / 2) / count;
    }

    QImage m_image;
    int m_scale;
};

auto circle(QPointF centre, double radius)
{
    return [=](double x, double y) {
        const double dx = x - centre.x();
        const double dy = y - centre.y();
        return dx * dx + dy * dy <= radius * radius;
    };
}

// The corners must be listed clockwise (on screen, where y grows downwards).
auto triangle(QPointF a, QPointF b, QPointF c)
{
    const auto rightOf = [](QPointF from, QPointF to, double x, double y) {
        return (to.x() - from.x()) * (y - from.y()) - (to.y() - from.y()) * (x - from.x()) >= 0;
    };
    return [=](double x, double y) {
        return rightOf(a, b, x, y) && rightOf(b, c, x, y) && rightOf(c, a, x, y);
    };
}

// Pixel art: each '#' paints one 1x pixel with `ink`, anything else is left alone.
void drawArt(Canvas& canvas, QPoint topLeft, std::span<const std::string_view> rows,
             const Ramp& ink)
{
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        for (int column = 0; column < static_cast<int>(rows[row].size()); ++column) {
            if (rows[row][column] == '#')
                canvas.fill(QRect(topLeft + QPoint(column, row), QSize(1, 1)), ink);
        }
    }
}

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
constexpr int fontHeight = static_cast<int>(fontSheet.size());
constexpr int capitalHeight = 7;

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

QImage drawStrip(int scale, QSize size, QRgb top, QRgb bottom)
{
    Canvas canvas(size, scale);
    const QRect area({0, 0}, size);
    canvas.fill(area, rampOver(area, top, bottom));
    return canvas.image();
}

QImage drawBackground(int scale)
{
    return drawStrip(scale, {121, 104}, qRgb(140, 142, 145), qRgb(82, 83, 83));
}

QImage drawTitle(int scale)
{
    return drawStrip(scale, {121, 12}, qRgb(143, 146, 147), qRgb(136, 140, 141));
}

QImage drawBottomBar(int scale)
{
    return drawStrip(scale, {121, 28}, qRgb(97, 98, 99), qRgb(67, 68, 69));
}

// A lit sign glows pale green; an unlit one is plain black.
Ramp signInk(QRectF bounds, bool lit)
{
    return lit ? rampOver(bounds, qRgb(226, 255, 214), qRgb(150, 232, 138)) : Ramp{black};
}

void drawPlaySign(Canvas& canvas, bool lit)
{
    // Pushed right of the button's centre so that the triangle's mass, not its box, is centred.
    const QRectF bounds(7, 5, 8.5, 10);
    canvas.fill(
        bounds,
        triangle(bounds.topLeft(), {bounds.right(), bounds.center().y()}, bounds.bottomLeft()),
        signInk(bounds, lit));
}

void drawStopSign(Canvas& canvas, bool lit)
{
    const QRect bounds(6, 6, 8, 8);
    canvas.fill(bounds, signInk(bounds, lit));
}

void drawMinusSign(Canvas& canvas, bool lit)
{
    // Three rows read better than two; half a pixel above centre is not noticeable.
    const QRect bounds(5, 8, 10, 3);
    canvas.fill(bounds, signInk(bounds, lit));
}

using Sign = void (*)(Canvas& canvas, bool lit);

// A round cyan button, lighter towards the bottom, with a dark rim. Everything around the circle
// is the key grey; the rim is far darker than that grey, so even a barely touched edge pixel
// differs from it and the window keys out only the background.
QImage drawButton(int scale, Sign sign, bool lit)
{
    Canvas canvas({20, 21}, scale);
    canvas.fill(QRect(0, 0, 20, 21), Ramp{buttonKey});
    const QPointF centre(10, 10);
    const QRectF face(0, 0, 20, 20);
    canvas.fill(face, circle(centre, 10), Ramp{qRgb(14, 70, 84)});
    canvas.fill(face, circle(centre, 9), rampOver(face, qRgb(22, 150, 172), qRgb(128, 226, 236)));
    sign(canvas, lit);
    return canvas.image();
}

QImage drawPlayUnlit(int scale)
{
    return drawButton(scale, drawPlaySign, false);
}

QImage drawPlayLit(int scale)
{
    return drawButton(scale, drawPlaySign, true);
}

QImage drawStopUnlit(int scale)
{
    return drawButton(scale, drawStopSign, false);
}

QImage drawStopLit(int scale)
{
    return drawButton(scale, drawStopSign, true);
}

QImage drawMinusUnlit(int scale)
{
    return drawButton(scale, drawMinusSign, false);
}

QImage drawMinusLit(int scale)
{
    return drawButton(scale, drawMinusSign, true);
}

QImage drawName(int scale)
{
    constexpr std::string_view name = "Mernot";
    const QSize size(45, 14);
    Canvas canvas(size, scale);
    canvas.fill(QRect({0, 0}, size), Ramp{nameBackground});
    const QPoint topLeft((size.width() - textWidth(name)) / 2, (size.height() - capitalHeight) / 2);
    drawText(canvas, topLeft, name, Ramp{lightGrey});
    return canvas.image();
}

// A box holding an arrow that runs right, turns down and comes back left: back to the start.
QImage drawReset(int scale)
{
    // clang-format off
    constexpr std::array<std::string_view, 12> art = {
        ".###########.",
        "#...........#",
        "#...........#",
        "#..#######..#",
        "#........#..#",
        "#....#...#..#",
        "#...##...#..#",
        "#..#######..#",
        "#...##......#",
        "#....#......#",
        "#...........#",
        ".###########.",
    };
    // clang-format on
    Canvas canvas({13, 12}, scale);
    drawArt(canvas, {0, 0}, art, Ramp{lightGrey});
    return canvas.image();
}

// A filled box with an arrow cut out of it, pointing up.
QImage drawUp(int scale)
{
    // clang-format off
    constexpr std::array<std::string_view, 12> art = {
        ".###########.",
        "#############",
        "######.######",
        "#####...#####",
        "####.....####",
        "###.......###",
        "#####...#####",
        "#####...#####",
        "#####...#####",
        "#####...#####",
        "#############",
        ".###########.",
    };
    // clang-format on
    Canvas canvas({13, 12}, scale);
    drawArt(canvas, {0, 0}, art, Ramp{lightGrey});
    return canvas.image();
}

QImage drawCredit(int scale)
{
    const QSize size(493, 19);
    Canvas canvas(size, scale);
    drawText(canvas, {4, (size.height() - fontHeight) / 2},
             "Mernot - a tiny note pad by the Mernot authors", Ramp{lightGrey});
    return canvas.image();
}

// Only the colours actually used go into the palette, listed as first met, so that the indexed
// picture is exactly the drawn one.
QImage toIndexed(const QImage& image)
{
    QList<QRgb> palette;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (const QRgb colour = image.pixel(x, y); !palette.contains(colour))
                palette.append(colour);
        }
    }
    return image.convertToFormat(QImage::Format_Indexed8, palette);
}

QImage drawIcon(int scale)
{
    constexpr std::string_view name = "Mernot";
    const QSize size(32, 32);
    Canvas canvas(size, scale);
    const QRect letters((size.width() - textWidth(name)) / 2, (size.height() - capitalHeight) / 2,
                        textWidth(name), capitalHeight);
    drawText(canvas, letters.topLeft(), name,
             rampOver(letters, qRgb(110, 176, 255), qRgb(28, 82, 214)));
    return toIndexed(canvas.image());
}

struct Picture {
    const char* name;
    const char* format;
    QImage (*draw)(int scale);
};

QString fileName(const Picture& picture, int scale)
{
    const QString suffix = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
    return QString::fromLatin1(picture.name) + suffix + u'.' +
           QString::fromLatin1(picture.format).toLower();
}

// clang-format off
constexpr std::array pictures = {
    Picture{"background",  "BMP", drawBackground},
    Picture{"title",       "BMP", drawTitle},
    Picture{"bottombar",   "BMP", drawBottomBar},
    Picture{"play_unlit",  "BMP", drawPlayUnlit},
    Picture{"play_lit",    "BMP", drawPlayLit},
    Picture{"stop_unlit",  "BMP", drawStopUnlit},
    Picture{"stop_lit",    "BMP", drawStopLit},
    Picture{"minus_unlit", "BMP", drawMinusUnlit},
    Picture{"minus_lit",   "BMP", drawMinusLit},
    Picture{"name",        "BMP", drawName},
    Picture{"reset",       "BMP", drawReset},
    Picture{"up",          "BMP", drawUp},
    Picture{"credit",      "BMP", drawCredit},
    Picture{"icon",        "PNG", drawIcon},
};
// clang-format on

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 2) {
        qCritical("Usage: %s [output folder]", argv[0]);
        return 2;
    }
    const QDir folder(argc == 2 ? QString::fromLocal8Bit(argv[1])
                                : QStringLiteral(MERNOT_PICTURES_DIR));
    if (!folder.mkpath(QStringLiteral("."))) {
        qCritical("Cannot create the folder %s", qPrintable(folder.path()));
        return 1;
    }
    for (const Picture& picture : pictures) {
        for (const int scale : {1, 2}) {
            const QString path = folder.filePath(fileName(picture, scale));
            if (!picture.draw(scale).save(path, picture.format)) {
                qCritical("Cannot write %s", qPrintable(path));
                return 1;
            }
        }
    }
    return 0;
}
