#pragma once

#include "window/timage.h"

#include <functional>
#include <optional>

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

    // For a button that stays lit while what it starts goes on (play while auto-scroll runs,
    // stop while it does not): whether it is lit now; assistive tools hear it as pressed.
    // Nothing for the other buttons, which act and are done.
    std::optional<bool> lit() const { return lit_; }
    void setLit(bool lit);

private:
    QString hint_;
    std::optional<bool> lit_;
    std::function<void()> onPress_ = [] {
    };
    std::function<void()> onRelease_ = [] {
    };
};
