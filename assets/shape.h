#pragma once

// A figure of a picture that is made both as pixels and as SVG (the menu icon), so that both
// come from one description: a box with round corners, a disc or a triangle, filled with a ramp.

#include "assets/canvas.h"

#include <QPointF>
#include <QRectF>

#include <variant>

struct RoundedBox {
    QRectF box;
    double radius = 0; // of its corners; 0 for square ones
};

struct Disc {
    QPointF centre;
    double radius;
};

// Corners clockwise on screen.
struct Triangle {
    QPointF a;
    QPointF b;
    QPointF c;
};

struct Shape {
    std::variant<RoundedBox, Disc, Triangle> figure;
    Ramp ink;
};

// Paints the shape, its coordinates in 1x pixels. A square box on whole pixels is filled
// exactly; every other edge is antialiased.
void paint(Canvas& canvas, const Shape& shape);
