#pragma once

// Writes shapes as an SVG picture, for an icon theme's scalable size.

#include "assets/shape.h"

#include <QByteArray>

#include <span>

// An SVG document of size x size pixels with the shapes painted in order, the later ones on
// top, exactly as paint() puts them on a canvas: the same figures, the same vertical ramps. The
// text depends on nothing but the shapes, so the same shapes always give the same bytes.
QByteArray svgPicture(int size, std::span<const Shape> shapes);
