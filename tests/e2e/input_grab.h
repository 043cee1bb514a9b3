#pragma once

#include <QString>

typedef struct _XDisplay Display;

// Another X client that takes the pointer and the keyboard for itself, as another
// program's menu or screenshot tool does, for as long as it lives.
//
// While the left button is held over a window, the server keeps the pointer with that
// window's client and refuses the pointer to everybody else (AlreadyGrabbed); the keyboard
// is taken all the same, and the window that had it gets a focus-out in grab mode.
class InputGrab {
public:
    explicit InputGrab(const QString& display);
    ~InputGrab();
    InputGrab(const InputGrab&) = delete;
    InputGrab& operator=(const InputGrab&) = delete;

    bool hasPointer() const { return pointer_; }
    bool hasKeyboard() const { return keyboard_; }
    // What the server answered.
    QString status() const { return status_; }

private:
    Display* connection_ = nullptr;
    bool pointer_ = false;
    bool keyboard_ = false;
    QString status_;
};
