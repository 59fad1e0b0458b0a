#include "ui/position.h"

#include "base/colors.h"
#include "base/values.h"
#include "core/context.h"
#include "core/regkeys.h"
#include "platform/registry.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace ui {

namespace {

const QString kRoot = QStringLiteral("-1");
// Title bar height assumed for a framed window whose frame is not known yet.
constexpr int kAssumedTitleBarHeight = 20;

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

void WritePosition(QWidget *frm) {
    const QString name = frm->objectName();
    const QPoint pos = frm->pos(); // the frame's top-left for a window
    SavePositionValue(QStringLiteral("FormLeft") + name, QString::number(vb::PixelsToTwips(pos.x())));
    SavePositionValue(QStringLiteral("FormTop") + name, QString::number(vb::PixelsToTwips(pos.y())));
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
    out.left = resultLeft;
    out.top = resultTop;
    return out;
}

void SaveFormPosition(QWidget *frm) {
    if (!frm || !frm->isVisible() || !NormalState(frm))
        return;
    WritePosition(frm);
}

void SaveFormPositionOnUnload(QWidget *frm) {
    if (!frm || !NormalState(frm))
        return;
    WritePosition(frm);
}

void RestoreFormPosition(QWidget *frm) {
    if (!frm)
        return;
    PositionRuleInput in;
    const QScreen *primary = QGuiApplication::primaryScreen();
    for (QScreen *s : QGuiApplication::screens()) {
        DockRect r = DockRect::fromQRect(s->geometry());
        if (s == primary)
            in.monitors.insert(in.monitors.begin(), r);
        else
            in.monitors.push_back(r);
    }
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
    const bool framed = !(frm->windowFlags() & Qt::FramelessWindowHint);
    in.titleBarHeight = frameTop > 0 ? frameTop : (framed ? kAssumedTitleBarHeight : 0);
    QWidget *mainWindow = TopLevelNamed(QStringLiteral("frmMain"));
    if (mainWindow && mainWindow != frm)
        in.mainWindow = DockRect::fromQRect(mainWindow->frameGeometry());

    const PositionRuleResult out = RestorePositionRule(in);
    core::ctx().app.FormOnMonitor = out.onMonitor;
    // The stored place is the frame's corner, as saved. A window that exists
    // natively but is not framed yet would take a plain move as the place of
    // its client area (and creep up by the title bar at every start): its
    // frame is placed explicitly.
    const QPoint target(int(vb::TwipsToPixels(out.left)), int(vb::TwipsToPixels(out.top)));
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
