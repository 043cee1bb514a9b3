/*
 * Turns a Qt key event into a VirtualKey code, or 0 for a key that has none here.
 */
#include "window/virtual_keys.h"

#include <QKeyEvent>

int virtualKeyOf(const QKeyEvent& event)
{
    // Tells only plus and minus apart: on the main keys they give 0.
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VirtualKey::Enter;
    case Qt::Key_Up:
        return VirtualKey::Up;
    case Qt::Key_Down:
        return VirtualKey::Down;
    case Qt::Key_Plus:
        return keypad ? VirtualKey::KeypadPlus : 0;
    case Qt::Key_Minus:
        return keypad ? VirtualKey::KeypadMinus : 0;
    default:
        return 0;
    }
}
