/*
 * Measures and paints the menus and menu bars that have an installed record, and hands everything
 * else to the base style. Each paint, size and metric override first calls styled() to find that
 * record and falls through to QProxyStyle when there is none. For a menu item, itemOf() then
 * builds the data that both measuring and painting use, so the two agree on text, separator and
 * picture. The action comes from the menu's styledAction(), as a style option carries none.
 * EnsureCoolMenuStyle() wraps the application's style in this one.
 */
#include "ui/coolmenu_style.h"

#include "ui/coolmenu.h"
#include "ui/coolmenu_paint.h"
#include "ui/fonts.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace ui {

namespace {

// The installed window of a menu or menu bar, and the action being styled.
struct Styled {
    // Null for a widget that is no CoolMenu or CoolMenuBar; the overrides take a null record as
    // the sign to leave the call to the base style.
    WndCoolMenu *record = nullptr;
    const QAction *action = nullptr;
    bool bar = false;
};

// A null widget fails both casts just as a foreign one does, so callers may pass on whatever
// widget the style was given.
Styled styled(const QWidget *widget) {
    Styled s;
    if (auto *menu = qobject_cast<const CoolMenu *>(widget)) {
        s.record = CoolMenuWindow(menu);
        s.action = menu->styledAction();
    } else if (auto *bar = qobject_cast<const CoolMenuBar *>(widget)) {
        s.record = CoolMenuWindow(bar);
        s.action = bar->styledAction();
        s.bar = true;
    }
    return s;
}

// Painting and measuring must both take their font from here: text drawn in another font than the
// measured one would not fit its item.
QFont menuFont(const WndCoolMenu *record, const QWidget *widget) {
    if (record && !record->FontName.isEmpty()) {
        return DesignFont(record->FontName, record->FontSize);
    }
    // Without a face of its own a menu draws in its window's font.
    if (record && record->hwnd)
        return record->hwnd->font();
    return widget ? widget->font() : QApplication::font();
}

CMyItemData itemOf(const Styled &s, const QStyleOptionMenuItem *option) {
    // Data already kept for the action is returned as it is; the rest builds the same data from
    // the caption.
    if (auto item = CoolMenuItem(s.action))
        return *item;
    CMyItemData item = CoolMenuParseCaption(s.action ? s.action->text() : option->text);
    item.bMainMenu = s.bar;
    // A title on the bar opens a menu too but is not marked as a submenu; only a popup item with a
    // menu of its own is.
    item.bTrueSub = !s.bar && s.action && s.action->menu();
    if (s.action && s.action->isSeparator())
        item.separator = true;
    // -1 stands for no picture, and drawControl tests for it. Bar titles and separators get it
    // without a search of the image list.
    item.iButton = s.bar || item.separator
                       ? -1
                       : CoolMenuFindImage(s.record ? s.record->ilHandle.data() : nullptr, item.sMenuText);
    return item;
}

// A standard picture of a style, read from it when first drawn or measured.
// Reading it means decoding image files, which at the first image of the
// process also loads the image format plugins.
class DeferredStandardIcon : public QIconEngine {
public:
    // Only the direction is taken from the caller's option, as the option need not live until the
    // picture is read; icon() builds a fresh option from it.
    DeferredStandardIcon(QStyle *style, QStyle::StandardPixmap which, Qt::LayoutDirection direction)
        : style_(style), which_(which), direction_(direction) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    // The style's own pictures exist; asking does not read them.
    bool isNull() override { return loaded_ && icon_.isNull(); }
    QString key() const override { return QStringLiteral("DeferredStandardIcon"); }
    // A copy made after loading carries the picture along; one made before reads it for itself
    // when first needed.
    QIconEngine *clone() const override { return new DeferredStandardIcon(*this); }

private:
    // The drawing and measuring methods go through here, so the first of them loads the picture
    // and later ones reuse it. loaded_ is set even if the style returns a null icon: the style is
    // then not asked again, and isNull() starts to report it.
    const QIcon &icon() {
        if (!loaded_) {
            // An icon can outlive the style it was made for, for instance after a change of style;
            // the guarded pointer is then null and the application's current style supplies the
            // picture.
            QStyle *style = style_ ? style_.data() : QApplication::style();
            QStyleOption option;
            option.direction = direction_;
            icon_ = style->standardIcon(which_, &option);
            loaded_ = true;
        }
        return icon_;
    }

    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    Qt::LayoutDirection direction_;
    QIcon icon_;
    bool loaded_ = false;
};

} // namespace

CoolMenuStyle::CoolMenuStyle(QStyle *base) : QProxyStyle(base) {}

QIcon CoolMenuStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                                  const QWidget *widget) const {
    if (standardIcon == SP_ToolBarHorizontalExtensionButton || standardIcon == SP_ToolBarVerticalExtensionButton) {
        // The direction the picture is chosen for, as the base style would take it.
        const Qt::LayoutDirection direction = option ? option->direction : QGuiApplication::layoutDirection();
        // The engine gets the base style and not this one: asked through this style, the picture
        // would come back deferred again and never be read. QIcon takes ownership of the engine.
        return QIcon(new DeferredStandardIcon(baseStyle(), standardIcon, direction));
    }
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

void CoolMenuStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                const QWidget *widget) const {
    const Styled s = styled(widget);
    auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    // mi is null when the option is of another type, and such a call goes on to the base style.
    if (s.record && (element == CE_MenuItem || element == CE_MenuBarItem) && mi) {
        const MenuPalette colors = MenuPalette::FromPalette(option->palette);
        const CMyItemData item = itemOf(s, mi);
        const bool grayed = !(option->state & State_Enabled);
        if (element == CE_MenuBarItem) {
            // Sunken is tested before Selected, so a title that is both is painted as open, not
            // merely hot.
            BarItemState state = BarItemState::Normal;
            if (option->state & State_Sunken)
                state = BarItemState::Open;
            else if (option->state & State_Selected)
                state = BarItemState::Hot;
            PaintMenuBarItem(*painter, option->rect, item.sMenuText, state, grayed, menuFont(s.record, widget),
                             s.record->ForeColor, colors);
            return;
        }
        MenuItemLook look;
        look.item = item;
        look.selected = option->state & State_Selected;
        look.grayed = grayed;
        // The checked flag counts only for an item that can be checked at all.
        look.checked = mi->checkType != QStyleOptionMenuItem::NotCheckable && mi->checked;
        look.complexChecks = s.record->ComplexChecks;
        look.fullSelect = s.record->FullSelect;
        look.rightToLeft = s.record->RightToLeft;
        look.selectColor = s.record->SelectColor;
        look.foreColor = s.record->ForeColor;
        look.font = menuFont(s.record, widget);
        // iButton counts from 0 and Picture() is asked for one more: an item with iButton 4 gets
        // Picture(5).
        if (item.iButton != -1 && s.record->ilHandle)
            look.picture = s.record->ilHandle->Picture(item.iButton + 1);
        PaintMenuItem(*painter, option->rect, look, colors);
        return;
    }
    // The parts of a bar or popup that no item covers get the menu colour, so they match the panel
    // behind the items.
    if (s.record && element == CE_MenuBarEmptyArea) {
        painter->fillRect(option->rect, MenuPalette::FromPalette(option->palette).menu);
        return;
    }
    if (s.record && (element == CE_MenuEmptyArea || element == CE_MenuTearoff)) {
        painter->fillRect(option->rect, MenuPalette::FromPalette(option->palette).menu);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void CoolMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                  const QWidget *widget) const {
    const Styled s = styled(widget);
    if (s.record) {
        const MenuPalette colors = MenuPalette::FromPalette(option->palette);
        switch (element) {
        case PE_PanelMenu:
        case PE_PanelMenuBar:
            painter->fillRect(option->rect, colors.menu);
            return;
        case PE_FrameMenu: {
            // The raised three-pixel border of a popup.
            const QRect r = option->rect;
            // The fill comes first and the two edges go over it, the second one pixel further in.
            // For a popup of 100 by 80 the inner edge runs round 98 by 78. The outer edge swaps in
            // the light and dkShadow colours, the inner one keeps the palette's own.
            painter->fillRect(r, colors.menu);
            MenuPalette outer = colors;
            outer.hilight = colors.light;
            outer.shadow = colors.dkShadow;
            DrawMenuEdge(*painter, r, MenuEdge::RaisedInner, outer);
            DrawMenuEdge(*painter, r.adjusted(1, 1, -1, -1), MenuEdge::RaisedInner, colors);
            return;
        }
        default:
            break;
        }
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QSize CoolMenuStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                      const QWidget *widget) const {
    const Styled s = styled(widget);
    auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (s.record && mi && (type == CT_MenuItem || type == CT_MenuBarItem)) {
        const CMyItemData item = itemOf(s, mi);
        const QFontMetrics fm(menuFont(s.record, widget));
        // The steps below build on each other: the room for a bar title is worked out from the
        // plain measure, and the separator's width is looked at last, after the check mark has
        // been added.
        QSize measured = MeasureMenuItem(item, fm);
        // A bar item's text moves when its menu is open: the item holds it
        // whole in either state.
        if (type == CT_MenuBarItem)
            measured = MenuBarItemRoom(measured, fm.height());
        // The system adds a check mark's width less one to what a popup
        // item asks for; the measure takes it off, so it is added here.
        if (type == CT_MenuItem && !measured.isEmpty())
            measured.setWidth(measured.width() + kCxMenuCheck - 1);
        // A separator spans the menu; an empty size would drop it.
        if (item.separator && measured.width() == 0)
            measured.setWidth(1);
        // A separator measured as 0 by 9 counts as empty, so it gets no check mark width and
        // leaves as 1 by 9. A popup item measured 100 wide leaves as 99 plus kCxMenuCheck.
        return measured;
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int CoolMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const {
    if (styled(widget).record) {
        switch (metric) {
        // Must match the border drawn for PE_FrameMenu: a smaller width would let items cover the
        // edges.
        case PM_MenuPanelWidth: return 3;
        case PM_MenuHMargin:
        case PM_MenuVMargin:
        case PM_MenuBarPanelWidth:
        case PM_MenuBarHMargin:
        case PM_MenuBarVMargin: return 0;
        case PM_MenuBarItemSpacing: return 6;
        default: break;
        }
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void EnsureCoolMenuStyle() {
    // Makes repeated calls harmless; without it each call would wrap the style once more.
    if (qobject_cast<CoolMenuStyle *>(QApplication::style()))
        return;
    // A new instance of the current style is made by name, because the proxy takes ownership of
    // its base and the application owns the one in force.
    QStyle *base = QStyleFactory::create(QApplication::style()->name());
    QApplication::setStyle(new CoolMenuStyle(base));
}

} // namespace ui
