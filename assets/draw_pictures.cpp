// Draws every picture of Mernot's window into a folder, each one three times: at its natural size,
// and as <picture>@2x and <picture>@3x at twice and three times that size for high-density
// screens. Then the window icon, and the menu icon at each size of the desktops' icon theme and as
// the theme's scalable SVG.
//
// The committed pictures must come out byte-identical wherever this program runs, because a test
// redraws them and compares. So pixels are computed here in plain arithmetic that rounds the same
// way everywhere, instead of with QPainter's antialiasing and gradients (whose rounding may differ
// between CPUs and Qt versions), and letters come from a built-in pixel font instead of whatever
// fonts a machine has.

#include "assets/canvas.h"
#include "assets/menu_icon.h"
#include "assets/pixel_font.h"

#include <QDir>
#include <QList>
#include <QSaveFile>
#include <QString>
#include <QtDebug>

#include <array>

namespace {

constexpr QRgb Black = qRgb(0, 0, 0);
constexpr QRgb LightGrey = qRgb(200, 202, 204);
// The window keys this grey out around the round buttons, so it must stay exactly the same.
constexpr QRgb ButtonKey = qRgb(84, 86, 86);
constexpr QRgb NameBackground = qRgb(76, 77, 78);
// The window icon's letters' blue, from their top to their baseline.
constexpr QRgb LetterTop = qRgb(110, 176, 255);
constexpr QRgb LetterBottom = qRgb(28, 82, 214);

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
    return lit ? rampOver(bounds, qRgb(226, 255, 214), qRgb(150, 232, 138)) : Ramp{Black};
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
    canvas.fill(QRect(0, 0, 20, 21), Ramp{ButtonKey});
    const QPointF centre(10, 10);
    const QRectF face(0, 0, 20, 20);
    canvas.fill(face, circle(centre, 10), Ramp{qRgb(14, 70, 84)});
    canvas.fill(face, circle(centre, 9), rampOver(face, qRgb(22, 150, 172), qRgb(128, 226, 236)));
    sign(canvas, lit);
    return canvas.image();
}

QImage drawName(int scale)
{
    constexpr std::string_view Name = "Mernot";
    const QSize size(45, 14);
    Canvas canvas(size, scale);
    canvas.fill(QRect({0, 0}, size), Ramp{NameBackground});
    const QPoint topLeft((size.width() - textWidth(Name)) / 2, (size.height() - CapitalHeight) / 2);
    drawText(canvas, topLeft, Name, Ramp{LightGrey});
    return canvas.image();
}

// A box holding an arrow that runs right, turns down and comes back left: back to the start.
QImage drawReset(int scale)
{
    // clang-format off
    constexpr std::array<std::string_view, 12> Art = {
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
    drawArt(canvas, {0, 0}, Art, Ramp{LightGrey});
    return canvas.image();
}

// A filled box with an arrow cut out of it, pointing up.
QImage drawUp(int scale)
{
    // clang-format off
    constexpr std::array<std::string_view, 12> Art = {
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
    drawArt(canvas, {0, 0}, Art, Ramp{LightGrey});
    return canvas.image();
}

QImage drawCredit(int scale)
{
    const QSize size(493, 19);
    Canvas canvas(size, scale);
    drawText(canvas, {4, (size.height() - FontHeight) / 2},
             "Mernot - a tiny note pad by the Mernot authors", Ramp{LightGrey});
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

// The window icon: 32 x 32 pixels in at most 256 colours.
QImage drawIcon()
{
    constexpr std::string_view Name = "Mernot";
    const QSize size(32, 32);
    Canvas canvas(size, 1);
    const QRect letters((size.width() - textWidth(Name)) / 2, (size.height() - CapitalHeight) / 2,
                        textWidth(Name), CapitalHeight);
    drawText(canvas, letters.topLeft(), Name, rampOver(letters, LetterTop, LetterBottom));
    return toIndexed(canvas.image());
}

struct Picture {
    const char* name;
    QImage (*draw)(int scale);
};

// The scales the window picks its drawings from (window/pictures.cpp).
constexpr std::array Scales = {1, 2, 3};

QString fileName(const Picture& picture, int scale)
{
    const QString suffix = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
    return QString::fromLatin1(picture.name) + suffix + QStringLiteral(".bmp");
}

// clang-format off
constexpr std::array Pictures = {
    Picture{"background",  drawBackground},
    Picture{"title",       drawTitle},
    Picture{"bottombar",   drawBottomBar},
    Picture{"play_unlit",  [](int scale) { return drawButton(scale, drawPlaySign, false); }},
    Picture{"play_lit",    [](int scale) { return drawButton(scale, drawPlaySign, true); }},
    Picture{"stop_unlit",  [](int scale) { return drawButton(scale, drawStopSign, false); }},
    Picture{"stop_lit",    [](int scale) { return drawButton(scale, drawStopSign, true); }},
    Picture{"minus_unlit", [](int scale) { return drawButton(scale, drawMinusSign, false); }},
    Picture{"minus_lit",   [](int scale) { return drawButton(scale, drawMinusSign, true); }},
    Picture{"name",        drawName},
    Picture{"reset",       drawReset},
    Picture{"up",          drawUp},
    Picture{"credit",      drawCredit},
};
// clang-format on

bool save(const QImage& image, const QDir& folder, const QString& file, const char* format)
{
    const QString path = folder.filePath(file);
    if (image.save(path, format))
        return true;
    qCritical("Cannot write %s", qPrintable(path));
    return false;
}

bool writeFile(const QByteArray& bytes, const QDir& folder, const QString& name)
{
    QSaveFile file(folder.filePath(name));
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    qCritical("Cannot write %s", qPrintable(file.fileName()));
    return false;
}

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
    for (const Picture& picture : Pictures) {
        for (const int scale : Scales) {
            if (!save(picture.draw(scale), folder, fileName(picture, scale), "BMP"))
                return 1;
        }
    }
    if (!save(drawIcon(), folder, QStringLiteral("icon.png"), "PNG"))
        return 1;
    for (const int size : MenuIconSizes) {
        if (!save(drawMenuIcon(size), folder, QStringLiteral("menu_icon_%1.png").arg(size), "PNG"))
            return 1;
    }
    return writeFile(menuIconSvg(), folder, QStringLiteral("menu_icon.svg")) ? 0 : 1;
}
