#pragma once

#include <QPixmap>
#include <QWidget>

// A picture control: draws its picture at natural size from its top-left corner, without
// stretching. A transparent picture leaves out the colour of its bottom-left pixel, so
// the parent shows through there; the whole rectangle still takes the mouse.
class TImage : public QWidget {
    Q_OBJECT

public:
    TImage(QWidget* parent, const QPixmap& picture, bool transparent = false);

    const QPixmap& picture() const { return picture_; }
    void setPicture(const QPixmap& picture);
    // Shows a copy of source's picture; source keeps its own.
    void copyPictureFrom(const TImage& source) { setPicture(source.picture()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
    QPixmap shown_; // the picture with its key colour left out, when transparent
    bool transparent_;
};
