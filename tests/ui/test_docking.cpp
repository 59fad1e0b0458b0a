// Magnetic window edges: the snapping rule over screens and work areas, the
// hook, and real drags under Xvfb with openbox.
#include "core/context.h"
#include "core/regkeys.h"
#include "support/tempenv.h"
#include "ui/docking.h"
#include "ui/x11.h"
#include "xsession.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <optional>
#include <vector>
#include <cstdlib>

using ui::DockAction;
using ui::DockRect;
using ui::DockScreen;

namespace {

DockRect R(int l, int t, int r, int b) { return DockRect{l, t, r, b}; }

// Three screens: a primary with a taskbar at the bottom, one to its right
// with a panel at the top, one to its left without panels.
const std::vector<DockScreen> kScreens = {
    {R(0, 0, 1920, 1080), R(0, 0, 1920, 1040)},
    {R(1920, 0, 3200, 1024), R(1920, 30, 3200, 1024)},
    {R(-1280, 0, 0, 1024), R(-1280, 0, 0, 1024)},
};

std::string Show(const DockRect &r) {
    return QStringLiteral("(%1,%2)-(%3,%4)").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom).toStdString();
}

struct MoveCase {
    const char *what;
    DockRect proposed; // the rectangle proposed by the move step
    QPoint cursor;
    QPoint offset;
    DockRect expected;
};

} // namespace

TEST(DockingSnapRule, MovingSnapsEdgesWithinTwentyPixelsOfTheNearestWorkArea) {
    // The rectangle goes to cursor + offset first; proposed only picks the screen.
    const MoveCase cases[] = {
        {"left 20 px inside the work area's left snaps", R(20, 300, 220, 400), {120, 350}, {-100, -50},
         R(0, 300, 200, 400)},
        {"left 21 px inside does not snap", R(21, 300, 221, 400), {121, 350}, {-100, -50}, R(21, 300, 221, 400)},
        {"left 20 px outside snaps back", R(-20, 300, 180, 400), {80, 350}, {-100, -50}, R(0, 300, 200, 400)},
        {"the cursor and offset place the window, not the proposal", R(500, 500, 700, 600), {110, 350},
         {-100, -50}, R(0, 300, 200, 400)},
        {"top near the top snaps", R(400, 15, 600, 115), {500, 65}, {-100, -50}, R(400, 0, 600, 100)},
        {"bottom snaps to the taskbar's edge, not the screen's", R(400, 935, 600, 1035), {500, 985}, {-100, -50},
         R(400, 940, 600, 1040)},
        {"a window as wide as the work area ends on the right edge", R(10, 300, 1915, 400), {1000, 350},
         {-990, -50}, R(15, 300, 1920, 400)},
        {"a window as tall as the work area ends on the bottom edge", R(400, 5, 600, 1035), {500, 500},
         {-100, -495}, R(400, 10, 600, 1040)},
        {"right edge 20 px before the work area's right snaps", R(1700, 300, 1900, 400), {1800, 350}, {-100, -50},
         R(1720, 300, 1920, 400)},
        {"second screen: top snaps under its panel", R(2400, 40, 2600, 140), {2500, 90}, {-100, -50},
         R(2400, 30, 2600, 130)},
        {"second screen: its left edge is the primary's right", R(1930, 300, 2130, 400), {2030, 350},
         {-100, -50}, R(1920, 300, 2120, 400)},
        {"left screen: its own edges", R(-1270, 900, -1070, 1010), {-1170, 950}, {-100, -50},
         R(-1280, 914, -1080, 1024)},
        {"mostly on the right screen: its work area counts", R(1850, 45, 2050, 145), {1950, 95}, {-100, -50},
         R(1850, 30, 2050, 130)},
        {"off every screen: the nearest one's work area counts", R(3300, 40, 3500, 140), {3400, 90},
         {-100, -50}, R(3300, 30, 3500, 130)},
        {"nowhere near an edge: unchanged", R(800, 500, 1000, 600), {900, 550}, {-100, -50},
         R(800, 500, 1000, 600)},
    };
    for (const MoveCase &c : cases) {
        const auto got = ui::DockingSnapRect(kScreens, DockAction::Moving, 0, c.proposed, c.cursor, c.offset);
        ASSERT_TRUE(got.has_value()) << c.what;
        EXPECT_EQ(*got, c.expected) << c.what << ": got " << Show(*got) << ", expected " << Show(c.expected);
    }
}

TEST(DockingSnapRule, SizingMovesTheDraggedEdgesToTheCursorAndSnapsThem) {
    struct SizeCase {
        const char *what;
        int edge;
        DockRect proposed;
        QPoint cursor;
        DockRect expected;
    };
    const SizeCase cases[] = {
        {"bottom-right corner 10 px inside ends at the corner", ui::DockEdgeBottomRight, R(1500, 800, 1905, 1025),
         {1910, 1030}, R(1500, 800, 1920, 1040)},
        {"left edge 25 px away follows the cursor only", ui::DockEdgeLeft, R(30, 100, 400, 300), {25, 200},
         R(25, 100, 400, 300)},
        {"left edge 20 px away snaps", ui::DockEdgeLeft, R(30, 100, 400, 300), {20, 200}, R(0, 100, 400, 300)},
        {"top edge on the second screen snaps under its panel", ui::DockEdgeTop, R(2000, 60, 2400, 300),
         {2100, 45}, R(2000, 30, 2400, 300)},
        {"top-left corner: both dragged edges", ui::DockEdgeTopLeft, R(50, 50, 400, 300), {12, 9},
         R(0, 0, 400, 300)},
        {"bottom-left corner: right and top stay", ui::DockEdgeBottomLeft, R(50, 50, 400, 300), {300, 1030},
         R(300, 50, 400, 1040)},
        {"right edge away from any edge follows the cursor", ui::DockEdgeRight, R(50, 50, 400, 300), {900, 10},
         R(50, 50, 900, 300)},
        {"edge code 0 leaves the rectangle", 0, R(5, 5, 400, 300), {0, 0}, R(5, 5, 400, 300)},
        {"edge code 9 leaves the rectangle", 9, R(5, 5, 400, 300), {0, 0}, R(5, 5, 400, 300)},
    };
    for (const SizeCase &c : cases) {
        const auto got = ui::DockingSnapRect(kScreens, DockAction::Sizing, c.edge, c.proposed, c.cursor, {});
        ASSERT_TRUE(got.has_value()) << c.what;
        EXPECT_EQ(*got, c.expected) << c.what << ": got " << Show(*got) << ", expected " << Show(c.expected);
    }
}

TEST(DockingSnapRule, NoScreenMeansNoSnap) {
    EXPECT_FALSE(ui::DockingSnapRect({}, DockAction::Moving, 0, R(0, 0, 10, 10), {5, 5}, {-5, -5}).has_value());
    EXPECT_EQ(ui::NearestScreen({}, R(0, 0, 10, 10)), -1);
}

TEST(DockingHook, HookSetsDockedAndEachUnhookReleasesOnlyItsWindow) {
    testsupport::TempEnv env;
    core::ScopedContext context(env.registryPath());
    QWidget main, graph, disk;
    ui::DockingHook(&main);
    ui::DockingHook(&graph);
    ui::DockingHook(&graph); // a second hook keeps one
    ui::DockingHook(&disk);
    EXPECT_TRUE(core::ctx().app.Docked);
    EXPECT_EQ(graph.findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);

    // Unhooked in another order than hooked.
    ui::DockingUnhook(&graph);
    EXPECT_FALSE(core::ctx().app.Docked);
    EXPECT_TRUE(ui::IsDockingHooked(&main));
    EXPECT_FALSE(ui::IsDockingHooked(&graph));
    EXPECT_TRUE(ui::IsDockingHooked(&disk));
    ui::DockingUnhook(&main);
    ui::DockingUnhook(&disk);
    EXPECT_FALSE(ui::IsDockingHooked(&main));
    EXPECT_FALSE(ui::IsDockingHooked(&disk));

    ui::DockingUnhook(nullptr); // nothing hooked: only the flag
    ui::DockingHook(nullptr);
    EXPECT_FALSE(core::ctx().app.Docked);
}

// ---- Real drags under Xvfb with openbox ------------------------------------

namespace {

// A frameless window that drags itself from a press anywhere on it.
class SelfDraggedWindow : public QWidget {
public:
    SelfDraggedWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {}

protected:
    void mousePressEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton)
            ui::DragWindow(this, e->globalPosition().toPoint());
    }
};

// Shows a window of 200 x 120 with its corner at 300,300 and waits until the
// window manager has put it there.
::testing::AssertionResult ShownAt300(QWidget &w) {
    w.resize(200, 120);
    w.move(300, 300);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w, 30000))
        return ::testing::AssertionFailure() << "the window is not shown";
    if (!QTest::qWaitFor([&] { return w.frameGeometry().topLeft() == QPoint(300, 300); }, 30000))
        return ::testing::AssertionFailure() << "at " << w.frameGeometry().x() << "," << w.frameGeometry().y();
    return ::testing::AssertionSuccess();
}

QString Stored(const QString &name) {
    return core::GetRegSetting(name, QStringLiteral("-1"));
}

QString Arg(int v) { return QString::number(v); }

// A connection of the test's own that sees the reports the window manager
// sends a window of the program (where it put the client area), as the
// program's own connection receives them, without running the program's
// events.
class WindowManagerReports {
public:
    explicit WindowManagerReports(WId window)
        : c_(xcb_connect(nullptr, nullptr)), window_(static_cast<xcb_window_t>(window)) {
        if (xcb_connection_has_error(c_))
            return;
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, window_, XCB_CW_EVENT_MASK, &mask);
        // Selected once the server has answered a later request.
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~WindowManagerReports() { xcb_disconnect(c_); }
    WindowManagerReports(const WindowManagerReports &) = delete;
    WindowManagerReports &operator=(const WindowManagerReports &) = delete;

    bool connected() const { return !xcb_connection_has_error(c_); }

    // Waits for the window manager's report that the client area's corner is
    // at client.
    bool waitFor(QPoint client, int ms) {
        const QDeadlineTimer deadline(ms);
        while (connected()) {
            while (xcb_generic_event_t *e = xcb_poll_for_event(c_)) {
                // Sent by the window manager: the position is on the root window.
                const bool sent = (e->response_type & 0x80) != 0;
                bool hit = false;
                if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
                    const auto *ce = reinterpret_cast<const xcb_configure_notify_event_t *>(e);
                    hit = sent && ce->window == window_ && QPoint(ce->x, ce->y) == client;
                }
                std::free(e);
                if (hit)
                    return true;
            }
            if (deadline.hasExpired())
                return false;
            pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
            ::poll(&p, 1, int(std::clamp<qint64>(deadline.remainingTime(), 1, 1000)));
        }
        return false;
    }

private:
    xcb_connection_t *c_;
    xcb_window_t window_;
};

// Sends the program's pending requests to the X server without running its
// events.
void FlushProgramsRequests() {
    if (auto *x = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        xcb_flush(x->connection());
}

} // namespace

TEST(DockingUnderX, RealDragsOfFramelessAndFramedWindows) {
    xsession::RunCasesInSession(QStringLiteral("DockingInXChildSession.*"));
}

TEST(DockingInXChildSession, FramelessWindowSnapsWhileDraggedAndSavesItsPlace) {
    if (!xsession::InChild())
        GTEST_SKIP() << "runs inside the X session of DockingUnderX";
    testsupport::TempEnv env;
    core::ScopedContext context(env.registryPath());

    SelfDraggedWindow w;
    w.setObjectName(QStringLiteral("frmGraph"));
    ASSERT_TRUE(ShownAt300(w));
    const QRect work = w.screen()->availableGeometry();
    ui::DockingHook(&w);

    // Grab the window 50 px right of and 40 px below its corner.
    ASSERT_TRUE(xsession::Xdotool({"mousemove", "350", "340", "mousedown", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui::IsWindowDragging(&w); }, 30000));

    // Left edge 15 px inside the work area: snaps while the button is down.
    ASSERT_TRUE(xsession::Xdotool({"mousemove", "200", "330", "mousemove", Arg(work.left() + 15 + 50), "330"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry().topLeft() == QPoint(work.left(), 290); }, 30000))
        << "at " << w.frameGeometry().x() << "," << w.frameGeometry().y();
    EXPECT_TRUE(ui::IsWindowDragging(&w));

    // 45 px inside: follows the cursor.
    ASSERT_TRUE(xsession::Xdotool({"mousemove", Arg(work.left() + 45 + 50), "330"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry().topLeft() == QPoint(work.left() + 45, 290); }, 30000))
        << "at " << w.frameGeometry().x() << "," << w.frameGeometry().y();

    // Bottom 12 px above the work area's bottom and right 8 px inside: both snap.
    const int top = work.bottom() + 1 - 12 - 120, left = work.right() + 1 - 8 - 200;
    ASSERT_TRUE(xsession::Xdotool({"mousemove", Arg(left + 50), Arg(top + 40)}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return w.frameGeometry().topLeft() == QPoint(work.right() + 1 - 200, work.bottom() + 1 - 120); },
        30000))
        << "at " << w.frameGeometry().x() << "," << w.frameGeometry().y();

    ASSERT_TRUE(xsession::Xdotool({"mouseup", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::IsWindowDragging(&w); }, 30000));
    EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(work.right() + 1 - 200, work.bottom() + 1 - 120));
    EXPECT_EQ(Stored(QStringLiteral("FormLeftfrmGraph")), QString::number((work.right() + 1 - 200) * 15));
    EXPECT_EQ(Stored(QStringLiteral("FormTopfrmGraph")), QString::number((work.bottom() + 1 - 120) * 15));

    // Unhooked, the same drag does not snap.
    ui::DockingUnhook(&w);
    const QPoint at = w.frameGeometry().topLeft();
    ASSERT_TRUE(xsession::Xdotool({"mousemove", Arg(at.x() + 50), Arg(at.y() + 40), "mousedown", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui::IsWindowDragging(&w); }, 30000));
    ASSERT_TRUE(xsession::Xdotool({"mousemove", "300", "300", "mousemove", Arg(work.left() + 10 + 50), "300"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry().topLeft() == QPoint(work.left() + 10, 260); }, 30000))
        << "at " << w.frameGeometry().x() << "," << w.frameGeometry().y();
    ASSERT_TRUE(xsession::Xdotool({"mouseup", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::IsWindowDragging(&w); }, 30000));
    EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(work.left() + 10, 260));
}

// On a busy machine the pointer has moved on before the program handles the
// press: the window is still grabbed where the button went down.
TEST(DockingInXChildSession, APressHandledLateGrabsTheWindowWhereTheButtonWentDown) {
    if (!xsession::InChild())
        GTEST_SKIP() << "runs inside the X session of DockingUnderX";
    testsupport::TempEnv env;
    core::ScopedContext context(env.registryPath());

    SelfDraggedWindow w;
    ASSERT_TRUE(ShownAt300(w));

    // Pressed 50 px right of and 40 px below the corner, then moved 50 px
    // further right and 20 px down, all before the program runs its events.
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {"mousemove", "350", "340", "mousedown", "1", "mousemove", "400", "360"});
    ASSERT_TRUE(xdotool.waitForFinished(30000));
    ASSERT_EQ(xdotool.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(xdotool.exitCode(), 0);

    EXPECT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry().topLeft() == QPoint(350, 320); }, 30000))
        << "at " << w.frameGeometry().x() << "," << w.frameGeometry().y();
    ASSERT_TRUE(xsession::Xdotool({"mouseup", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::IsWindowDragging(&w); }, 30000));
    EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(350, 320));
}

namespace {

// A main window with the window manager's frame, at 400,300 and shown: the
// frame is known once the window manager has decorated the window.
void ShowFramed(QWidget &w) {
    w.setObjectName(QStringLiteral("frmMain"));
    w.setWindowTitle(QStringLiteral("framed"));
    w.resize(300, 150);
    w.move(400, 300);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry().top() < w.geometry().top(); }, 30000));
}

// Counts the window system's reports (spontaneous moves) of a hooked window
// at a frame corner: the program has read the report once the count rises.
// The hook decides on reports when its settle timer fires, so it has had its
// chance on a report once the timer has fired since the report was read, or
// was never started for it.
class ReportsRead : public QObject {
public:
    explicit ReportsRead(QWidget *w) : w_(w) {
        if (QObject *hook = w->findChild<QObject *>(QStringLiteral("vondrel-docking"), Qt::FindDirectChildrenOnly))
            settle_ = hook->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        if (settle_)
            connect(settle_, &QTimer::timeout, this, [this] { ++decisions_; });
        w->installEventFilter(this);
    }
    bool hooked() const { return settle_ != nullptr; }
    int at(QPoint corner) const {
        return int(std::count_if(seen_.begin(), seen_.end(), [&](const Seen &s) { return s.corner == corner; }));
    }
    // Whether the hook has decided on the last report read of the window at
    // corner.
    bool decidedAt(QPoint corner) const {
        for (auto it = seen_.rbegin(); it != seen_.rend(); ++it)
            if (it->corner == corner)
                return decidedSince(it->decisionsBefore);
        return false;
    }
    // The settle timer's firings so far, and whether the hook has decided on
    // every report read since there were that many.
    int decisions() const { return decisions_; }
    bool decidedSince(int before) const { return settle_ && (!settle_->isActive() || decisions_ > before); }

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Move && e->spontaneous())
            seen_.push_back({w_->frameGeometry().topLeft(), decisions_});
        return false;
    }

private:
    struct Seen {
        QPoint corner;
        int decisionsBefore; // the settle timer's firings when the report was read
    };
    QWidget *w_;
    QPointer<QTimer> settle_;
    int decisions_ = 0;
    std::vector<Seen> seen_;
};

// A round trip through the X server and the program's events: a connection
// of the test's own changes a property of the program's window, and the
// program's events are watched for the server's notice of it. Once the
// program has processed that notice, it has processed every event the
// server sent it before.
class ProgramsEventsRead : public QAbstractNativeEventFilter {
public:
    explicit ProgramsEventsRead(WId window)
        : c_(xcb_connect(nullptr, nullptr)), window_(static_cast<xcb_window_t>(window)) {
        if (xcb_connection_has_error(c_))
            return;
        static const char name[] = "VONDREL_TEST_ROUND_TRIP";
        if (xcb_intern_atom_reply_t *r =
                xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, sizeof name - 1, name), nullptr)) {
            atom_ = r->atom;
            std::free(r);
        }
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~ProgramsEventsRead() override {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        xcb_disconnect(c_);
    }
    ProgramsEventsRead(const ProgramsEventsRead &) = delete;
    ProgramsEventsRead &operator=(const ProgramsEventsRead &) = delete;

    // Sends the change; false when the connection or the property's name
    // failed.
    bool send() {
        if (xcb_connection_has_error(c_) || atom_ == XCB_ATOM_NONE)
            return false;
        const uint32_t value = ++sent_;
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom_, XCB_ATOM_CARDINAL, 32, 1, &value);
        xcb_flush(c_);
        return true;
    }
    // Whether the program has processed the notice of the last change sent.
    bool done() const { return sent_ > 0 && seen_ == sent_; }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *e = static_cast<const xcb_generic_event_t *>(message);
        if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto *p = reinterpret_cast<const xcb_property_notify_event_t *>(e);
            if (p->window == window_ && p->atom == atom_ && p->state == XCB_PROPERTY_NEW_VALUE)
                ++seen_;
        }
        return false;
    }

private:
    xcb_connection_t *c_;
    xcb_window_t window_;
    xcb_atom_t atom_ = XCB_ATOM_NONE;
    uint32_t sent_ = 0;
    uint32_t seen_ = 0;
};

// Waits until the program has processed every event the X server sent it so
// far and the hook has decided on any report among them.
bool WaitForTheHooksDecision(ProgramsEventsRead &roundTrip, const ReportsRead &read) {
    if (!roundTrip.send() || !QTest::qWaitFor([&] { return roundTrip.done(); }, 30000))
        return false;
    const int decisions = read.decisions();
    return QTest::qWaitFor([&] { return read.decidedSince(decisions); }, 30000);
}

// The frame's corner as the X server has it.
QPoint ServersFrameCorner(const QWidget &w) {
    const std::optional<ui::x11::FramePlace> place = ui::x11::FramePlaceOf(w.winId());
    return place ? place->frame : QPoint(-1, -1);
}

} // namespace

TEST(DockingInXChildSession, FramedWindowSnapsOnceTheWindowManagersMoveEnds) {
    if (!xsession::InChild())
        GTEST_SKIP() << "runs inside the X session of DockingUnderX";
    testsupport::TempEnv env;
    core::ScopedContext context(env.registryPath());

    QWidget w;
    ASSERT_NO_FATAL_FAILURE(ShowFramed(w));
    const QRect work = w.screen()->availableGeometry();
    ui::DockingHook(&w);
    ReportsRead read(&w);
    ASSERT_TRUE(read.hooked());

    const QRect frame = w.frameGeometry();
    const QPoint grip(frame.left() + 80, frame.top() + (w.geometry().top() - frame.top()) / 2);
    ASSERT_TRUE(xsession::Xdotool({"mousemove", Arg(grip.x()), Arg(grip.y()), "mousedown", "1"}));
    // The window manager begins its move after a few motions, then moves the
    // frame with the pointer: its left to 12 px inside the work area.
    for (int k = 1; k <= 5; ++k)
        ASSERT_TRUE(xsession::Xdotool({"mousemove", Arg(grip.x() - 2 * k), Arg(grip.y() + 5)}));
    const int dx = work.left() + 12 - frame.left();
    for (int k = 0; k < 2; ++k)
        ASSERT_TRUE(xsession::Xdotool({"mousemove", Arg(grip.x() + dx), Arg(grip.y() + 5)}));
    // Still held: the window manager's place stands. The window manager has
    // moved the frame there once the X server has it there; the program has
    // had its chance once it has processed every event the server sent it
    // until then (the window manager reports the move, if at all, with the
    // move itself) and the hook has decided on any report among them.
    const QPoint held(work.left() + 12, frame.top() + 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ServersFrameCorner(w) == held; }, 30000))
        << "frame at " << ServersFrameCorner(w).x() << "," << ServersFrameCorner(w).y();
    ProgramsEventsRead roundTrip(w.winId());
    ASSERT_TRUE(WaitForTheHooksDecision(roundTrip, read));
    EXPECT_NE(w.frameGeometry().left(), work.left());
    EXPECT_EQ(ServersFrameCorner(w), held);

    ASSERT_TRUE(xsession::Xdotool({"mouseup", "1"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry().left() == work.left(); }, 30000))
        << "at " << w.frameGeometry().x();
    EXPECT_EQ(w.frameGeometry().top(), frame.top() + 5);
    EXPECT_EQ(Stored(QStringLiteral("FormLeftfrmMain")), QString::number(work.left() * 15));

    // A move the program makes itself is left alone: it stands once the X
    // server has the frame there and the program has read what the server
    // sent it until then.
    const QPoint own(work.left() + 10, 200);
    w.move(own);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry().left() == work.left() + 10; }, 30000))
        << "at " << w.frameGeometry().x();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ServersFrameCorner(w) == own; }, 30000))
        << "frame at " << ServersFrameCorner(w).x() << "," << ServersFrameCorner(w).y();
    ASSERT_TRUE(WaitForTheHooksDecision(roundTrip, read));
    EXPECT_EQ(w.frameGeometry().left(), work.left() + 10);
}

TEST(DockingInXChildSession, ProgramsOwnMovesStayWhenTheWindowManagerReportsThemLate) {
    if (!xsession::InChild())
        GTEST_SKIP() << "runs inside the X session of DockingUnderX";
    testsupport::TempEnv env;
    core::ScopedContext context(env.registryPath());
    xsession::WindowManagerHold windowManager;
    ASSERT_TRUE(windowManager.known());

    QWidget w;
    ASSERT_NO_FATAL_FAILURE(ShowFramed(w));
    const QRect work = w.screen()->availableGeometry();
    ui::DockingHook(&w);
    WindowManagerReports reports(w.winId());
    ASSERT_TRUE(reports.connected());

    // Two places near the left edge, the pointer resting on both, as after a
    // user's drag.
    const QPoint first(work.left() + 10, 200), second(work.left() + 15, 220);
    ASSERT_TRUE(xsession::Xdotool({"mousemove", Arg(work.left() + 100), "260"}));

    // The program moves the window; the window manager reports it, but the
    // program has not read the report yet when it moves the window again,
    // and the window manager answers that move only much later.
    ReportsRead read(&w);
    ASSERT_TRUE(read.hooked());
    w.move(first);
    const QPoint firstClient = w.geometry().topLeft();
    FlushProgramsRequests();
    ASSERT_TRUE(reports.waitFor(firstClient, 30000));
    ASSERT_TRUE(windowManager.hold());
    w.move(second);

    // The late report of the first move is no move of the user's: it stands
    // until the window manager answers the second, and nothing snaps it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry().topLeft() == first && read.at(first) > 0; }, 30000))
        << "at " << w.frameGeometry().x() << "," << w.frameGeometry().y();
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.decidedAt(first); }, 30000));
    EXPECT_EQ(w.frameGeometry().topLeft(), first) << "at " << w.frameGeometry().x() << "," << w.frameGeometry().y();

    windowManager.resume();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry().topLeft() == second && read.at(second) > 0; }, 30000))
        << "at " << w.frameGeometry().x() << "," << w.frameGeometry().y();
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.decidedAt(second); }, 30000));
    EXPECT_EQ(w.frameGeometry().topLeft(), second) << "at " << w.frameGeometry().x() << "," << w.frameGeometry().y();
}
