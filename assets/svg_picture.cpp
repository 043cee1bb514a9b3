/*
 * Builds an SVG document as text. SvgWriter takes the shapes one at a time and gathers gradients
 * and figures in two separate strings, which svgPicture() then joins, gradients first, inside the
 * root element. Figures are appended in the order given, which is what puts later shapes on top.
 */
#include "assets/svg_picture.h"

#include <QColor>

#include <cmath>

namespace {

// At most three decimals, and none that are zero: 12, 11.5, 10.125.
QByteArray number(double value)
{
    // Rounding limits the decimals, and the 'g' format then drops trailing zeros: 10.12549 becomes
    // 10.125 and 12.0 becomes 12.
    return QByteArray::number(std::round(value * 1000) / 1000, 'g', 12);
}

QByteArray colourName(QRgb colour)
{
    return QColor(colour).name(QColor::HexRgb).toLatin1();
}

class SvgWriter {
public:
    QByteArray definitions;
    QByteArray figures;

    void write(const Shape& shape)
    {
        const QByteArray paint = inkOf(shape.ink);
        // The overload of element() is picked by the figure's type, so a new alternative in the
        // variant needs its own overload to compile.
        std::visit([&](const auto& figure) { figures += element(figure, paint); }, shape.figure);
    }

private:
    // A single colour as it is; a ramp as a vertical gradient in picture coordinates, padded
    // with its end colours beyond its ends as Ramp::at is.
    QByteArray inkOf(const Ramp& ink)
    {
        // Equal ends need no gradient, and no id is used up.
        if (ink.from == ink.to)
            return colourName(ink.from);
        // Each shape with a true ramp gets its own gradient, ramp1, ramp2 and so on, even if an
        // earlier one was equal.
        const QByteArray id = "ramp" + QByteArray::number(++ramps_);
        definitions += "    <linearGradient id=\"" + id +
                       "\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"" + number(ink.top) +
                       "\" x2=\"0\" y2=\"" + number(ink.bottom) + "\">\n" +
                       "      <stop offset=\"0\" stop-color=\"" + colourName(ink.from) + "\"/>\n" +
                       "      <stop offset=\"1\" stop-color=\"" + colourName(ink.to) + "\"/>\n" +
                       "    </linearGradient>\n";
        return "url(#" + id + ")";
    }

    static QByteArray element(const RoundedBox& figure, const QByteArray& paint)
    {
        const QRectF& box = figure.box;
        QByteArray corners;
        // SVG takes a missing ry to be the same as rx, so one attribute rounds both directions.
        if (figure.radius > 0)
            corners = " rx=\"" + number(figure.radius) + "\"";
        return "  <rect x=\"" + number(box.x()) + "\" y=\"" + number(box.y()) + "\" width=\"" +
               number(box.width()) + "\" height=\"" + number(box.height()) + "\"" + corners +
               " fill=\"" + paint + "\"/>\n";
    }

    static QByteArray element(const Disc& figure, const QByteArray& paint)
    {
        return "  <circle cx=\"" + number(figure.centre.x()) + "\" cy=\"" +
               number(figure.centre.y()) + "\" r=\"" + number(figure.radius) + "\" fill=\"" +
               paint + "\"/>\n";
    }

    static QByteArray element(const Triangle& figure, const QByteArray& paint)
    {
        QByteArray points;
        // A blank goes before each corner but the first, as in "0,0 4,2 0,4".
        for (const QPointF& corner : {figure.a, figure.b, figure.c})
            points += (points.isEmpty() ? "" : " ") + number(corner.x()) + "," + number(corner.y());
        return "  <polygon points=\"" + points + "\" fill=\"" + paint + "\"/>\n";
    }

    // Counts within one writer. Each document starts a new writer, so its ids do not depend on
    // documents made earlier.
    int ramps_ = 0;
};

} // namespace

QByteArray svgPicture(int size, std::span<const Shape> shapes)
{
    SvgWriter writer;
    for (const Shape& shape : shapes)
        writer.write(shape);
    const QByteArray side = QByteArray::number(size);
    QByteArray document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                          side + "\" height=\"" + side + "\" viewBox=\"0 0 " + side + " " + side +
                          "\">\n";
    // With single colours only there are no gradients, and the defs element is left out.
    if (!writer.definitions.isEmpty())
        document += "  <defs>\n" + writer.definitions + "  </defs>\n";
    return document + writer.figures + "</svg>\n";
}
