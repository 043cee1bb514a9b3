#pragma once

#include <QObject>
#include <QPointer>

class PictureButton;
class QMouseEvent;

// Delivers mouse presses and releases to the picture buttons the way the buttons expect:
//
// - A left press captures the mouse: its release acts on the pressed button wherever the
//   pointer is, and if the capture is lost (the window is deactivated, as when another
//   program grabs the keyboard, or the pointer leaves the window, as when another program
//   takes the pointer) the button acts at once, since its real release will not come.
// - A right or middle press captures nothing: its release acts on whichever picture button
//   is under the pointer, or on none, wherever in the window the press began (on a button,
//   the bottom bar, the background or the sheet). The sheet's context menu, which a right
//   press on the sheet opens, takes that release for itself.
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
    // True when the release acted: a picture button of the window it was delivered in lies
    // under the pointer. The toolkit hands an unhandled release on to the parents of the
    // widget it was delivered to, so acting stops that walk, and the button acts once.
    bool releaseOverButton(QObject* watched, const QMouseEvent& release);
    void releaseLeftCapture();

    QPointer<PictureButton> leftCapture_;
};
