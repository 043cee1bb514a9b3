#pragma once

// The colours the picture program fills with: vertical ramps, a single colour being the
// simplest.

#include <QRectF>
#include <QRgb>

#include <algorithm>

// a + (b - a) * t, rounded the same way everywhere.
int mix(int a, int b, double t);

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
Ramp rampOver(QRectF area, QRgb from, QRgb to);
