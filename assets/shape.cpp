/*
 * Paints a shape by letting its variant choose a Painter overload, which gives the canvas an area
 * to fill, the ink and, except for plain pixel-aligned boxes, a test telling which points lie
 * inside the figure.
 */
#include "assets/shape.h"

#include <algorithm>
#include <cmath>

namespace {

bool onWholePixels(const QRectF& box)
{
    return box == QRectF(box.toRect());
}

auto roundedBox(QRectF box, double radius)
{
    // Captures by copy, so the test does not refer to this function's parameters after it returns.
    return [=](double x, double y) {
        if (x < box.left() || x > box.right() || y < box.top() || y > box.bottom())
            return false;
        // How far the point lies beyond the square part of the box, towards its nearest corner.
        const double dx = std::max({box.left() + radius - x, 0.0, x - (box.right() - radius)});
        const double dy = std::max({box.top() + radius - y, 0.0, y - (box.bottom() - radius)});
        // With a box from 0 to 10 and radius 2, the point (1, 1) gives 1 + 1 <= 4 and is inside,
        // while (0, 0) gives 4 + 4 and is cut off. With radius 0 both distances are 0 throughout
        // the box.
        return dx * dx + dy * dy <= radius * radius;
    };
}

struct Painter {
    Canvas& canvas;
    const Ramp& ink;

    void operator()(const RoundedBox& figure) const
    {
        if (figure.radius == 0 && onWholePixels(figure.box))
            canvas.fill(figure.box.toRect(), ink);
        else
            canvas.fill(figure.box, roundedBox(figure.box, figure.radius), ink);
    }

    void operator()(const Disc& figure) const
    {
        const QPointF reach(figure.radius, figure.radius);
        canvas.fill(QRectF(figure.centre - reach, figure.centre + reach),
                    circle(figure.centre, figure.radius), ink);
    }

    void operator()(const Triangle& figure) const
    {
        // The smallest upright box around the corners, whichever of them lies outermost.
        const QRectF bounds(QPointF(std::min({figure.a.x(), figure.b.x(), figure.c.x()}),
                                    std::min({figure.a.y(), figure.b.y(), figure.c.y()})),
                            QPointF(std::max({figure.a.x(), figure.b.x(), figure.c.x()}),
                                    std::max({figure.a.y(), figure.b.y(), figure.c.y()})));
        canvas.fill(bounds, triangle(figure.a, figure.b, figure.c), ink);
    }
};

} // namespace

void paint(Canvas& canvas, const Shape& shape)
{
    std::visit(Painter{canvas, shape.ink}, shape.figure);
}
