// Counts the windows that come up on the screen: every top-level window
// mapped as a child of the root (under a reparenting window manager, the
// frame it shows a client in), seen on an X connection of the test's own.
// A window started minimized is never mapped there.
#pragma once

#include <xcb/xcb.h>

#include <QByteArray>
#include <QString>
#include <cstdlib>

namespace traytest {

class FrameMaps {
public:
    explicit FrameMaps(const QString &display) : c_(xcb_connect(display.toLocal8Bit().constData(), nullptr)) {
        if (xcb_connection_has_error(c_))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        if (!screen)
            return;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_void_cookie_t cookie =
            xcb_change_window_attributes_checked(c_, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_generic_error_t *error = xcb_request_check(c_, cookie);
        watching_ = !error;
        std::free(error);
    }
    ~FrameMaps() { xcb_disconnect(c_); }
    FrameMaps(const FrameMaps &) = delete;
    FrameMaps &operator=(const FrameMaps &) = delete;

    bool watching() const { return watching_ && !xcb_connection_has_error(c_); }

    // The windows mapped since the watch began: every event the server sent
    // before a round trip made now is counted.
    int mapped() {
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        while (xcb_generic_event_t *event = xcb_poll_for_event(c_)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                !reinterpret_cast<xcb_map_notify_event_t *>(event)->override_redirect)
                ++mapped_;
            std::free(event);
        }
        return mapped_;
    }

private:
    xcb_connection_t *c_;
    bool watching_ = false;
    int mapped_ = 0;
};

} // namespace traytest
