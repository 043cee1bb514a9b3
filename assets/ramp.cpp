/*
 * Blends colour channels and places a ramp's ends: 0.5 and 9.5 for an area from 0 to 10.
 */
#include "assets/ramp.h"

#include <cmath>

int mix(int a, int b, double t)
{
    return a + static_cast<int>(std::lround((b - a) * t));
}

Ramp rampOver(QRectF area, QRgb from, QRgb to)
{
    return {from, to, area.top() + 0.5, area.bottom() - 0.5};
}
