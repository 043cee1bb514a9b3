#pragma once

#include "window/timage.h"

#include <functional>

// A picture that acts as a button: a press pushes it, a release performs its action. The
// mouse routing decides which button a press or release belongs to; the button only
// knows what to run.
class PictureButton : public TImage {
    Q_OBJECT

public:
    PictureButton(QWidget* parent, const QPixmap& picture, bool transparent, const QString& hint);

    const QString& hint() const { return hint_; }
    void setHandlers(std::function<void()> onPress, std::function<void()> onRelease);

    void press() const { onPress_(); }
    void release() const { onRelease_(); }

private:
    QString hint_;
    std::function<void()> onPress_ = [] {
    };
    std::function<void()> onRelease_ = [] {
    };
};
