#pragma once

#include <QRect>
#include <QString>

class PictureButton;
class QColor;
class QWidget;
class TImage;

// The window's controls as the form creates them, each a child of parent at geometry in
// parent's pixels, its picture loaded by name at parent's device pixel ratio.

// A plain panel filled with colour, on which pictures and buttons lie.
QWidget* createPanel(QWidget* parent, const QRect& geometry, const QColor& colour);
// A picture that only shows.
TImage* createImage(QWidget* parent, const QString& name, const QRect& geometry);
// A 21 x 21 picture at left, top that holds one look of a round button for the buttons to copy.
TImage* createHolder(QWidget* parent, const QString& name, int left, int top);
// A picture button with its hint; a transparent one leaves out the colour of its picture's
// bottom-left pixel, as a transparent TImage does.
PictureButton* createButton(QWidget* parent, const QString& name, const QRect& geometry,
                            bool transparent, const QString& hint);
