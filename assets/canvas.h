#pragma once

// What the picture program draws on: a canvas on the 1x pixel grid at any whole scale, filled
// with colour ramps (assets/ramp.h) in antialiased shapes and pixel art.

#include "assets/ramp.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <concepts>
#include <span>
#include <string_view>

// Sub-pixel samples per axis when antialiasing an edge.
inline constexpr int Samples = 4;

// What a canvas holds before anything is drawn on it.
enum class Backdrop {
    Black,      // an opaque picture, as the window's pictures are
    Transparent // a picture with an alpha channel, as the menu icon is
};

// One picture being drawn at 1x, 2x or 3x. Callers always work in 1x pixels, so each picture is
// drawn by a single function whatever the scale; gradients and edges are then computed at the finer
// resolution rather than merely enlarged.
class Canvas {
public:
    Canvas(QSize size, int scale, Backdrop backdrop = Backdrop::Black);

    [[nodiscard]] const QImage& image() const { return image_; }

    // Fills a rectangle on the 1x pixel grid; its edges need no antialiasing.
    void fill(QRect rect, const Ramp& ramp);

    // Fills the part of `bounds` for which `inside(x, y)` holds, averaging samples per pixel for
    // smooth edges. At 1x and 2x the samples sit on multiples of 1/16 pixel, so with shapes placed
    // on half pixels every inside test is exact in double arithmetic. At 3x they sit on multiples
    // of 1/48, which doubles cannot hold exactly; each test is still a fixed sequence of correctly
    // rounded IEEE operations (the build forbids fused multiply-adds), so its result is the same
    // on every machine. The samples are averaged weighted by their opacity, in integers, so an
    // edge over a transparent backdrop keeps the ink's colour and only fades; over an opaque
    // picture that is the plain average.
    void fill(QRectF bounds, std::predicate<double, double> auto inside, const Ramp& ramp)
    {
        const QRect pixels =
            QRectF(bounds.topLeft() * scale_, bounds.size() * scale_).toAlignedRect() &
            image_.rect();
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                const QRgb old = image_.pixel(x, y);
                SampleSum sum;
                for (int j = 0; j < Samples; ++j) {
                    const double sampleY = (y + (j + 0.5) / Samples) / scale_;
                    for (int i = 0; i < Samples; ++i) {
                        const double sampleX = (x + (i + 0.5) / Samples) / scale_;
                        sum.add(inside(sampleX, sampleY) ? ramp.at(sampleY) : old);
                    }
                }
                image_.setPixel(x, y, sum.average());
            }
        }
    }

private:
    // The samples of one pixel, each colour weighted by its alpha.
    struct SampleSum {
        int alpha = 0;
        int red = 0;
        int green = 0;
        int blue = 0;

        void add(QRgb colour)
        {
            const int weight = qAlpha(colour);
            alpha += weight;
            red += qRed(colour) * weight;
            green += qGreen(colour) * weight;
            blue += qBlue(colour) * weight;
        }

        [[nodiscard]] QRgb average() const
        {
            if (alpha == 0)
                return qRgba(0, 0, 0, 0);
            constexpr int Count = Samples * Samples;
            const auto colour = [this](int sum) {
                return (sum + alpha / 2) / alpha;
            };
            return qRgba(colour(red), colour(green), colour(blue), (alpha + Count / 2) / Count);
        }
    };

    QImage image_;
    int scale_;
};

inline auto circle(QPointF centre, double radius)
{
    return [=](double x, double y) {
        const double dx = x - centre.x();
        const double dy = y - centre.y();
        return dx * dx + dy * dy <= radius * radius;
    };
}

// The corners must be listed clockwise (on screen, where y grows downwards).
inline auto triangle(QPointF a, QPointF b, QPointF c)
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
             const Ramp& ink);
