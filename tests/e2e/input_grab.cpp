/*
 * A second connection to the X server grabs the pointer and the keyboard in the constructor and
 * gives back in the destructor whatever it got. The two grabs succeed or fail independently, so
 * each has its own flag.
 */
#include "tests/e2e/input_grab.h"

#include <X11/Xlib.h>

InputGrab::InputGrab(const QString& display)
    : connection_(XOpenDisplay(display.toLocal8Bit().constData()))
{
    if (!connection_) {
        status_ = QStringLiteral("cannot connect to %1").arg(display);
        return;
    }
    const Window root = DefaultRootWindow(connection_);
    // Both requests wait for the server's answer, so the grabs are in place on return.
    const int pointer = XGrabPointer(connection_, root, False,
                                     ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                     GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    const int keyboard =
        XGrabKeyboard(connection_, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    pointer_ = pointer == GrabSuccess;
    keyboard_ = keyboard == GrabSuccess;
    // With the pointer held elsewhere this reads 1 (AlreadyGrabbed) for the pointer and 0
    // (GrabSuccess) for the keyboard.
    status_ = QStringLiteral("pointer grab status %1, keyboard grab status %2")
                  .arg(pointer)
                  .arg(keyboard);
}

InputGrab::~InputGrab()
{
    if (!connection_)
        return;
    if (pointer_)
        XUngrabPointer(connection_, CurrentTime);
    if (keyboard_)
        XUngrabKeyboard(connection_, CurrentTime);
    // Closing also sends the ungrab requests still waiting in Xlib's buffer.
    XCloseDisplay(connection_);
}
