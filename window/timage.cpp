#include "window/timage.h"

#include <QHash>
#include <QPainter>

namespace {

// The picture with every pixel of its bottom-left pixel's colour made fully transparent.
QPixmap keyedOut(const QPixmap& picture)
{
    // Looks switch between a few fixed pictures: make each keyed copy once.
    static QHash<qint64, QPixmap> cache;
    if (const auto found = cache.constFind(picture.cacheKey()); found != cache.constEnd())
        return *found;
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == key)
                line[x] = 0;
        }
    }
    const QPixmap keyed = QPixmap::fromImage(image);
    cache.insert(picture.cacheKey(), keyed);
    return keyed;
}

} // namespace

TImage::TImage(QWidget* parent, const QPixmap& picture, bool transparent)
    : QWidget(parent)
    , transparent_(transparent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, !transparent);
    setPicture(picture);
}

void TImage::setPicture(const QPixmap& picture)
{
    if (picture.cacheKey() == picture_.cacheKey())
        return; // the same picture again: nothing to redraw
    picture_ = picture;
    shown_ = transparent_ ? keyedOut(picture) : picture;
    update();
}

void TImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, shown_);
}
