#include "ui/position.h"

#include "base/colors.h"
#include "base/values.h"
#include "core/context.h"
#include "core/debuglog.h"
#include "core/regkeys.h"
#include "platform/registry.h"
#include "ui/x11.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QEvent>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace ui {

namespace {

const QString kRoot = QStringLiteral("-1");
// Title bar height assumed for a framed window whose frame is not known yet.
constexpr int kAssumedTitleBarHeight = 20;
// And the width of each of its other borders.
constexpr int kAssumedBorder = 2;
// How long the last stored place waits for the window system to agree with
// the toolkit, and how often it asks.
constexpr int kEndAgreementMs = 1000;
constexpr int kEndPollMs = 20;

bool IntersectsAny(const std::vector<DockRect> &monitors, const DockRect &r) {
    for (const DockRect &m : monitors) {
        if (std::max(r.left, m.left) < std::min(r.right, m.right) &&
            std::max(r.top, m.top) < std::min(r.bottom, m.bottom))
            return true;
    }
    return false;
}

DockRect TwipsToPixelRect(int64_t left, int64_t top, int64_t width, int64_t height) {
    const int64_t l = vb::TwipsToPixels(left), t = vb::TwipsToPixels(top);
    return {int(l), int(t), int(l + vb::TwipsToPixels(width)), int(t + vb::TwipsToPixels(height))};
}

bool NormalState(const QWidget *frm) {
    return !(frm->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// The windows save their position every second: a value already stored is
// not written again.
void SavePositionValue(const QString &name, const QString &value) {
    if (core::GetRegSetting(name, kRoot) != value)
        core::SaveSetting(name, value, QString(), kRoot, platform::HKEY_CURRENT_USER);
}

// A rectangle of every screen, in the toolkit's pixels, the primary's first.
std::vector<DockRect> EveryScreen(QRect (QScreen::*rectangle)() const) {
    std::vector<DockRect> rects;
    const QScreen *primary = QGuiApplication::primaryScreen();
    for (QScreen *s : QGuiApplication::screens()) {
        const DockRect r = DockRect::fromQRect((s->*rectangle)());
        if (s == primary)
            rects.insert(rects.begin(), r);
        else
            rects.push_back(r);
    }
    return rects;
}

// The work area of every screen (the screen less the desktop's panels, as
// the window manager publishes it), in the order of Monitors().
std::vector<DockRect> WorkAreas() { return EveryScreen(&QScreen::availableGeometry); }

// Puts a framed window's frame on its place once the window manager has
// framed it. Until then the frame's size is unknown, and whether the place
// asked for is taken as the frame's corner or as the client area's depends on
// which of the window's hints the window manager read first; a request the
// toolkit sent while the frame was being made can still move the window
// afterwards, and the toolkit's idea of where the window is may be left
// behind (it sends that idea along with its next resize). From the moment the
// window is shown, the X server is asked a few times a second where the
// window is; once it is framed and the window manager has stopped moving it,
// the window is moved to its place (or the toolkit told where it already is)
// until it has stayed there a moment. A move the program makes meanwhile, a
// move away from the place once it was reached (other than the toolkit's
// late request, off by the frame's extents), or the window made an icon,
// ends the watch. The watch's time counts from the frame's arrival, however
// late the window manager frames the window. Without a frame after a minute,
// after a few moves the window manager undoes, or off X, the window is left
// where it is.
class FramePlacer : public QObject {
public:
    explicit FramePlacer(QWidget *window) : QObject(window), window_(window) {
        setObjectName(QStringLiteral("vondrel-place"));
        poll_.setInterval(kPollMs);
        connect(&poll_, &QTimer::timeout, this, &FramePlacer::check);
        window->installEventFilter(this);
    }
    ~FramePlacer() override {
        if (window_)
            window_->removeEventFilter(this);
    }

    static FramePlacer *of(QWidget *window) {
        if (auto *p = window->findChild<FramePlacer *>(QStringLiteral("vondrel-place"), Qt::FindDirectChildrenOnly))
            return p;
        return new FramePlacer(window);
    }

    // A window not shown yet is watched from its Show event on.
    void aim(QPoint target) {
        target_ = target;
        if (window_->isVisible())
            restart();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == window_ && event->type() == QEvent::Show) {
            restart();
        } else if (watched == window_ && event->type() == QEvent::Hide) {
            poll_.stop();
        } else if (watched == window_ && event->type() == QEvent::Move && !event->spontaneous() &&
                   window_->pos() != target_) {
            // The program has put the window somewhere else since: that
            // place stands.
            finish();
        }
        return false;
    }

private:
    void restart() {
        polls_ = unframedPolls_ = still_ = moves_ = 0;
        reached_ = false;
        last_.reset();
        poll_.start();
    }

    void check() {
        if (!window_ || !window_->isVisible() || !x11::Available()) {
            poll_.stop();
            return;
        }
        if (window_->windowState() & Qt::WindowMinimized) {
            finish(); // the place the window manager gives it back at stands
            return;
        }
        QWindow *window = window_->windowHandle();
        if (!window) {
            finish();
            return;
        }
        // The watch's own time runs from the moment the window manager has
        // framed the window: on a busy machine the frame's extents can come
        // long after the window was shown, and a place set before they are
        // known is read against a frame the window does not have yet.
        const std::optional<x11::FramePlace> place = x11::FramePlaceOf(window_->winId());
        if (!place) {
            if (++unframedPolls_ >= kUnframedPolls)
                finish();
            return;
        }
        if (++polls_ >= kPolls) {
            finish();
            return;
        }
        // The server counts in device pixels, the toolkit and the stored
        // places in device-independent ones.
        const qreal ratio = window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1.0;
        const QPoint frame = (place->frame.toPointF() / ratio).toPoint();
        const QPoint extents = ((place->client - place->frame).toPointF() / ratio).toPoint();
        // Now that the window has its size and frame, its whole title bar is
        // brought into the work area (it was placed before its size was
        // known): the frame's side borders as wide as its left one.
        const QSize frameSize(window_->width() + 2 * extents.x(), window_->height() + extents.y() + extents.x());
        target_ = TitleBarInWorkArea(DockRect::fromQRect(QRect(target_, frameSize)), extents.y(), WorkAreas());
        const QPoint wanted = target_ + extents;
        // Nothing is done while the window manager is still moving the frame
        // (placing it, or showing it come back from an icon).
        const bool resting = last_ == frame;
        last_ = frame;
        if (!resting) {
            still_ = 0;
            return;
        }
        if (frame == target_)
            reached_ = true;
        if (frame == target_ && window->position() == wanted) {
            // Done once it has stayed there a moment: a request the toolkit
            // sent before the frame was made may still be on its way.
            if (++still_ >= kStillPolls)
                finish();
            return;
        }
        still_ = 0;
        if (reached_ && frame != target_ && frame != target_ - extents) {
            // Moved away from its place, and not by the title bar's height
            // that a late request of the toolkit's gives: the user's move
            // stands.
            finish();
            return;
        }
        if (++moves_ > kMoves) {
            finish(); // a window manager that puts it elsewhere has the last word
            return;
        }
        if (window->position() != wanted)
            window->setPosition(wanted); // the client area's corner, as the toolkit places it
        else
            x11::MoveFrameTo(window_->winId(), (target_.toPointF() * ratio).toPoint());
    }

    // Done: a restore from now on starts a watch of its own. The window is
    // left alone from here on (its events are no longer watched, so this
    // runs once), which the debug log traces.
    void finish() {
        poll_.stop();
        if (window_) {
            window_->removeEventFilter(this);
            core::WriteDebugLog(QStringLiteral("Place Window ") + window_->objectName() + QStringLiteral(" done"),
                                false, false);
        }
        setObjectName(QString());
        deleteLater();
    }

    static constexpr int kPollMs = 25;
    static constexpr int kPolls = 200;     // five seconds once framed
    static constexpr int kUnframedPolls = 2400; // a minute at least for the frame to come
    static constexpr int kStillPolls = 8;  // a fifth of a second in place
    static constexpr int kMoves = 4;

    QPointer<QWidget> window_;
    QTimer poll_;
    QPoint target_;
    int polls_ = 0;
    int unframedPolls_ = 0;
    int still_ = 0;
    int moves_ = 0;
    bool reached_ = false;       // seen resting on its place
    std::optional<QPoint> last_; // the frame's corner at the poll before
};

// Where the X server has a visible framed window's frame and client area, in
// the toolkit's device-independent pixels; nothing elsewhere.
std::optional<x11::FramePlace> ServerPlace(QWidget *frm) {
    if (!frm->isWindow() || !frm->isVisible() || (frm->windowFlags() & Qt::FramelessWindowHint) ||
        !x11::Available())
        return std::nullopt;
    std::optional<x11::FramePlace> place = x11::FramePlaceOf(frm->winId());
    if (!place)
        return std::nullopt;
    const QWindow *window = frm->windowHandle();
    const qreal ratio = window && window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1.0;
    place->client = (place->client.toPointF() / ratio).toPoint();
    place->frame = (place->frame.toPointF() / ratio).toPoint();
    return place;
}

// The frame's top-left of a window: the toolkit's, except where the toolkit
// still holds the client area's corner that the X server reports for the
// framed window (its idea can lag behind by the frame's extents after the
// window manager placed it): then the frame's corner the server reports. A
// move the program has just asked for is not yet known to the server, so the
// toolkit's place stands whenever it differs from the server's.
// The windows save their place every second, and each answer of the server
// costs three round trips: an answer is used again while the toolkit's idea
// of the window stays as it was when it came. Every move or resize of a
// framed window reaches the toolkit (the window manager tells the client of
// a move of its frame), and a change of the frame's extents changes the
// toolkit's frame geometry; the server is asked again in any case after a
// while. A window not framed yet has no answer to keep.
struct ServerPlaceMemo {
    QPointer<QWidget> window;
    WId id = 0;
    QRect geometry, frame;
    Qt::WindowStates state;
    x11::FramePlace place;
    QDeadlineTimer expiry;
};
constexpr int kServerPlaceKeptMs = 10000;

std::optional<x11::FramePlace> KeptServerPlace(QWidget *frm) {
    static ServerPlaceMemo memo;
    if (memo.window == frm && memo.id == frm->winId() && memo.geometry == frm->geometry() &&
        memo.frame == frm->frameGeometry() && memo.state == frm->windowState() && frm->isVisible() &&
        !memo.expiry.hasExpired())
        return memo.place;
    const std::optional<x11::FramePlace> place = ServerPlace(frm);
    memo.window = place ? frm : nullptr;
    if (place) {
        memo.id = frm->winId();
        memo.geometry = frm->geometry();
        memo.frame = frm->frameGeometry();
        memo.state = frm->windowState();
        memo.place = *place;
        memo.expiry = QDeadlineTimer(kServerPlaceKeptMs);
    }
    return place;
}

QPoint FrameCorner(QWidget *frm) {
    const QPoint pos = frm->pos();
    if (const std::optional<x11::FramePlace> place = KeptServerPlace(frm))
        if (pos == place->client && place->frame != place->client)
            return place->frame;
    return pos;
}

// The frame's top-left of a window whose place is stored for the last time.
// The toolkit's idea can lag either way: behind a move the user has just made
// (the window system's report still waiting while the program ends) or ahead
// of one the program has just asked for (not yet carried out). So the
// server is asked until it agrees with the toolkit, which a move of the
// program's own soon makes it do; what the server shows after a second is
// where the window is.
QPoint EndFrameCorner(QWidget *frm) {
    const QPoint pos = frm->pos();
    const QDeadlineTimer deadline(kEndAgreementMs);
    for (;;) {
        const std::optional<x11::FramePlace> place = ServerPlace(frm);
        if (!place)
            return pos;
        if (pos == place->frame || pos == place->client || deadline.hasExpired())
            return place->frame;
        QThread::msleep(kEndPollMs);
    }
}

// Every screen, in the toolkit's pixels, the primary first.
std::vector<DockRect> Monitors() { return EveryScreen(&QScreen::geometry); }

bool Framed(const QWidget *w) { return !(w->windowFlags() & Qt::FramelessWindowHint); }

// The height of a window's title bar: the top of its frame as the window
// manager made it; before it has framed the window, the usual title bar's
// height for a framed window.
int TitleBarHeightOf(const QWidget *frm) {
    const int frameTop = frm->geometry().y() - frm->frameGeometry().y();
    return frameTop > 0 ? frameTop : (Framed(frm) ? kAssumedTitleBarHeight : 0);
}

void WritePositionValues(const QString &name, int64_t left, int64_t top) {
    SavePositionValue(QStringLiteral("FormLeft") + name, QString::number(left));
    SavePositionValue(QStringLiteral("FormTop") + name, QString::number(top));
}

// Stores the frame's corner pos; a place whose title bar would reach above
// the screen is stored moved down onto it, one whose title bar would lie
// outside the work area moved into it.
void WritePosition(QWidget *frm, QPoint pos) {
    const QSize size = frm->frameGeometry().size();
    const int titleBar = TitleBarHeightOf(frm);
    const int top = TitleBarOnScreenTop(DockRect{pos.x(), pos.y(), pos.x() + size.width(), pos.y() + size.height()},
                                        titleBar, Monitors());
    const DockRect frame{pos.x(), top, pos.x() + size.width(), top + size.height()};
    const QPoint corner = TitleBarInWorkArea(frame, titleBar, WorkAreas());
    WritePositionValues(frm->objectName(), vb::PixelsToTwips(corner.x()), vb::PixelsToTwips(corner.y()));
}

// A stored position: the text as the validated read gives it, converted as
// a whole number. A text that is no number leaves 0.
int64_t ReadPosition(const QString &name) {
    const std::optional<QString> text =
        core::GetSetting(name, QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("1"), -1, kRoot);
    if (!text)
        return 0;
    const std::optional<double> value = vb::ToDouble(*text);
    if (!value)
        return 0;
    const double rounded = vb::Round(*value);
    if (rounded < -1e15 || rounded > 1e15)
        return 0;
    return int64_t(rounded);
}

QWidget *TopLevelNamed(const QString &name) {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            return w;
    return nullptr;
}

namespace {

// The main window with its size and place settled. A hidden main window
// keeps them waiting until it is shown (its size is measured in fonts it
// would otherwise not need); a window placed beside it asks for them now
// through its PlaceIfDue().
QWidget *SettledMainWindow() {
    QWidget *w = TopLevelNamed(QStringLiteral("frmMain"));
    if (w && w->metaObject()->indexOfMethod("PlaceIfDue()") >= 0)
        QMetaObject::invokeMethod(w, "PlaceIfDue", Qt::DirectConnection);
    return w;
}

} // namespace

// A window's frame; for a framed window whose frame the window manager has
// not made yet, the frame it will get: windows here are placed by their
// frame's corner, so the frame keeps the corner and adds a title bar and
// borders to the client area.
DockRect FrameOf(const QWidget *w) {
    QRect r = w->frameGeometry();
    if (Framed(w) && r == w->geometry())
        r.adjust(0, 0, 2 * kAssumedBorder, kAssumedTitleBarHeight + kAssumedBorder);
    return DockRect::fromQRect(r);
}

// No stored place: either value missing (or empty).
bool HasStoredPlace(const QString &name) {
    return !core::GetRegSetting(QStringLiteral("FormLeft") + name, kRoot).isEmpty() &&
           !core::GetRegSetting(QStringLiteral("FormTop") + name, kRoot).isEmpty();
}

// Puts a window without a stored place beside the main window, with the size
// it has now.
void PlaceBesideMain(QWidget *frm, const QWidget *mainWindow) {
    FirstPlaceInput in;
    in.mainWindow = FrameOf(mainWindow);
    const QRect mainRect = in.mainWindow.toQRect();
    const QScreen *screen = QGuiApplication::screenAt(mainRect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    in.screen = DockRect::fromQRect(screen->availableGeometry());
    for (const char *name : {"frmGraph", "frmDiskInfo"}) {
        const QWidget *other = TopLevelNamed(QString::fromLatin1(name));
        if (other && other != frm && other->isVisible())
            in.others.push_back(FrameOf(other));
    }
    const DockRect own = FrameOf(frm);
    in.width = own.width();
    in.height = own.height();
    // The frame's corner (a frame still to be made is put there once known).
    const QPoint target = FirstPlaceBesideMain(in);
    frm->move(target);
    // A window that exists natively but is not framed yet takes that move as
    // the place of its client area: the frame would come with its title bar
    // above the place, above the screen beside a main window at the top. It
    // is asked for its frame's corner at the same place (which the toolkit
    // then keeps when it shows the window).
    QWindow *window = frm->windowHandle();
    if (window && Framed(frm) && frm->frameGeometry() == frm->geometry())
        window->setFramePosition(target);
    if (Framed(frm))
        FramePlacer::of(frm)->aim(target);
}

// Places a window without a stored place when it is shown, at the size it
// has then, and once more as soon as the code that showed it is done, when
// its layout has changed its size meanwhile: once in all.
class FirstPlacer : public QObject {
public:
    explicit FirstPlacer(QWidget *window) : QObject(window), window_(window) {
        setObjectName(QStringLiteral("vondrel-first-place"));
        window->installEventFilter(this);
    }

    static void arm(QWidget *window) {
        if (window->isVisible()) {
            if (const QWidget *mainWindow = SettledMainWindow())
                PlaceBesideMain(window, mainWindow);
            return;
        }
        if (!window->findChild<FirstPlacer *>(QStringLiteral("vondrel-first-place"), Qt::FindDirectChildrenOnly))
            new FirstPlacer(window);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == window_ && event->type() == QEvent::Show) {
            window_->removeEventFilter(this);
            setObjectName(QString());
            place();
            const QSize placed = window_->size();
            QTimer::singleShot(0, this, [this, placed] {
                if (window_ && window_->isVisible() && window_->size() != placed)
                    place();
                deleteLater();
            });
        }
        return false;
    }

private:
    void place() {
        if (const QWidget *mainWindow = SettledMainWindow())
            PlaceBesideMain(window_, mainWindow);
    }

    QPointer<QWidget> window_;
};

} // namespace

PositionRuleResult RestorePositionRule(const PositionRuleInput &in) {
    int64_t left = in.storedLeft;
    int64_t top = in.storedTop;
    PositionRuleResult out;

    // The monitor test: the main window's rectangle, or this window's with
    // the left just set.
    DockRect tested;
    if (in.mainWindow)
        tested = *in.mainWindow;
    else
        tested = TwipsToPixelRect(left, in.windowTop, in.windowWidth, in.windowHeight);
    out.onMonitor = IntersectsAny(in.monitors, tested);

    int64_t resultTop;
    if (top <= in.screenHeight) {
        resultTop = top;
    } else {
        left = 100;
        top = 100;
        resultTop = 100;
    }
    int64_t resultLeft;
    if (out.onMonitor) {
        resultLeft = left;
    } else if (left + in.windowWidth >= 0 && left <= in.screenWidth) {
        resultLeft = left;
    } else {
        resultLeft = 100;
        resultTop = 100;
    }

    // A window that would lie on no screen at all, or whose title bar would,
    // is brought back.
    if (!in.monitors.empty()) {
        const DockRect whole = TwipsToPixelRect(resultLeft, resultTop, in.windowWidth, in.windowHeight);
        DockRect titleBar = whole;
        titleBar.bottom = std::min(whole.bottom, whole.top + in.titleBarHeight);
        const bool titleBarShown = in.titleBarHeight <= 0 || IntersectsAny(in.monitors, titleBar);
        if (!IntersectsAny(in.monitors, whole) || !titleBarShown) {
            resultLeft = 100;
            resultTop = 100;
            if (!IntersectsAny(in.monitors, TwipsToPixelRect(100, 100, in.windowWidth, in.windowHeight))) {
                const DockRect &primary = in.monitors.front();
                resultLeft = vb::PixelsToTwips(primary.left) + 100;
                resultTop = vb::PixelsToTwips(primary.top) + 100;
            }
        }
    }
    // A title bar that would reach above the screen the window lies on comes
    // down onto it, and one outside the work area (under a panel, beyond an
    // edge) into it.
    if (in.titleBarHeight > 0) {
        const DockRect whole = TwipsToPixelRect(resultLeft, resultTop, in.windowWidth, in.windowHeight);
        const int top = TitleBarOnScreenTop(whole, in.titleBarHeight, in.monitors);
        if (top != whole.top) {
            resultTop = vb::PixelsToTwips(top);
            out.titleBarMoved = true;
        }
        const DockRect onScreen{whole.left, top, whole.right, top + whole.height()};
        QPoint corner =
            TitleBarInWorkArea(onScreen, in.titleBarHeight, in.workAreas.empty() ? in.monitors : in.workAreas);
        // A window whose size is still to come is not moved left for a width
        // it may not have.
        if (!in.sizeFinal && corner.x() < onScreen.left)
            corner.setX(onScreen.left);
        if (corner.x() != onScreen.left) {
            resultLeft = vb::PixelsToTwips(corner.x());
            out.titleBarMoved = true;
        }
        if (corner.y() != onScreen.top) {
            resultTop = vb::PixelsToTwips(corner.y());
            out.titleBarMoved = true;
        }
    }
    out.left = resultLeft;
    out.top = resultTop;
    return out;
}

int TitleBarOnScreenTop(const DockRect &frame, int titleBarHeight, const std::vector<DockRect> &monitors) {
    if (titleBarHeight <= 0)
        return frame.top;
    auto across = [&](const DockRect &m) {
        return std::max(frame.left, m.left) < std::min(frame.right, m.right);
    };
    std::optional<int> lowered;
    for (const DockRect &m : monitors) {
        if (!across(m))
            continue;
        if (m.top <= frame.top && frame.top < m.bottom)
            return frame.top;
        // A screen the frame lies on below its top edge.
        if (m.top > frame.top && m.top < frame.bottom)
            lowered = lowered ? std::min(*lowered, m.top) : m.top;
    }
    return lowered.value_or(frame.top);
}

QPoint TitleBarInWorkArea(const DockRect &frame, int titleBarHeight, const std::vector<DockRect> &workAreas) {
    const QPoint corner(frame.left, frame.top);
    if (titleBarHeight <= 0 || workAreas.empty())
        return corner;
    QRegion work;
    for (const DockRect &a : workAreas)
        work += a.toQRect();
    const auto inside = [&](QPoint at) {
        return QRegion(QRect(at.x(), at.y(), frame.width(), titleBarHeight)).subtracted(work).isEmpty();
    };
    // A frame on no work area at all (on a screen that is gone) has nothing
    // to go by.
    if (inside(corner) || !work.intersects(frame.toQRect()))
        return corner;
    // The frame's corner moved into one work area, along one axis or both.
    const auto intoX = [&](const DockRect &a) { return std::max(a.left, std::min(frame.left, a.right - frame.width())); };
    const auto intoY = [&](const DockRect &a) { return std::max(a.top, std::min(frame.top, a.bottom - titleBarHeight)); };
    const auto moved = [&](QPoint at) {
        const int64_t dx = int64_t(at.x()) - frame.left, dy = int64_t(at.y()) - frame.top;
        return dx * dx + dy * dy;
    };
    std::optional<QPoint> nearest;
    for (const DockRect &a : workAreas)
        for (const QPoint at : {QPoint(intoX(a), intoY(a)), QPoint(frame.left, intoY(a)), QPoint(intoX(a), frame.top)})
            if (inside(at) && (!nearest || moved(at) < moved(*nearest)))
                nearest = at;
    if (nearest)
        return *nearest;
    // No place holds it whole (a frame wider than the work area): into the
    // area with most of the title bar, else of the frame.
    const DockRect titleBar{frame.left, frame.top, frame.right, frame.top + titleBarHeight};
    const auto shared = [](const DockRect &a, const DockRect &b) -> int64_t {
        const int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
        const int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
        return w > 0 && h > 0 ? w * h : 0;
    };
    const auto rank = [&](const DockRect &a) { return std::make_pair(shared(a, titleBar), shared(a, frame)); };
    const DockRect *best = &workAreas.front();
    for (const DockRect &a : workAreas)
        if (rank(a) > rank(*best))
            best = &a;
    return {intoX(*best), intoY(*best)};
}

namespace {

bool Overlap(const DockRect &a, const DockRect &b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

bool Within(const DockRect &r, const DockRect &area) {
    return r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom;
}

DockRect RectAt(int x, int y, int width, int height) { return {x, y, x + width, y + height}; }

// The rectangle moved as little as it takes to lie on the area (its top-left
// corner on the area when it is larger).
DockRect OntoArea(const DockRect &r, const DockRect &area) {
    const int x = std::max(area.left, std::min(r.left, area.right - r.width()));
    const int y = std::max(area.top, std::min(r.top, area.bottom - r.height()));
    return RectAt(x, y, r.width(), r.height());
}

} // namespace

QPoint FirstPlaceBesideMain(const FirstPlaceInput &in) {
    const DockRect &m = in.mainWindow;
    const int w = std::max(in.width, 0), h = std::max(in.height, 0);
    const int gap = kFirstPlaceGap;
    // The steps along a side: from the main window's edge, then past each
    // other window that lies further along.
    // (A main window reaching past the screen's edge starts them on the screen.)
    std::vector<int> downs{std::max(m.top, in.screen.top)}, acrosses{std::max(m.left, in.screen.left)};
    for (const DockRect &o : in.others) {
        if (o.bottom + gap > downs.front())
            downs.push_back(o.bottom + gap);
        if (o.right + gap > acrosses.front())
            acrosses.push_back(o.right + gap);
    }
    std::sort(downs.begin() + 1, downs.end());
    std::sort(acrosses.begin() + 1, acrosses.end());
    std::vector<std::vector<DockRect>> sides(4);
    for (int y : downs) {
        sides[0].push_back(RectAt(m.right + gap, y, w, h));     // right
        sides[1].push_back(RectAt(m.left - gap - w, y, w, h));  // left
    }
    for (int x : acrosses) {
        sides[2].push_back(RectAt(x, m.bottom + gap, w, h));    // below
        sides[3].push_back(RectAt(x, m.top - gap - h, w, h));   // above
    }
    auto clear = [&](const DockRect &r) {
        if (Overlap(r, m))
            return false;
        for (const DockRect &o : in.others)
            if (Overlap(r, o))
                return false;
        return true;
    };
    for (const auto &side : sides)
        for (const DockRect &r : side)
            if (Within(r, in.screen) && clear(r))
                return {r.left, r.top};
    for (const auto &side : sides) {
        const DockRect r = OntoArea(side.front(), in.screen);
        if (!Overlap(r, m))
            return {r.left, r.top};
    }
    const DockRect corner = OntoArea(RectAt(in.screen.right - w, in.screen.top, w, h), in.screen);
    return {corner.left, corner.top};
}

void SaveFormPosition(QWidget *frm) {
    if (!frm || !frm->isVisible() || !NormalState(frm))
        return;
    WritePosition(frm, FrameCorner(frm));
}

void SaveFormPositionOnUnload(QWidget *frm) {
    if (!frm || !NormalState(frm))
        return;
    WritePosition(frm, EndFrameCorner(frm));
}

void RestoreFormPosition(QWidget *frm) {
    if (!frm)
        return;
    // A window opened for the first time does not cover the main window.
    const QWidget *mainForFirst = SettledMainWindow();
    if (mainForFirst && mainForFirst != frm && frm->objectName() != QLatin1String("frmMain") &&
        !HasStoredPlace(frm->objectName())) {
        FirstPlacer::arm(frm);
        return;
    }
    PositionRuleInput in;
    const QScreen *primary = QGuiApplication::primaryScreen();
    in.monitors = Monitors();
    in.workAreas = WorkAreas();
    if (primary) {
        in.screenWidth = vb::PixelsToTwips(primary->geometry().width());
        in.screenHeight = vb::PixelsToTwips(primary->geometry().height());
    }
    const QString name = frm->objectName();
    in.storedLeft = ReadPosition(QStringLiteral("FormLeft") + name);
    in.storedTop = ReadPosition(QStringLiteral("FormTop") + name);
    const QRect frame = frm->frameGeometry();
    in.windowTop = vb::PixelsToTwips(frame.y());
    in.windowWidth = vb::PixelsToTwips(frame.width());
    in.windowHeight = vb::PixelsToTwips(frame.height());
    // Before the window manager has framed the window its frame is unknown:
    // a framed window is then given the usual title bar's height.
    const int frameTop = frm->geometry().y() - frame.y();
    const bool framed = Framed(frm);
    in.titleBarHeight = TitleBarHeightOf(frm);
    in.sizeFinal = frm->isVisible();
    QWidget *mainWindow = SettledMainWindow();
    if (mainWindow && mainWindow != frm)
        in.mainWindow = DockRect::fromQRect(mainWindow->frameGeometry());

    const PositionRuleResult out = RestorePositionRule(in);
    core::ctx().app.FormOnMonitor = out.onMonitor;
    // A stored place whose title bar lay above the screen is not kept.
    if (out.titleBarMoved)
        WritePositionValues(name, out.left, out.top);
    // The stored place is the frame's corner, as saved. A window that exists
    // natively but is not framed yet would take a plain move as the place of
    // its client area (and creep up by the title bar at every start): its
    // frame is placed explicitly.
    const QPoint target(int(vb::TwipsToPixels(out.left)), int(vb::TwipsToPixels(out.top)));
    // A framed window that is not shown yet, or shown but not framed yet, is
    // put on its place for good once its frame is known.
    const bool awaitingFrame = framed && frameTop <= 0;
    if (framed && (awaitingFrame || !frm->isVisible()))
        FramePlacer::of(frm)->aim(target);
    if (frm->isVisible() && (awaitingFrame || frame.topLeft() == target))
        return;
    if (QWindow *window = frm->windowHandle())
        window->setFramePosition(target);
    else
        frm->move(target);
}

void SaveDockedWindowPositions() {
    for (const char *name : {"frmMain", "frmGraph", "frmDiskInfo"})
        if (QWidget *w = TopLevelNamed(QString::fromLatin1(name)))
            SaveFormPosition(w);
}

} // namespace ui
