#include "ui/docking.h"

#include "core/context.h"
#include "ui/position.h"
#include "ui/x11.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <deque>
#include <limits>

namespace ui {

namespace {

int64_t Overlap(const DockRect &a, const DockRect &b) {
    const int64_t w = std::max(0, std::min(a.right, b.right) - std::max(a.left, b.left));
    const int64_t h = std::max(0, std::min(a.bottom, b.bottom) - std::max(a.top, b.top));
    return w * h;
}

int64_t DistanceSquared(const DockRect &a, const DockRect &b) {
    const int64_t dx = std::max({0, b.left - a.right, a.left - b.right});
    const int64_t dy = std::max({0, b.top - a.bottom, a.top - b.bottom});
    return dx * dx + dy * dy;
}

bool Near(int value, int edge) { return edge - kDockSnapDistance <= value && value <= edge + kDockSnapDistance; }

bool DragsLeft(int edge) { return edge == DockEdgeLeft || edge == DockEdgeTopLeft || edge == DockEdgeBottomLeft; }
bool DragsRight(int edge) { return edge == DockEdgeRight || edge == DockEdgeTopRight || edge == DockEdgeBottomRight; }
bool DragsTop(int edge) { return edge == DockEdgeTop || edge == DockEdgeTopLeft || edge == DockEdgeTopRight; }
bool DragsBottom(int edge) {
    return edge == DockEdgeBottom || edge == DockEdgeBottomLeft || edge == DockEdgeBottomRight;
}

// Sizing edge code from the edges that moved between two rectangles; 0 when
// none or opposite edges both moved (a move, not a size).
int EdgeFromChange(const DockRect &before, const DockRect &after) {
    const bool l = before.left != after.left, r = before.right != after.right;
    const bool t = before.top != after.top, b = before.bottom != after.bottom;
    if ((l && r) || (t && b))
        return 0;
    if (t && l) return DockEdgeTopLeft;
    if (t && r) return DockEdgeTopRight;
    if (b && l) return DockEdgeBottomLeft;
    if (b && r) return DockEdgeBottomRight;
    if (l) return DockEdgeLeft;
    if (r) return DockEdgeRight;
    if (t) return DockEdgeTop;
    if (b) return DockEdgeBottom;
    return 0;
}

// Places a top-level window so that its frame covers frame.
void SetFrameGeometry(QWidget *w, const DockRect &frame) {
    const QRect outer = w->frameGeometry();
    const QRect inner = w->geometry();
    if (frame.width() == outer.width() && frame.height() == outer.height()) {
        w->move(frame.left, frame.top);
        return;
    }
    const int ml = inner.left() - outer.left(), mt = inner.top() - outer.top();
    const int mr = outer.right() - inner.right(), mb = outer.bottom() - inner.bottom();
    w->setGeometry(frame.left + ml, frame.top + mt, std::max(0, frame.width() - ml - mr),
                   std::max(0, frame.height() - mt - mb));
}

// The hook of one window: a child object watching the window's moves and
// resizes. A framed window is moved by the window manager, which tells the
// program where the window went (often only once the button is up); such a
// change is snapped once the mouse buttons are up, the window has come to
// rest and the pointer is on the window (it was the user who moved it, not
// the window manager placing it). Changes the program makes itself are left
// alone, and so are the window system's reports of them: those come later,
// on a busy machine after the program has asked for yet another place, so a
// report is told apart by the frame it carries, not by when it comes.
class DockingFilter : public QObject {
public:
    explicit DockingFilter(QWidget *window) : QObject(window), window_(window) {
        setObjectName(QStringLiteral("vondrel-docking"));
        settle_.setParent(this);
        settle_.setSingleShot(true);
        settle_.setInterval(80);
        connect(&settle_, &QTimer::timeout, this, &DockingFilter::checkEnd);
        rest_ = DockRect::fromQRect(window->frameGeometry());
        window->installEventFilter(this);
    }
    ~DockingFilter() override {
        if (window_)
            window_->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != window_ || (event->type() != QEvent::Move && event->type() != QEvent::Resize))
            return false;
        const DockRect now = DockRect::fromQRect(window_->frameGeometry());
        if (!event->spontaneous()) {
            // The program's own move or resize (a drag step or a snap
            // included): the window system reports it later.
            rest_ = now;
            asked(now);
            return false;
        }
        if (reportsAsked(now) || IsWindowDragging(window_))
            return false;
        if (!active_) {
            if (now == rest_)
                return false; // the window system confirming the program's own change
            active_ = true;
            start_ = rest_;
        }
        settle_.start();
        return false;
    }

private:
    void checkEnd() {
        if (!window_)
            return;
        if (x11::PointerButtonDown().value_or(false)) {
            settle_.start();
            return;
        }
        active_ = false;
        const DockRect now = DockRect::fromQRect(window_->frameGeometry());
        if (now == rest_)
            return; // settled where the program put it
        const QPoint cursor = QCursor::pos();
        const QRect reach = now.toQRect().adjusted(-kPointerReach, -kPointerReach, kPointerReach, kPointerReach);
        if (!window_->isVisible() || !reach.contains(cursor)) {
            rest_ = now;
            return;
        }
        DockRect result = now;
        const bool sized = now.width() != start_.width() || now.height() != start_.height();
        std::optional<DockRect> snapped;
        if (!sized) {
            snapped = DockingSnapRect(CurrentDockScreens(), DockAction::Moving, 0, now, cursor,
                                      QPoint(now.left, now.top) - cursor);
        } else if (int edge = EdgeFromChange(start_, now)) {
            const QPoint corner(DragsLeft(edge) ? now.left : now.right, DragsTop(edge) ? now.top : now.bottom);
            snapped = DockingSnapRect(CurrentDockScreens(), DockAction::Sizing, edge, now, corner, QPoint());
        }
        if (snapped)
            result = *snapped;
        if (result != now)
            SetFrameGeometry(window_, result);
        rest_ = DockRect::fromQRect(window_->frameGeometry());
        if (!sized)
            SaveDockedWindowPositions();
    }

    // Notes a frame the program asked for.
    void asked(const DockRect &frame) {
        if (!asked_.empty() && asked_.back() == frame)
            return;
        asked_.push_back(frame);
        if (asked_.size() > kAskedKept) {
            asked_.pop_front();
            frontReported_ = false;
        }
    }

    // Whether a frame the window system reports is one the program asked for.
    // The window system reports the program's changes in the order they were
    // asked, so the ones asked before it are done with. The reported frame
    // itself stays until another frame is reported, as one change can come
    // as a move and a resize; a frame the program did not ask for (the
    // user's move) ends it.
    bool reportsAsked(const DockRect &frame) {
        const auto it = std::find(asked_.begin(), asked_.end(), frame);
        if (it == asked_.end()) {
            if (frontReported_) {
                asked_.pop_front();
                frontReported_ = false;
            }
            return false;
        }
        asked_.erase(asked_.begin(), it);
        frontReported_ = true;
        return true;
    }

    // How far outside the frame the pointer may be when the user lets go of
    // an edge.
    static constexpr int kPointerReach = 8;
    // How many of the program's changes may wait for their report at once.
    static constexpr size_t kAskedKept = 16;

    QPointer<QWidget> window_;
    QTimer settle_; // decides once the reports have stopped; a child of the hook, found with it
    DockRect rest_;  // the frame where the program last put the window or it last came to rest
    DockRect start_; // the frame when the user's move or resize began
    std::deque<DockRect> asked_; // frames the program asked for and not yet seen done with, oldest first
    bool frontReported_ = false; // the first of asked_ has been reported
    bool active_ = false;
};

DockingFilter *FilterOf(const QWidget *window) {
    return window ? window->findChild<DockingFilter *>(QStringLiteral("vondrel-docking"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

// The move loop of DragWindow: watches the application's mouse events until
// the left button is released.
class WindowDragger : public QObject {
public:
    WindowDragger(QWidget *window, QPoint pressedAt) : QObject(window), window_(window) {
        setObjectName(QStringLiteral("vondrel-drag"));
        // The offset is recorded as the move begins, from the window's frame
        // and the point where the button went down.
        offset_ = window->frameGeometry().topLeft() - pressedAt;
        qApp->installEventFilter(this);
    }
    ~WindowDragger() override {
        if (qApp)
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (finished_)
            return false;
        if (!window_) {
            finish();
            return false;
        }
        if (event->type() == QEvent::MouseMove) {
            auto *me = static_cast<QMouseEvent *>(event);
            if (!(me->buttons() & Qt::LeftButton)) {
                finish();
                return false;
            }
            step(me->globalPosition().toPoint());
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() != Qt::LeftButton)
                return false;
            step(me->globalPosition().toPoint());
            finish();
            return true;
        }
        return false;
    }

private:
    void step(QPoint cursor) {
        const QRect frame = window_->frameGeometry();
        const QPoint topLeft = cursor + offset_;
        DockRect rect{topLeft.x(), topLeft.y(), topLeft.x() + frame.width(), topLeft.y() + frame.height()};
        const bool hooked = FilterOf(window_) != nullptr;
        if (hooked) {
            if (auto snapped = DockingSnapRect(CurrentDockScreens(), DockAction::Moving, 0, rect, cursor, offset_))
                rect = *snapped;
        }
        if (rect.left != frame.x() || rect.top != frame.y())
            window_->move(rect.left, rect.top);
        if (hooked)
            SaveDockedWindowPositions();
    }

    void finish() {
        finished_ = true;
        qApp->removeEventFilter(this);
        deleteLater();
    }

public:
    bool finished() const { return finished_; }

private:
    QPointer<QWidget> window_;
    QPoint offset_;
    bool finished_ = false;
};

WindowDragger *DraggerOf(const QWidget *window) {
    return window ? window->findChild<WindowDragger *>(QStringLiteral("vondrel-drag"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

} // namespace

int NearestScreen(const std::vector<DockScreen> &screens, const DockRect &rect) {
    int best = -1;
    int64_t bestOverlap = 0;
    for (size_t i = 0; i < screens.size(); ++i) {
        const int64_t o = Overlap(rect, screens[i].area);
        if (o > bestOverlap) {
            bestOverlap = o;
            best = int(i);
        }
    }
    if (best >= 0)
        return best;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < screens.size(); ++i) {
        const int64_t d = DistanceSquared(rect, screens[i].area);
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return best;
}

std::optional<DockRect> DockingSnapRect(const std::vector<DockScreen> &screens, DockAction action, int edge,
                                        const DockRect &rect, QPoint cursor, QPoint offset) {
    const int index = NearestScreen(screens, rect);
    if (index < 0)
        return std::nullopt;
    const DockRect &work = screens[size_t(index)].work;
    DockRect r = rect;
    if (action == DockAction::Moving) {
        const int w = rect.width(), h = rect.height();
        r.left = cursor.x() + offset.x();
        r.top = cursor.y() + offset.y();
        r.right = r.left + w;
        r.bottom = r.top + h;
        if (Near(r.left, work.left)) {
            r.left = work.left;
            r.right = r.left + w;
        }
        if (Near(r.top, work.top)) {
            r.top = work.top;
            r.bottom = r.top + h;
        }
        if (Near(r.right, work.right)) {
            r.right = work.right;
            r.left = r.right - w;
        }
        if (Near(r.bottom, work.bottom)) {
            r.bottom = work.bottom;
            r.top = r.bottom - h;
        }
        return r;
    }
    if (edge < DockEdgeLeft || edge > DockEdgeBottomRight)
        return r;
    if (DragsLeft(edge)) {
        r.left = cursor.x();
        if (Near(r.left, work.left))
            r.left = work.left;
    }
    if (DragsRight(edge)) {
        r.right = cursor.x();
        if (Near(r.right, work.right))
            r.right = work.right;
    }
    if (DragsTop(edge)) {
        r.top = cursor.y();
        if (Near(r.top, work.top))
            r.top = work.top;
    }
    if (DragsBottom(edge)) {
        r.bottom = cursor.y();
        if (Near(r.bottom, work.bottom))
            r.bottom = work.bottom;
    }
    return r;
}

std::vector<DockScreen> CurrentDockScreens() {
    std::vector<DockScreen> result;
    for (QScreen *s : QGuiApplication::screens())
        result.push_back({DockRect::fromQRect(s->geometry()), DockRect::fromQRect(s->availableGeometry())});
    return result;
}

void DockingHook(QWidget *window) {
    if (!window)
        return;
    if (!FilterOf(window))
        new DockingFilter(window);
    core::ctx().app.Docked = true;
}

void DockingUnhook(QWidget *window) {
    delete FilterOf(window);
    core::ctx().app.Docked = false;
}

bool IsDockingHooked(const QWidget *window) { return FilterOf(window) != nullptr; }

void DragWindow(QWidget *window, QPoint pressedAt) {
    if (!window)
        return;
    window = window->window();
    if (WindowDragger *old = DraggerOf(window)) {
        if (!old->finished())
            return;
        delete old;
    }
    new WindowDragger(window, pressedAt);
}

bool IsWindowDragging(const QWidget *window) {
    WindowDragger *d = DraggerOf(window);
    return d && !d->finished();
}

} // namespace ui
