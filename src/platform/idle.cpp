#include "platform/idle.h"

#include <cstdlib>

#ifdef VONDREL_HAVE_XSS
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#endif

namespace platform {

std::optional<std::uint64_t> UserIdleMilliseconds() {
#ifdef VONDREL_HAVE_XSS
    const char *name = std::getenv("DISPLAY");
    if (!name || !*name)
        return std::nullopt;
    Display *display = XOpenDisplay(name);
    if (!display)
        return std::nullopt;
    std::optional<std::uint64_t> result;
    int eventBase = 0, errorBase = 0;
    if (XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
        if (XScreenSaverInfo *info = XScreenSaverAllocInfo()) {
            if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
                result = info->idle;
            XFree(info);
        }
    }
    XCloseDisplay(display);
    return result;
#else
    return std::nullopt;
#endif
}

} // namespace platform
