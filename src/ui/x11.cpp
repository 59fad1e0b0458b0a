/*
 * Puts questions and requests to the X server over the toolkit's own connection: pointer buttons,
 * frame positions, full-screen and iconic states, and the system tray. Connection() is the entry
 * to all of it, and without X it is null, which callers get back as nullopt, false or a null
 * pointer. One-off queries wait for a server reply, while the watches filter the toolkit's
 * incoming events and run their action later from the event loop. Atom and the display-lost
 * handler keep unlocked static state, so the functions belong on the GUI thread. The last part
 * hooks message logging to end the process once the connection has broken.
 */
#include "ui/x11.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QThread>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace ui::x11 {

namespace {

// Null before the application object exists and on platforms other than X11. The toolkit owns the
// connection, so nothing here closes it.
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

// An atom that exists on the server, asked for once per connection (from the
// GUI thread, as every call here is): an atom never changes while the server
// runs. One that does not exist yet is asked for again next time.
xcb_atom_t Atom(xcb_connection_t *c, const char *name) {
    // Atom numbers belong to one server, so a changed connection pointer empties the cache before
    // any lookup.
    static xcb_connection_t *known = nullptr;
    static std::map<std::string, xcb_atom_t> atoms;
    if (known != c) {
        known = c;
        atoms.clear();
    }
    if (auto it = atoms.find(name); it != atoms.end())
        return it->second;
    // The 1 asks for existing atoms only: a lookup never creates a name on the server, and an
    // unknown one comes back as XCB_NONE.
    xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply)
        return XCB_NONE;
    xcb_atom_t atom = reply->atom;
    std::free(reply);
    if (atom != XCB_NONE)
        atoms.emplace(name, atom);
    return atom;
}

// A property of up to count 32-bit items, of the given type if one is named;
// empty when it is not there or of another type.
std::vector<uint32_t> Cardinals(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property, uint32_t count,
                                xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY) {
    std::vector<uint32_t> items;
    if (property == XCB_NONE)
        return items;
    // Offset and length count 32-bit units, so count is passed as it is. On a type mismatch the
    // server sends the real type with no value bytes, which ends as an empty list.
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, count), nullptr);
    if (!reply)
        return items;
    // A missing property reports format 0, and 8 or 16-bit data would be misread as 32-bit items,
    // so both leave the list empty. The value length is in bytes: 8 bytes make 2 items.
    if (reply->format == 32) {
        const int n = xcb_get_property_value_length(reply) / 4;
        const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply));
        items.assign(values, values + n);
    }
    std::free(reply);
    return items;
}

struct Extents {
    int left = 0, top = 0;
};

// The frame's left and top extents of a managed window in the normal state.
std::optional<Extents> ManagedExtents(xcb_connection_t *c, xcb_window_t window) {
    // A window without WM_STATE is not managed, and an iconic or withdrawn one has no frame
    // position worth using. If the atom itself is missing, Cardinals returns an empty list and the
    // result is the same.
    const std::vector<uint32_t> state = Cardinals(c, window, Atom(c, "WM_STATE"), 2);
    constexpr uint32_t kNormalState = 1;
    if (state.empty() || state[0] != kNormalState)
        return std::nullopt;
    const std::vector<uint32_t> extents = Cardinals(c, window, Atom(c, "_NET_FRAME_EXTENTS"), 4);
    if (extents.size() < 4)
        return std::nullopt;
    // The property lists left, right, top, bottom, so the top is item 2: {4, 4, 28, 4} gives left
    // 4 and top 28.
    return Extents{int(extents[0]), int(extents[2])};
}

} // namespace

// Tells only that the toolkit runs on X11; a connection that has since broken still counts as
// available.
bool Available() { return Connection() != nullptr; }

// No value means the server could not be asked, which callers must keep apart from false, no
// button held.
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
    // The reply's mask also carries modifier keys and the wheel's buttons 4 and 5, so only the
    // first three buttons are tested.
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
    // Without these atoms nothing can have published the states, so the answer is unknown rather
    // than false.
    if (active == XCB_NONE || state == XCB_NONE || fullScreen == XCB_NONE)
        return std::nullopt;

    const std::vector<uint32_t> window = Cardinals(c, root, active, 1, XCB_ATOM_WINDOW);
    if (window.empty() || window[0] == XCB_NONE)
        return false; // no active window: nothing fills the screen
    // A window that went away meanwhile has no states.
    const std::vector<uint32_t> states = Cardinals(c, window[0], state, 64, XCB_ATOM_ATOM);
    return std::find(states.begin(), states.end(), fullScreen) != states.end();
}

// Gives the frame's corner and the client area's corner, both in root coordinates. There is no
// value unless the window is managed, in the normal state and has published its frame extents.
std::optional<FramePlace> FramePlaceOf(WId window) {
    xcb_connection_t *c = Connection();
    if (!c || !window)
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window);
    const std::optional<Extents> extents = ManagedExtents(c, id);
    if (!extents)
        return std::nullopt;
    const xcb_window_t root = RootWindow(c);
    xcb_translate_coordinates_reply_t *reply =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr);
    if (!reply)
        return std::nullopt;
    // The client's own origin (0, 0) translated to the root. With the client at (104, 128) and
    // extents of 4 and 28, the frame's corner is (100, 100).
    const QPoint client(reply->dst_x, reply->dst_y);
    std::free(reply);
    return FramePlace{client - QPoint(extents->left, extents->top), client};
}

// True means the request was sent, not that the window moved: the window manager may change or
// ignore it.
bool MoveFrameTo(WId window, QPoint corner) {
    xcb_connection_t *c = Connection();
    if (!c || !window)
        return false;
    const auto id = static_cast<xcb_window_t>(window);
    const std::optional<Extents> extents = ManagedExtents(c, id);
    if (!extents)
        return false;
    // WM_NORMAL_HINTS: flags first, the gravity the 18th item.
    constexpr uint32_t kGravityGiven = 1u << 9;
    const std::vector<uint32_t> hints = Cardinals(c, id, XCB_ATOM_WM_NORMAL_HINTS, 18);
    // With static gravity the window manager takes the position as the client area's, so the
    // extents are added: corner (100, 100) with extents 4 and 28 asks for (104, 128). Short or
    // missing hints count as not static, and the corner goes out unchanged.
    const bool staticGravity = hints.size() >= 18 && (hints[0] & kGravityGiven) && hints[17] == XCB_GRAVITY_STATIC;
    const QPoint asked = staticGravity ? corner + QPoint(extents->left, extents->top) : corner;
    // The values must follow the order of the mask bits, x before y. Negative positions keep their
    // bit pattern: -10 travels as 0xFFFFFFF6.
    const uint32_t values[] = {static_cast<uint32_t>(int32_t(asked.x())), static_cast<uint32_t>(int32_t(asked.y()))};
    xcb_configure_window(c, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    // No reply is awaited here, so without the flush the request could sit in the output buffer.
    xcb_flush(c);
    return true;
}

namespace {

// The screen the display's name chose (":0.1" is screen 1).
int ScreenNumber() {
    int screen = 0;
    char *host = nullptr;
    int display = 0;
    // A null name makes the parser read the DISPLAY variable; zero is its failure result, and then
    // screen 0 is assumed.
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
        screen = 0;
    std::free(host);
    return screen;
}

// Sees the X events of one kind that the toolkit receives and, for those
// the test picks, hands the action to the program's event loop: nothing is
// asked of the server from inside the toolkit's event handling.
class EventWatch final : public QObject, public QAbstractNativeEventFilter {
public:
    EventWatch(uint8_t responseType, std::function<bool(const xcb_generic_event_t *)> picks,
               std::function<void()> action)
        : responseType_(responseType), picks_(std::move(picks)), action_(std::move(action)) {
        // Needs a live application object, which both watch functions check before they construct
        // one.
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~EventWatch() override {
        // A watch may outlive the application object, and then there is no filter left to remove.
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks events sent by another client: a sent client message arrives as 0xA1
        // and masks to 0x21. The queued call is bound to this object, so destroying the watch
        // drops actions still waiting.
        if ((event->response_type & 0x7f) == responseType_ && picks_(event))
            QMetaObject::invokeMethod(this, [this] { action_(); }, Qt::QueuedConnection);
        // False lets the toolkit go on handling the event, including the picked ones.
        return false;
    }

private:
    uint8_t responseType_;
    std::function<bool(const xcb_generic_event_t *)> picks_;
    std::function<void()> action_;
};

} // namespace

std::optional<bool> SystemTrayPresent() {
    xcb_connection_t *c = Connection();
    if (!c)
        return std::nullopt;
    // Each screen has its own tray selection; screen 0 gives "_NET_SYSTEM_TRAY_S0".
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(ScreenNumber());
    // A selection no tray ever took has no atom yet.
    const xcb_atom_t selection = Atom(c, name.constData());
    if (selection == XCB_NONE)
        return false;
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    if (!reply)
        return std::nullopt;
    const bool owned = reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

// The returned object owns the watches, and deleting it ends them; null means that nothing is
// watched. onChange means "look again", not "a tray came": it may run twice for one arrival, once
// from each watch.
std::unique_ptr<QObject> WatchSystemTrays(std::function<void()> onChange) {
    xcb_connection_t *c = Connection();
    if (!c || !QCoreApplication::instance())
        return nullptr;
    // Both atoms made when missing: the first tray on the server announces
    // itself by the one and takes the other.
    const auto makeAtom = [c](const QByteArray &name) -> xcb_atom_t {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
        if (!reply)
            return XCB_NONE;
        const xcb_atom_t atom = reply->atom;
        std::free(reply);
        return atom;
    };
    const xcb_atom_t manager = makeAtom("MANAGER");
    const xcb_atom_t selection = makeAtom("_NET_SYSTEM_TRAY_S" + QByteArray::number(ScreenNumber()));
    if (manager == XCB_NONE || selection == XCB_NONE)
        return nullptr;
    auto watches = std::make_unique<QObject>();
    // The MANAGER messages a tray sends to the root window when it takes its
    // selection (the toolkit has the root window's structure events sent to
    // the application for this very message).
    auto *arrivals = new EventWatch(
        XCB_CLIENT_MESSAGE,
        [manager](const xcb_generic_event_t *event) {
            const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
            // Which selection the message names is not examined, so another kind of manager
            // announcing itself also runs onChange.
            return client->type == manager && client->format == 32;
        },
        onChange);
    arrivals->setParent(watches.get());
    // A tray that goes sends nothing: the server tells of its selection's
    // owner instead.
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    const xcb_window_t root = RootWindow(c);
    // Without XFixes only arrivals are noticed. The extension data belongs to the connection and
    // must not be freed.
    if (xfixes && xfixes->present && root != XCB_NONE) {
        // XFixes requires the client to negotiate a version before its other requests; the reply
        // has no further use.
        std::free(xcb_xfixes_query_version_reply(
            c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
        // The destroy and close events cover a tray that crashes or exits without giving up its
        // selection.
        const uint32_t mask = XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE;
        // The checked form waits for the server's verdict, and null means success. On an error the
        // arrivals watch still works alone.
        xcb_generic_error_t *error =
            xcb_request_check(c, xcb_xfixes_select_selection_input_checked(c, root, selection, mask));
        if (!error) {
            auto *owners = new EventWatch(
                static_cast<uint8_t>(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY),
                [selection](const xcb_generic_event_t *event) {
                    return reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event)->selection ==
                           selection;
                },
                std::move(onChange));
            owners->setParent(watches.get());
        }
        std::free(error);
    }
    return watches;
}

namespace {

WindowManagerState StateOf(xcb_connection_t *c, xcb_window_t window, xcb_atom_t wmState) {
    // WM_STATE has itself as its type. A missing property or any value other than 1 and 3 is
    // reported as Withdrawn.
    const std::vector<uint32_t> state = Cardinals(c, window, wmState, 2, wmState);
    constexpr uint32_t kNormalState = 1, kIconicState = 3;
    if (state.empty())
        return WindowManagerState::Withdrawn;
    return state[0] == kNormalState   ? WindowManagerState::Normal
           : state[0] == kIconicState ? WindowManagerState::Iconic
                                      : WindowManagerState::Withdrawn;
}

} // namespace

// onState is not called for the state at the start; the first property change reports whatever is
// then read, and later calls come only when the state differs from the last one told.
std::unique_ptr<QObject> WatchWindowManagerState(WId window, std::function<void(WindowManagerState)> onState) {
    xcb_connection_t *c = Connection();
    if (!c || !window || !QCoreApplication::instance())
        return nullptr;
    const xcb_atom_t wmState = Atom(c, "WM_STATE");
    if (wmState == XCB_NONE)
        return nullptr;
    // The property changes of the window (the toolkit has them sent for its
    // own windows); changes that came one after another are read once, as
    // they ended.
    const auto id = static_cast<xcb_window_t>(window);
    // Shared because the action's captures are const and a std::function may be copied; every copy
    // must see the same last state.
    auto told = std::make_shared<std::optional<WindowManagerState>>();
    return std::make_unique<EventWatch>(
        XCB_PROPERTY_NOTIFY,
        [id, wmState](const xcb_generic_event_t *event) {
            const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            return property->window == id && property->atom == wmState;
        },
        [id, wmState, told, onState = std::move(onState)] {
            // Fetched again because this runs later from the event loop, when the application's
            // connection may be gone.
            xcb_connection_t *c = Connection();
            if (!c)
                return;
            // Reads the present state, not the one at the event. If a window told as Normal turns
            // Iconic and back before this runs, both queued calls read Normal and onState stays
            // silent.
            const WindowManagerState now = StateOf(c, id, wmState);
            if (*told == now)
                return;
            *told = now;
            // The new state is stored first, so a nested event loop inside onState does not report
            // it again.
            onState(now);
        });
}

// True means the request was sent; the window manager decides whether to follow it, and
// WatchWindowManagerState shows the outcome.
bool AskToIconify(WId window) {
    xcb_connection_t *c = Connection();
    if (!c || !window)
        return false;
    const xcb_window_t root = RootWindow(c);
    const xcb_atom_t changeState = Atom(c, "WM_CHANGE_STATE");
    if (root == XCB_NONE || changeState == XCB_NONE)
        return false;
    constexpr uint32_t kIconicState = 3;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window);
    event.type = changeState;
    event.data.data32[0] = kIconicState;
    // Sent to the root with these masks, the message reaches the window manager, which holds the
    // substructure redirect there.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(c);
    return true;
}

namespace {

// The toolkit's status when its display connection breaks.
constexpr int kDisplayLostStatus = 1;

QtMessageHandler g_previousHandler = nullptr;
std::function<void()> *g_onDisplayLost = nullptr;
// Set before the callback runs: a message logged by the callback re-enters WatchMessages, which
// then prints it and returns instead of starting the ending again.
bool g_endingForLostDisplay = false;

// Every message is printed first. One logged on the GUI thread also serves as the moment to check
// whether the connection has broken.
void WatchMessages(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    // Other threads only print, so the connection and the callback are touched on the GUI thread
    // alone.
    if (g_endingForLostDisplay || !qGuiApp || QThread::currentThread() != qGuiApp->thread())
        return;
    xcb_connection_t *c = Connection();
    if (!c || xcb_connection_has_error(c) == 0)
        return;
    g_endingForLostDisplay = true;
    if (g_onDisplayLost && *g_onDisplayLost)
        (*g_onDisplayLost)();
    // _exit skips stdio flushing, exit handlers and static destructors, so buffered output has to
    // be written out here.
    std::fflush(nullptr);
    ::_exit(kDisplayLostStatus);
}

} // namespace

// Call it on the GUI thread, where the handler reads the callback. A later call replaces the
// callback, and an empty one still lets the process end when the display is lost.
void WhenDisplayLost(std::function<void()> onLost) {
    delete g_onDisplayLost;
    g_onDisplayLost = new std::function<void()>(std::move(onLost));
    // Keeps the handler from being installed over itself. Were WatchMessages stored as its own
    // predecessor, each message would recurse without end.
    if (!g_previousHandler) {
        g_previousHandler = qInstallMessageHandler(WatchMessages);
        // The toolkit's own printing when it had none installed.
        if (g_previousHandler == WatchMessages)
            g_previousHandler = nullptr;
    }
}

} // namespace ui::x11
