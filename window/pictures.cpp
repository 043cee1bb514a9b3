#include "window/pictures.h"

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

} // namespace

QPixmap loadPicture(const QString& name, qreal devicePixelRatio)
{
    const qreal factor = std::round(devicePixelRatio);
    const bool whole = factor >= 1 && std::abs(devicePixelRatio - factor) < 1e-6;
    const int scale = whole ? largestScaleDividing(static_cast<int>(factor))
                            : largestScaleNotAbove(devicePixelRatio);
    const QString suffix = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
    QPixmap picture(":/pictures/" + name + suffix + ".bmp");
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
