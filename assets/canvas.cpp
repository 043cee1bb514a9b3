#include "assets/canvas.h"

namespace {

constexpr int DotsPerMeter = 3780; // 96 dpi

} // namespace

Canvas::Canvas(QSize size, int scale, Backdrop backdrop)
    : image_(size * scale,
             backdrop == Backdrop::Black ? QImage::Format_RGB888 : QImage::Format_ARGB32)
    , scale_(scale)
{
    image_.fill(backdrop == Backdrop::Black ? Qt::black : Qt::transparent);
    // QImage takes its default density from the screen, which would leak the machine into the
    // files. A 2x picture's pixels are half as large, so it claims twice the density, and so on.
    image_.setDotsPerMeterX(DotsPerMeter * scale);
    image_.setDotsPerMeterY(DotsPerMeter * scale);
}

void Canvas::fill(QRect rect, const Ramp& ramp)
{
    const QRect pixels = QRect(rect.topLeft() * scale_, rect.size() * scale_) & image_.rect();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        const QRgb colour = ramp.at((y + 0.5) / scale_);
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            image_.setPixel(x, y, colour);
    }
}

void drawArt(Canvas& canvas, QPoint topLeft, std::span<const std::string_view> rows,
             const Ramp& ink)
{
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::size_t column = 0; column < rows[row].size(); ++column) {
            if (rows[row][column] == '#')
                canvas.fill(QRect(topLeft + QPoint(int(column), int(row)), QSize(1, 1)), ink);
        }
    }
}
