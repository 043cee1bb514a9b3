/*
 * Builds the form's controls from a parent, a picture name and a rectangle. createImage,
 * createHolder and createButton all end in createPicture, which loads the picture; createPanel
 * needs none and fills itself with a colour.
 */
#include "window/picture_controls.h"

#include "window/picture_button.h"
#include "window/pictures.h"
#include "window/timage.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

#include <utility>

namespace {

// Picture's constructor must take the parent and the pixmap, then the extra arguments: none for a
// TImage, transparent and hint for a PictureButton.
template <typename Picture, typename... Extra>
Picture* createPicture(QWidget* parent, const QString& name, const QRect& geometry,
                       Extra&&... extra)
{
    auto* picture = new Picture(parent, loadPicture(name, parent->devicePixelRatioF()),
                                std::forward<Extra>(extra)...);
    picture->setGeometry(geometry);
    return picture;
}

} // namespace

QWidget* createPanel(QWidget* parent, const QRect& geometry, const QColor& colour)
{
    auto* panel = new QWidget(parent);
    panel->setGeometry(geometry);
    QPalette colours = panel->palette();
    colours.setColor(QPalette::Window, colour);
    panel->setPalette(colours);
    // A plain child widget does not paint its background by default; without this the colour would
    // not show.
    panel->setAutoFillBackground(true);
    return panel;
}

TImage* createImage(QWidget* parent, const QString& name, const QRect& geometry)
{
    return createPicture<TImage>(parent, name, geometry);
}

TImage* createHolder(QWidget* parent, const QString& name, int left, int top)
{
    return createImage(parent, name, QRect(left, top, 21, 21));
}

PictureButton* createButton(QWidget* parent, const QString& name, const QRect& geometry,
                            bool transparent, const QString& hint)
{
    return createPicture<PictureButton>(parent, name, geometry, transparent, hint);
}
