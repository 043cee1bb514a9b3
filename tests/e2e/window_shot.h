#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

// A screenshot of the note window, in the window's own pixels, with the places and checks
// the tests judge the window by.
class WindowShot {
public:
    // The part of the sheet the window shows, between the title strip and the bottom bar.
    static constexpr QRect Viewport{5, 12, 97, 64};
    // Where the marquee strip lies while it is shown.
    static constexpr QRect MarqueeStrip{0, 57, 120, 19};
    static constexpr QRgb Silver = 0xffc0c0c0; // the sheet's background

    WindowShot() = default;
    explicit WindowShot(QImage image);

    bool isNull() const { return image_.isNull(); }
    const QImage& image() const { return image_; }
    QImage region(const QRect& rect) const { return image_.copy(rect); }
    QImage viewport() const { return region(Viewport); }

    // How many pixels of the rectangle have none of the given colours; -1 when the shot
    // does not hold the rectangle (a failed grab), which no check takes for "none".
    int countOtherThan(const QRect& rect, const QList<QRgb>& colours) const;
    // How many pixels of the rectangle are dark enough to be the sheet's black text; -1 as
    // above.
    int countDark(const QRect& rect) const;
    // Whether the picture is drawn with its top-left corner at the point: all its pixels
    // but those of its bottom-left pixel's colour, which a transparent button leaves out.
    bool showsPicture(const QImage& picture, QPoint at) const;

private:
    QImage image_;
};
