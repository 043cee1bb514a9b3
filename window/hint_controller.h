#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QLabel;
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

    explicit HintController(QObject* parent = nullptr);
    ~HintController() override;

    // The hint on screen, or an empty string.
    QString shownHint() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pointerRestsOn(PictureButton* button);
    void pointerLeaves(PictureButton* button);
    void showHint();
    void dismiss();

    QLabel* label_;
    QTimer showTimer_;
    QTimer hideTimer_;
    QPointer<PictureButton> hovered_;
    bool doneForHovered_ = false; // shown or dismissed since the pointer came onto it
};
