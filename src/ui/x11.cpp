#include "ui/x11.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace ui::x11 {

namespace {

xcb_connection_t *Connection() {
#if QT_CONFIG(xcb)
    if (!qGuiApp)
        return nullptr;
    auto *x = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x ? x->connection() : nullptr;
#else
    return nullptr;
#endif
}

xcb_window_t RootWindow(xcb_connection_t *c) {
    const xcb_setup_t *setup = xcb_get_setup(c);
    if (!setup)
        return XCB_NONE;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    return it.rem > 0 && it.data ? it.data->root : XCB_NONE;
}

xcb_atom_t Atom(xcb_connection_t *c, const char *name) {
    xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply)
        return XCB_NONE;
    xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

} // namespace

bool Available() { return Connection() != nullptr; }

std::optional<bool> PointerButtonDown() {
    xcb_connection_t *c = Connection();
    if (!c)
        return std::nullopt;
    xcb_window_t root = RootWindow(c);
    if (root == XCB_NONE)
        return std::nullopt;
    xcb_query_pointer_reply_t *reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    if (!reply)
        return std::nullopt;
    const uint16_t buttons = XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 | XCB_KEY_BUT_MASK_BUTTON_3;
    const bool down = (reply->mask & buttons) != 0;
    std::free(reply);
    return down;
}

std::optional<bool> ActiveWindowFullScreen() {
    xcb_connection_t *c = Connection();
    if (!c)
        return std::nullopt;
    xcb_window_t root = RootWindow(c);
    if (root == XCB_NONE)
        return std::nullopt;
    const xcb_atom_t active = Atom(c, "_NET_ACTIVE_WINDOW");
    const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
    const xcb_atom_t fullScreen = Atom(c, "_NET_WM_STATE_FULLSCREEN");
    if (active == XCB_NONE || state == XCB_NONE || fullScreen == XCB_NONE)
        return std::nullopt;

    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, active, XCB_ATOM_WINDOW, 0, 1), nullptr);
    if (!reply)
        return std::nullopt;
    xcb_window_t window = XCB_NONE;
    if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        window = *static_cast<xcb_window_t *>(xcb_get_property_value(reply));
    std::free(reply);
    if (window == XCB_NONE)
        return false; // no active window: nothing fills the screen

    reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (!reply)
        return false; // the window went away meanwhile
    bool result = false;
    if (reply->format == 32) {
        const int count = xcb_get_property_value_length(reply) / 4;
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        for (int i = 0; i < count; ++i)
            if (atoms[i] == fullScreen)
                result = true;
    }
    std::free(reply);
    return result;
}

} // namespace ui::x11
