#pragma once

class QKeyEvent;

// The key codes the window's key handlers test. They keep the numbers of the design's key
// rules (the virtual-key codes of Windows), so a handler reads exactly as its rule does.
namespace VirtualKey {
inline constexpr int Enter = 13;
inline constexpr int Up = 38;
inline constexpr int Down = 40;
inline constexpr int KeypadPlus = 107;
inline constexpr int KeypadMinus = 109;
} // namespace VirtualKey

// The code of a pressed key, or 0 for keys the window does not look at. Shift, Ctrl and
// Alt do not matter; the plus and minus keys count only on the numeric keypad.
int virtualKeyOf(const QKeyEvent& event);
