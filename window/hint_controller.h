#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

class QLabel;
class QRect;
class QSize;
class PictureButton;

// Shows a picture button's hint 500 ms after the pointer comes to rest over it and hides it
// 2500 ms later; it does not come back while the pointer stays over that button. Any mouse
// press or key press hides it. Installed once on the application, since the key that
// hides a hint may go to any widget.
class HintController : public QObject {
    Q_OBJECT

public:
    static constexpr int ShowDelayMs = 500;
    static constexpr int ShowTimeMs = 2500;

    // The hint is a window of its own, named "hint" (its object name).
    explicit HintController(QObject* parent = nullptr);
    ~HintController() override;

    // Where a hint of the given size goes for the pointer at pointer, placed as tooltips
    // are: below the pointer; above it where that would leave the area at the bottom, to
    // its left where it would leave it at the right; then moved wholly inside the area.
    static QPoint placeHint(QPoint pointer, QSize hint, const QRect& area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pointerRestsOn(PictureButton* button, QPoint globalPosition);
    void pointerLeaves(PictureButton* button);
    void showHint();
    void dismiss();

    QLabel* label_;
    QTimer showTimer_;
    QTimer hideTimer_;
    QPointer<PictureButton> hovered_;
    QPoint pointer_;              // where the pointer last was over the hovered button
    bool doneForHovered_ = false; // shown or dismissed since the pointer came onto it
};
