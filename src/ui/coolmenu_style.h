// The application's menu style: over the platform's own style, it measures
// and paints the menus of windows that installed the owner-drawn menus
// (coolmenu.h) and leaves every other widget to the platform's style.
#pragma once

#include <QProxyStyle>

namespace ui {

class CoolMenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit CoolMenuStyle(QStyle *base = nullptr);

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    // The extension button's picture (every menu bar makes the button when it
    // is built; it shows only when the bar's items do not fit) is the base
    // style's, read the first time it is drawn.
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};

// Puts the menu style in force for the application, once.
void EnsureCoolMenuStyle();

} // namespace ui
