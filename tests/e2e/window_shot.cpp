/*
 * Keeps one screenshot in a fixed pixel format and answers questions about its pixels, testing
 * that the asked area lies inside the image before reading any of it.
 */
#include "tests/e2e/window_shot.h"

#include <utility>

// RGB32 makes every pixel read back as 0xffRRGGBB, so it compares equal to opaque constants such
// as Silver.
WindowShot::WindowShot(QImage image)
    : image_(std::move(image).convertToFormat(QImage::Format_RGB32))
{
}

int WindowShot::countOtherThan(const QRect& rect, const QList<QRgb>& colours) const
{
    if (!image_.rect().contains(rect))
        return -1;
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (!colours.contains(image_.pixel(x, y)))
                ++count;
        }
    }
    return count;
}

int WindowShot::countDark(const QRect& rect) const
{
    if (!image_.rect().contains(rect))
        return -1;
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            // On qGray's scale of 0 to 255, Silver gives 192 and is not counted, while black gives
            // 0 and is.
            if (qGray(image_.pixel(x, y)) < 96)
                ++count;
        }
    }
    return count;
}

bool WindowShot::showsPicture(const QImage& picture, QPoint at) const
{
    if (picture.isNull() || !image_.rect().contains(QRect(at, picture.size())))
        return false;
    const QRgb transparent = picture.pixel(0, picture.height() - 1);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb colour = picture.pixel(x, y);
            if (colour != transparent && colour != image_.pixel(at.x() + x, at.y() + y))
                return false;
        }
    }
    return true;
}
