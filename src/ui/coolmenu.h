// Owner-drawn menus: a window takes part with one call, CoolMenuInstall; from
// then on its menu bar and every popup menu made by the menu factory below are
// measured and painted by the application's menu style (coolmenu_style.h):
// flat items, pictures from the window's image list, drawn check and bullet
// marks, titled separators, help texts and hot tracking of the menu bar.
//
// A menu item's caption may carry a small mini-language:
//   "|help|text"  the text between the first two bars is the help text, the
//                 rest is shown (what stands before the first bar is not);
//   "-" / "-Title" a separator, with an optional title;
//   "#text"        a check-mark item; "*text" a bullet item;
//   "&1 name"      (ampersand, digit 1..9, blank) a numbered bullet item;
//   "!text"        an item that takes no room at all.
// The action's own text keeps the caption as written.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QAction;

namespace ui {

// ---- Captions ------------------------------------------------------------------

// The record of one owner-drawn item.
struct CMyItemData {
    bool bTrueSub = false;    // opens a submenu and lies in a popup menu
    QString sMenuHelp;        // help text
    bool bAsMark = false;     // shows a mark instead of a picture
    bool bAsCheck = false;    // the mark is a check (else a bullet)
    bool bMainMenu = false;   // lies in the menu bar
    int iButton = -1;         // 0-based picture index, -1 none (always -1 in the bar)
    bool separator = false;
    QString sMenuText;        // what is drawn: may hold a tab and shortcut, and "&" before the access key
};

// Reads a caption by the mini-language. A caption with a single "|" (no
// closing bar) is shown whole, without help text.
CMyItemData CoolMenuParseCaption(const QString &caption);
// The caption that reads back as the same record.
QString CoolMenuCaptionText(const CMyItemData &item);
// An item whose text starts with "!" takes no room.
bool CoolMenuInvisible(const CMyItemData &item);

// ---- Access keys ---------------------------------------------------------------

struct MenuCharItem {
    QString text;          // sMenuText; items without a record take no part
    bool ownerDrawn = true;
    bool highlighted = false;
};
enum class MenuCharAction { None, Execute, Select };
struct MenuCharResult {
    MenuCharAction action = MenuCharAction::None;
    int position = -1;
};
// A typed character against a popup's items: one match executes it, several
// select the highlighted one when it matches, else the first; none leaves
// the key alone.
MenuCharResult CoolMenuOnMenuChar(QChar typed, const QList<MenuCharItem> &items);

// ---- Help and pictures ---------------------------------------------------------

// Raised for the item under selection: caption, help text, enabled.
class HelpCallBack : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void RaiseHelpEvent(const QString &caption, const QString &help, bool enabled) {
        emit MenuHelp(caption, help, enabled);
    }
signals:
    void MenuHelp(const QString &caption, const QString &help, bool enabled);
};

// A window's menu pictures: child objects named <list name>_1.. <list name>_n,
// each with the properties "Tag" (text) and "Picture" (16 x 16 QImage).
class ImageList : public QObject {
    Q_OBJECT
public:
    explicit ImageList(const QString &name, QObject *parent = nullptr);
    // Adds an image; returns its 1-based index.
    int Add(const QString &tag, const QImage &picture);
    // Adds an image painted the first time it is asked for (a menu that
    // nobody opens needs no pictures); returns its 1-based index.
    int Add(const QString &tag, std::function<QImage()> paint);
    int Count() const;
    // 1-based; empty for an index outside the list.
    QString Tag(int index) const;
    QImage Picture(int index) const;
    QObject *ListImage(int index) const;

private:
    QList<QPointer<QObject>> images_;
    QList<std::function<QImage()>> painters_;   // by image; empty for a picture given as it is
};

// The 0-based index of the first image whose non-empty tag equals the
// caption over the shorter of both lengths, letter case ignored; -1 none.
int CoolMenuFindImage(const ImageList *images, const QString &caption);

// ---- Windows -------------------------------------------------------------------

// The record of one installed window.
class WndCoolMenu : public QObject {
    Q_OBJECT
public:
    explicit WndCoolMenu(QWidget *window);
    QPointer<QWidget> hwnd;
    QPointer<ImageList> ilHandle;
    QPointer<HelpCallBack> HelpObj;
    bool ComplexChecks = true;
    bool ColorEmbossed = true;
    bool RightToLeft = false;
    QColor SelectColor;
    bool FullSelect = true;
    int FontSize = 8;
    QColor ForeColor;          // invalid: the menu-text colour
    QString FontName;          // empty: the window's own font
    int MainPopedIndex = -1;   // hot bar item; -1 none; -2 while a popup is open
    QList<QPointer<QMenu>> menuHeads;
    void AddMenuHead(QMenu *menu);
};

// Installs the owner-drawn menus on a window; always true. A window already
// installed keeps its first record. Makes sure the application's menu style
// is in force.
bool CoolMenuInstall(QWidget *window, HelpCallBack *helpObj, ImageList *imageList);
// Removes the window's record; false when the window was not installed.
bool CoolMenuUninstall(QWidget *window);
// Without a value: the window's ComplexChecks; with one: stores and returns it.
// A window that is not installed gives false and stores nothing.
bool CoolMenuComplexChecks(QWidget *window, std::optional<bool> value = std::nullopt);
// The record of the installed window the widget belongs to (a menu finds its
// window through its parents); null when none.
WndCoolMenu *CoolMenuWindow(const QWidget *widget);

// Turns a menu's items into owner-drawn items (install) or back (restore).
void CoolMenuScanMenu(QWidget *window, QWidget *menu, bool install, bool menuBar);
// The record of an action while its menu is owner-drawn; nullopt otherwise.
std::optional<CMyItemData> CoolMenuItem(const QAction *action);

// ---- The menu factory ----------------------------------------------------------

// A popup menu: owner-drawn while its window is installed, the access-key
// rule above, help texts on hover, separators never collapsed (titled ones
// would lose their titles) but kept from the ends and from each other by the
// rule of menu_separators.h each time the menu opens.
//
// A menu may hold its items back until it is first opened (HoldItemsUntilOpened):
// items added to it before then are its children at once (found by name,
// captions, marks and visibility set as on any item) but join its list of
// actions only as it is about to show for the first time, in the order they
// were added. A menu bar's drop-down menu that nobody opens then costs no
// item records of the toolkit's.
class CoolMenu : public QMenu {
    Q_OBJECT
public:
    explicit CoolMenu(const QString &title = QString(), QWidget *parent = nullptr);
    // The action whose style option is being built (for the style).
    const QAction *styledAction() const { return styled_; }
    // From now until the menu is first opened, items are held back (above).
    void HoldItemsUntilOpened() { holding_ = true; }
    bool HoldsItems() const { return holding_; }
    // Adds an item: held back while the menu holds items, at once otherwise.
    void AddItem(QAction *action);

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void addHeldItems();

    mutable const QAction *styled_ = nullptr;
    bool holding_ = false;
    QList<QPointer<QAction>> held_;
};

// The menu bar: never the desktop's native bar, items owner-drawn while its
// window is installed: the item under the mouse raised, an open one sunken.
class CoolMenuBar : public QMenuBar {
    Q_OBJECT
public:
    explicit CoolMenuBar(QWidget *parent = nullptr);
    const QAction *styledAction() const { return styled_; }

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;

private:
    mutable const QAction *styled_ = nullptr;
};

// Sets an item's caption; a caption starting with "-" makes it a separator
// that can never be selected, any other makes it an ordinary item again.
void SetMenuCaption(QAction *action, const QString &caption);
// A named item (object name) with its caption.
QAction *AddMenuItem(QMenu *menu, const QString &name, const QString &caption);
// A named submenu (the menu and its action carry the name). A submenu of a
// menu that holds its items back holds its own back too.
CoolMenu *AddSubMenu(QWidget *parentMenu, const QString &name, const QString &caption);

} // namespace ui

Q_DECLARE_METATYPE(ui::CMyItemData)
