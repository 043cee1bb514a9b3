#include "window/pictures.h"

#include <QImageReader>
#include <QPixmapCache>

#include <cmath>

namespace {

// The picture program draws at 1x, 2x and 3x.
int largestScaleDividing(int factor)
{
    return factor % 3 == 0 ? 3 : factor % 2 == 0 ? 2 : 1;
}

int largestScaleNotAbove(qreal devicePixelRatio)
{
    return devicePixelRatio >= 3 ? 3 : devicePixelRatio >= 2 ? 2 : 1;
}

// Reads a picture in a format the toolkit reads itself. Told only the format, the reader still
// loads every image plugin there is to ask whether it reads the file first, some milliseconds
// of the start. As QPixmap's own loading does, a picture read once is shared, so that a button
// and its holder show the very same picture.
QPixmap readPicture(const QString& path, const char* format)
{
    QPixmap picture;
    if (QPixmapCache::find(path, &picture))
        return picture;
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    picture = QPixmap::fromImage(reader.read());
    QPixmapCache::insert(path, picture);
    return picture;
}

} // namespace

QPixmap loadPicture(const QString& name, qreal devicePixelRatio)
{
    const qreal factor = std::round(devicePixelRatio);
    const bool whole = factor >= 1 && std::abs(devicePixelRatio - factor) < 1e-6;
    const int scale = whole ? largestScaleDividing(static_cast<int>(factor))
                            : largestScaleNotAbove(devicePixelRatio);
    const QString suffix = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
    QPixmap picture = readPicture(":/pictures/" + name + suffix + ".bmp", "BMP");
    if (whole && factor > scale) {
        // Without smoothing: each drawn pixel becomes a block of whole device pixels.
        const int enlargement = static_cast<int>(factor) / scale;
        picture = picture.scaled(picture.size() * enlargement, Qt::IgnoreAspectRatio,
                                 Qt::FastTransformation);
        picture.setDevicePixelRatio(factor);
    } else {
        picture.setDevicePixelRatio(scale);
    }
    return picture;
}

QPixmap loadWindowIcon()
{
    return readPicture(QStringLiteral(":/pictures/icon.png"), "PNG");
}
