#include "assets/menu_icon.h"

#include "assets/svg_picture.h"

#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace {

// The window's colours: its round buttons' rim and face, and a paper that fades towards the
// sheet's silver.
constexpr QRgb ButtonRim = qRgb(14, 70, 84);
constexpr QRgb ButtonFaceTop = qRgb(22, 150, 172);
constexpr QRgb ButtonFaceBottom = qRgb(128, 226, 236);
constexpr QRgb Sign = qRgb(0, 0, 0);
constexpr QRgb SheetEdge = qRgb(58, 60, 62);
constexpr QRgb PaperTop = qRgb(252, 252, 250);
constexpr QRgb PaperBottom = qRgb(204, 206, 208);
constexpr QRgb Ruling = qRgb(88, 108, 132);

// The ruled lines' lengths, as parts of the longest: lines of text of a note.
constexpr std::array LineLengths = {1.0, 0.75, 1.0, 0.9, 0.6, 1.0, 0.8, 0.95};

// Everything in whole pixels of one size, chosen by eye so that each size is drawn for itself.
struct Layout {
    int size;
    QRect sheet;
    int edge;   // the sheet's dark edge
    int corner; // the radius of the sheet's corners
    int lineTop;
    int lineThickness;
    int linePitch;
    int lineCount;
    int lineInset; // from the sheet's edge to the lines' ends
    QPointF buttonCentre;
    double buttonRadius;
    double rim;
    double signReach; // the sign's half height, as a part of the button's radius
};

Layout layoutFor(int size)
{
    const double unit = size / 16.0;
    const auto pixels = [unit](double units) {
        return static_cast<int>(std::lround(units * unit));
    };
    Layout layout{};
    layout.size = size;
    layout.sheet = QRect(QPoint(pixels(1), pixels(0.5)), QPoint(pixels(13) - 1, pixels(15.5) - 1));
    layout.edge = std::max(1, static_cast<int>(std::lround(size / 32.0)));
    layout.corner = std::max(layout.edge, pixels(1));
    layout.lineThickness = std::max(1, pixels(0.8));
    layout.linePitch = pixels(2);
    layout.lineInset = layout.edge + std::max(1, pixels(1));
    layout.lineTop = layout.sheet.top() + layout.edge + layout.linePitch - layout.lineThickness;
    layout.lineCount = (layout.sheet.bottom() - layout.edge - layout.lineTop) / layout.linePitch;
    // Small icons get a larger button, or its sign would be a blur. A whole number of pixels
    // across puts the button's centre, and so the sign's ends, on the pixel grid.
    const double diameter = std::round((size <= 24 ? 10 : 9) * unit);
    layout.buttonRadius = diameter / 2;
    layout.buttonCentre = QPointF(size - layout.buttonRadius, size - layout.buttonRadius);
    layout.signReach = size <= 32 ? 0.6 : 0.5;
    layout.rim = std::max(1.0, std::round(size / 24.0));
    return layout;
}

void addSheet(std::vector<Shape>& shapes, const Layout& layout)
{
    const QRectF outer(layout.sheet);
    const QRectF paper = outer.adjusted(layout.edge, layout.edge, -layout.edge, -layout.edge);
    shapes.push_back({RoundedBox{outer, double(layout.corner)}, Ramp{SheetEdge}});
    shapes.push_back({RoundedBox{paper, double(std::max(0, layout.corner - layout.edge))},
                      rampOver(paper, PaperTop, PaperBottom)});
    const int left = layout.sheet.left() + layout.lineInset;
    const int longest = layout.sheet.right() + 1 - layout.lineInset - left;
    for (int line = 0; line < layout.lineCount; ++line) {
        const double part = LineLengths[std::size_t(line) % LineLengths.size()];
        const int length = std::max(1, static_cast<int>(std::lround(longest * part)));
        const QRectF rule(left, layout.lineTop + line * layout.linePitch, length,
                          layout.lineThickness);
        shapes.push_back({RoundedBox{rule, 0}, Ramp{Ruling}});
    }
}

// The window's play button: a dark rim, a cyan face lighter at the bottom, a black triangle
// pushed right of the centre so that its mass, not its box, sits in the middle.
void addButton(std::vector<Shape>& shapes, const Layout& layout)
{
    const QPointF centre = layout.buttonCentre;
    const double radius = layout.buttonRadius;
    const QRectF face(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    shapes.push_back({Disc{centre, radius}, Ramp{ButtonRim}});
    shapes.push_back(
        {Disc{centre, radius - layout.rim}, rampOver(face, ButtonFaceTop, ButtonFaceBottom)});
    // Its flat side and its ends on whole pixels; as wide as the window's sign for its height.
    const double top = std::round(centre.y() - layout.signReach * radius);
    const double height = 2 * (centre.y() - top);
    const double width = 0.85 * height;
    const double left = std::round(centre.x() - width / 3);
    shapes.push_back(
        {Triangle{{left, top}, {left + width, centre.y()}, {left, top + height}}, Ramp{Sign}});
}

} // namespace

std::vector<Shape> menuIconShapes(int size)
{
    if (std::find(MenuIconSizes.begin(), MenuIconSizes.end(), size) == MenuIconSizes.end())
        qFatal("No menu icon layout for %d pixels", size);
    const Layout layout = layoutFor(size);
    std::vector<Shape> shapes;
    addSheet(shapes, layout);
    addButton(shapes, layout);
    return shapes;
}

QImage drawMenuIcon(int size)
{
    Canvas canvas({size, size}, 1, Backdrop::Transparent);
    for (const Shape& shape : menuIconShapes(size))
        paint(canvas, shape);
    return canvas.image();
}

QByteArray menuIconSvg()
{
    return svgPicture(ScalableMenuIconSize, menuIconShapes(ScalableMenuIconSize));
}
