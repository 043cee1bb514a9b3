#pragma once

class QWidget;

// Asks an X11 window manager to offer no way to move or resize the top-level window: the
// Motif hints name the functions it may offer, closing and minimising alone, so that
// Alt+drag, a move or resize key and the window menu leave it where and as it is (and the
// manager lists no _NET_WM_ACTION_MOVE or _NET_WM_ACTION_RESIZE among its allowed actions).
// The decorations stay off, as the frameless window asks. Creates the native window; call
// before it is shown. Does nothing on other platforms, which have no such hint.
void askForNoMoveOrResize(QWidget& window);
