// A desktop panel along the top of the screen, as xfce4-panel or lxqt-panel
// make one: a dock window of an X client of its own (a connection apart from
// the program's) that reserves a strip of the screen with
// _NET_WM_STRUT_PARTIAL and _NET_WM_STRUT. The window manager then takes the
// strip out of the desktop's work area (_NET_WORKAREA).
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace testsupport {

class TopPanel {
public:
    // A panel height pixels high across width pixels at the top of the
    // default screen of the display in DISPLAY.
    TopPanel(int width, int height) : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        if (!screen)
            return;
        window_ = xcb_generate_id(c_);
        const uint32_t values[] = {screen->black_pixel};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, uint16_t(width), uint16_t(height),
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE"), dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
        const xcb_atom_t strut = atom("_NET_WM_STRUT"), partial = atom("_NET_WM_STRUT_PARTIAL");
        const xcb_atom_t desktop = atom("_NET_WM_DESKTOP");
        if (type == XCB_ATOM_NONE || dock == XCB_ATOM_NONE || strut == XCB_ATOM_NONE || partial == XCB_ATOM_NONE ||
            desktop == XCB_ATOM_NONE)
            return;
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, type, XCB_ATOM_ATOM, 32, 1, &dock);
        // left, right, top, bottom; then the start and end of each edge's strip.
        const uint32_t reserved[12] = {0, 0, uint32_t(height), 0, 0, 0, 0, 0, 0, uint32_t(width - 1), 0, 0};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, partial, XCB_ATOM_CARDINAL, 32, 12, reserved);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, strut, XCB_ATOM_CARDINAL, 32, 4, reserved);
        const uint32_t everyDesktop = 0xFFFFFFFF;
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, desktop, XCB_ATOM_CARDINAL, 32, 1, &everyDesktop);
        xcb_map_window(c_, window_);
        // Made once the server has answered a request sent after them.
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        made_ = !xcb_connection_has_error(c_);
    }
    ~TopPanel() { xcb_disconnect(c_); }
    TopPanel(const TopPanel &) = delete;
    TopPanel &operator=(const TopPanel &) = delete;

    bool made() const { return made_; }

private:
    xcb_atom_t atom(std::string_view name) {
        xcb_atom_t a = XCB_ATOM_NONE;
        if (xcb_intern_atom_reply_t *r =
                xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(name.size()), name.data()), nullptr)) {
            a = r->atom;
            std::free(r);
        }
        return a;
    }

    xcb_connection_t *c_;
    xcb_window_t window_ = 0;
    bool made_ = false;
};

} // namespace testsupport
