/*
 * Changes a top-level window's opacity, frame and sizing through Qt properties and window flags.
 * The level text is turned into an alpha, which MakeTransparent() checks and applies. The flag
 * functions work out a complete flag set first and set it in one call, because setting flags hides
 * a visible window.
 */
#include "ui/appearance.h"

#include "base/values.h"
#include "ui/x11.h"

#include <QBoxLayout>
#include <QVariant>
#include <QWidget>

namespace ui {

// Only the exact text "0" leaves the translucent mode. Level "4" gives alpha 155; level "11" gives
// -20, which MakeTransparent() refuses, leaving the window as it was.
void ApplyTransparency(QWidget *window, const QString &level) {
    if (level == QLatin1String("0")) {
        MakeOpaque(window);
        return;
    }
    // The alpha is a whole number; a level too large for one changes nothing.
    const std::optional<int16_t> alpha = vb::ToInt(255.0 - 25.0 * vb::Val(level));
    if (!alpha)
        return;
    MakeTransparent(window, *alpha);
}

long MakeTransparent(QWidget *window, int alpha) {
    if (alpha < 0 || alpha > 255)
        return 1;
    if (!window)
        return 2;
    window->setProperty("Layered", true);
    window->setWindowOpacity(alpha / 255.0);
    return 0;
}

long MakeOpaque(QWidget *window) {
    if (!window)
        return 2;
    window->setProperty("Layered", false);
    window->setWindowOpacity(1.0);
    return 0;
}

void SetBorder(QWidget *window, long style, bool clipControls, bool controlBox, bool maxButton, bool minButton,
               bool showInTaskbar, bool whatsThis) {
    Q_UNUSED(clipControls); // children never paint over each other here
    Q_UNUSED(showInTaskbar); // a window of its own is listed by the desktop's taskbar anyway
    if (!window)
        return;
    // The flags below are built from nothing, so a stay-on-top or stay-on-bottom setting would be
    // lost if it were not carried over.
    const Qt::WindowFlags kept =
        window->windowFlags() & (Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint);

    Qt::WindowFlags flags = Qt::CustomizeWindowHint;
    bool known = true;
    switch (style) {
    case 0:
        flags = Qt::Window | Qt::FramelessWindowHint;
        break;
    case 1:
    case 2:
        flags |= Qt::Window | Qt::WindowTitleHint;
        break;
    case 3:
        flags |= Qt::Dialog | Qt::WindowTitleHint;
        break;
    case 4:
    case 5:
        flags |= Qt::Tool | Qt::WindowTitleHint;
        break;
    default:
        flags = Qt::Window | Qt::FramelessWindowHint;
        known = false;
        break;
    }
    if (controlBox)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (maxButton)
        flags |= Qt::WindowMaximizeButtonHint;
    if (minButton)
        flags |= Qt::WindowMinimizeButtonHint;
    if (whatsThis)
        flags |= Qt::WindowContextHelpButtonHint;
    flags |= kept;

    const bool wasVisible = window->isVisible();
    const QPoint pos = window->pos();
    // Equal flags are not set again, which spares a visible window being hidden and shown. The
    // position was read beforehand, as the window may not keep it through the change.
    if (window->windowFlags() != flags) {
        window->setWindowFlags(flags); // hides the window
        window->move(pos);
    }
    // An unknown style does not bring up a window that was hidden; it only shows again one that
    // was visible.
    if (known || wasVisible)
        window->show();
    window->setProperty("BorderStyle", QVariant::fromValue(int(style)));
}

void HoldLayoutSize(QWidget *window) {
    QLayout *layout = window ? window->layout() : nullptr;
    if (!layout)
        return;
    // The layout sets the window's minimum and maximum to its size hint; a
    // width the window asked for stays its least width.
    if (auto *box = qobject_cast<QBoxLayout *>(layout); box && window->minimumWidth() > 0)
        box->addStrut(window->minimumWidth());
    // Comes after the minimum width is read, since from here on the layout overwrites it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool IsFullScreenActive() { return x11::ActiveWindowFullScreen().value_or(false); }

// Adds to the flags the window has, where SetBorder() builds them anew. It does not show the
// window again.
void OfferNoMaximize(QWidget *window, bool minButton) {
    Qt::WindowFlags flags = window->windowFlags() | Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    flags &= ~Qt::WindowMaximizeButtonHint;
    flags.setFlag(Qt::WindowMinimizeButtonHint, minButton);
    window->setWindowFlags(flags);
}

} // namespace ui
