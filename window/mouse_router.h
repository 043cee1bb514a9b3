#pragma once

#include <QObject>
#include <QPointer>

class PictureButton;

// Delivers mouse presses and releases to the picture buttons the way the buttons expect:
//
// - A left press captures the mouse: its release acts on the pressed button wherever the
//   pointer is, and if the capture is lost (the window is deactivated, as when another
//   program grabs the keyboard, or the pointer leaves the window, as when another program
//   takes the pointer) the button acts at once, since its real release will not come.
// - A right or middle press captures nothing: its release acts on whichever picture button
//   is under the pointer, or on none.
// - The second press of a double-click is a press like the first.
//
// Installed once on the application. It looks only at the events the toolkit delivers to
// widgets, after its own hit-testing and grab bookkeeping are done.
class MouseRouter : public QObject {
    Q_OBJECT

public:
    explicit MouseRouter(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void releaseLeftCapture();

    QPointer<PictureButton> leftCapture_;
};
