/*
 * Replaces one X11 property on a widget's native window, using Qt's own XCB connection. Without an
 * X11 platform, a connection or the atom, it returns before winId() and so creates no native
 * window.
 */
#include "window/window_manager_hints.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr uint32_t HintsFunctions = 1u << 0;
constexpr uint32_t HintsDecorations = 1u << 1;
constexpr uint32_t FunctionMinimize = 1u << 3;
constexpr uint32_t FunctionClose = 1u << 5;

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    // The 0 lets the server create an atom it does not know yet, so a missing name is no failure.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // XCB hands over the reply as malloc'd memory; freeing null after a failed request is
    // harmless.
    std::free(reply);
    return atom;
}

} // namespace

void askForNoMoveOrResize(QWidget& window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr)
        return;
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t hints = atomNamed(connection, "_MOTIF_WM_HINTS");
    if (hints == XCB_ATOM_NONE)
        return;
    // The toolkit writes the window's hints as it creates the native window, which winId()
    // does; these replace them.
    const auto id = xcb_window_t(window.winId());
    // The flags come to 3, marking both following fields as valid; functions are 8 + 32 = 40.
    // Without HintsDecorations the zero for decorations would be ignored.
    const std::array<uint32_t, 5> value = {HintsFunctions | HintsDecorations,
                                           FunctionMinimize | FunctionClose, 0, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, hints, hints, 32,
                        uint32_t(value.size()), value.data());
    // XCB only queues the change; flushing sends it now.
    xcb_flush(connection);
}
