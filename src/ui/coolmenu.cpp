/*
 * Gives menus entries whose captions carry markup for marks, help texts and separators. A caption
 * is parsed into a record that a scan stores as a property on the action; drawing data, help and
 * access keys are then read from that record. A window's settings live in a WndCoolMenu child
 * object, which menus find by walking up their parents. Popup menus scan themselves when they open
 * and drop the records when they close, while a menu bar is scanned once at install. The factory
 * functions at the end build the actions and may hold them back until a menu first opens.
 */
#include "ui/coolmenu.h"
#include "ui/menu_separators.h"

#include "ui/coolmenu_style.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPalette>

#include <utility>

namespace ui {

namespace {

// A valid value under this name marks an action as scanned. The caption it was parsed from is kept
// beside it in "coolMenuCaption", to notice later changes.
const char *const kRecordProperty = "coolMenuItemData";

// True for "&1 name" up to "&9 name". "&10 name" fails, as a space must follow the single digit.
bool isNumberedEntry(const QString &caption) {
    return caption.size() >= 3 && caption[0] == QLatin1Char('&') && caption[1] >= QLatin1Char('1') &&
           caption[1] <= QLatin1Char('9') && caption[2] == QLatin1Char(' ');
}

} // namespace

// ---- Captions ------------------------------------------------------------------

CMyItemData CoolMenuParseCaption(const QString &caption) {
    // For example "#|Wrap lines|&Wrap" has its bars at 1 and 12: the help is the 10 characters
    // between them, the text is "&Wrap", and the "#" makes it a check mark. Apart from its lead
    // character, what stands before the first bar is dropped.
    CMyItemData r;
    QString text = caption;
    bool withHelp = false;
    const qsizetype first = caption.indexOf(QLatin1Char('|'));
    if (first >= 0) {
        const qsizetype second = caption.indexOf(QLatin1Char('|'), first + 1);
        // A single bar opens no help text: the caption is shown whole.
        if (second >= 0) {
            r.sMenuHelp = caption.mid(first + 1, second - first - 1);
            text = caption.mid(second + 1);
            withHelp = true;
        }
    }
    const QChar lead = caption.isEmpty() ? QChar() : caption[0];
    if (lead == QLatin1Char('-')) {
        r.separator = true;
        // With a help text the lead stood before the first bar and is already cut off; removing a
        // character here would take the first letter of the entry's own text.
        if (!withHelp)
            text.remove(0, 1);
    } else if (lead == QLatin1Char('#') || lead == QLatin1Char('*')) {
        r.bAsMark = true;
        r.bAsCheck = lead == QLatin1Char('#');
        if (!withHelp)
            text.remove(0, 1);
    } else if (isNumberedEntry(caption)) {
        // The text keeps its "&1 ", so the digit still works as the access key.
        r.bAsMark = true;
        r.bAsCheck = false;
    }
    r.sMenuText = text;
    return r;
}

// The reverse of CoolMenuParseCaption(), equal in meaning though not always in spelling: "&1
// a.txt" comes back as "*&1 a.txt", which parses to the same record.
QString CoolMenuCaptionText(const CMyItemData &item) {
    QString out;
    if (item.separator)
        out = QStringLiteral("-");
    else if (item.bAsMark)
        out = item.bAsCheck ? QStringLiteral("#") : QStringLiteral("*");
    if (!item.sMenuHelp.isEmpty())
        out += QLatin1Char('|') + item.sMenuHelp + QLatin1Char('|');
    return out + item.sMenuText;
}

bool CoolMenuInvisible(const CMyItemData &item) { return item.sMenuText.startsWith(QLatin1Char('!')); }

// ---- Access keys ---------------------------------------------------------------

MenuCharResult CoolMenuOnMenuChar(QChar typed, const QList<MenuCharItem> &items) {
    // Collects the entries whose letter after the first "&" is the typed one, whatever its case. A
    // single match is executed; several are only selected, so that the user decides.
    QList<int> matches;
    int highlighted = 0;
    const QChar key = typed.toUpper();
    for (int pos = 0; pos < items.size(); ++pos) {
        const MenuCharItem &item = items[pos];
        if (!item.ownerDrawn)
            continue;
        const qsizetype amp = item.text.indexOf(QLatin1Char('&'));
        if (amp >= 0 && amp + 1 < item.text.size() && item.text[amp + 1].toUpper() == key) {
            matches << pos;
            if (item.highlighted)
                highlighted = pos;
        }
    }
    MenuCharResult r;
    if (matches.isEmpty())
        return r;
    if (matches.size() == 1) {
        r.action = MenuCharAction::Execute;
        r.position = matches.first();
        return r;
    }
    r.action = MenuCharAction::Select;
    // The starting 0 in highlighted does no harm when nothing is highlighted: if position 0 is
    // among the matches, it is also the first of them.
    r.position = matches.contains(highlighted) ? highlighted : matches.first();
    return r;
}

// ---- Pictures ------------------------------------------------------------------

ImageList::ImageList(const QString &name, QObject *parent) : QObject(parent) { setObjectName(name); }

// Goes through the other overload with an empty painter; the picture set here is what Picture()
// finds, so no painter is needed.
int ImageList::Add(const QString &tag, const QImage &picture) {
    const int index = Add(tag, std::function<QImage()>());
    images_.last()->setProperty("Picture", picture);
    return index;
}

// images_ and painters_ must grow together, since Picture() uses one index for both. The result is
// the new picture's index counted from 1, as ListImage() expects it.
int ImageList::Add(const QString &tag, std::function<QImage()> paint) {
    auto *image = new QObject(this);
    image->setObjectName(QStringLiteral("%1_%2").arg(objectName()).arg(images_.size() + 1));
    image->setProperty("Tag", tag);
    images_ << image;
    painters_ << std::move(paint);
    return static_cast<int>(images_.size());
}

int ImageList::Count() const { return static_cast<int>(images_.size()); }

QObject *ImageList::ListImage(int index) const {
    if (index < 1 || index > images_.size())
        return nullptr;
    return images_[index - 1];
}

QString ImageList::Tag(int index) const {
    const QObject *o = ListImage(index);
    return o ? o->property("Tag").toString() : QString();
}

QImage ImageList::Picture(int index) const {
    QObject *o = ListImage(index);
    if (!o)
        return QImage();
    // The painter runs at the first request only; its result is kept on the image object, and even
    // a null image counts as painted.
    if (!o->property("Picture").isValid() && painters_[index - 1])
        o->setProperty("Picture", painters_[index - 1]());
    return o->property("Picture").value<QImage>();
}

// Returns an index counted from 0, unlike ImageList's own, or -1 for no picture.
int CoolMenuFindImage(const ImageList *images, const QString &caption) {
    if (!images)
        return -1;
    for (int i = 1; i <= images->Count(); ++i) {
        const QString tag = images->Tag(i);
        if (tag.isEmpty())
            continue;
        // Compares only as many characters as the shorter text has, so the tag "Open" fits both
        // "Open file" and "Op". The first fitting tag wins, which makes the order of adding
        // matter.
        const qsizetype k = std::min(caption.size(), tag.size());
        if (caption.left(k).toUpper() == tag.left(k).toUpper())
            return i - 1;
    }
    return -1;
}

// ---- Windows -------------------------------------------------------------------

WndCoolMenu::WndCoolMenu(QWidget *window) : QObject(window), hwnd(window) {
    // The lookups find the record by this name among a widget's direct children; under another
    // name it would not be found.
    setObjectName(QStringLiteral("WndCoolMenu"));
    SelectColor = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

// Menus are scanned at each opening, so without the duplicate check the list would grow every
// time.
void WndCoolMenu::AddMenuHead(QMenu *menu) {
    if (!menu)
        return;
    for (const auto &head : menuHeads)
        if (head == menu)
            return;
    menuHeads << menu;
}

// The nearest record upwards wins. A submenu reaches it through its parent menus, so a menu
// created without a parent finds none.
WndCoolMenu *CoolMenuWindow(const QWidget *widget) {
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *record = w->findChild<WndCoolMenu *>(QStringLiteral("WndCoolMenu"), Qt::FindDirectChildrenOnly))
            return record;
    return nullptr;
}

// Also true when there is no window or a record exists already; in the latter case the new help
// object and image list are ignored.
bool CoolMenuInstall(QWidget *window, HelpCallBack *helpObj, ImageList *imageList) {
    if (!window)
        return true;
    EnsureCoolMenuStyle();
    if (window->findChild<WndCoolMenu *>(QStringLiteral("WndCoolMenu"), Qt::FindDirectChildrenOnly))
        return true;   // the first record stays in force
    auto *record = new WndCoolMenu(window);
    record->ilHandle = imageList;
    record->HelpObj = helpObj;
    // The record must exist before this, as the scan looks it up. Only bars that are direct
    // children now are covered; popup menus follow when they open.
    for (QMenuBar *bar : window->findChildren<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly))
        CoolMenuScanMenu(window, bar, true, true);
    window->update();
    return true;
}

bool CoolMenuUninstall(QWidget *window) {
    if (!window)
        return false;
    auto *record = window->findChild<WndCoolMenu *>(QStringLiteral("WndCoolMenu"), Qt::FindDirectChildrenOnly);
    if (!record)
        return false;
    // Deleted at once rather than later, so the very next lookup no longer finds it.
    delete record;
    window->update();
    return true;
}

// Without a value this only reads the setting. False can also mean that the window has no record.
bool CoolMenuComplexChecks(QWidget *window, std::optional<bool> value) {
    WndCoolMenu *record =
        window ? window->findChild<WndCoolMenu *>(QStringLiteral("WndCoolMenu"), Qt::FindDirectChildrenOnly) : nullptr;
    if (!record)
        return false;
    if (value)
        record->ComplexChecks = *value;
    return record->ComplexChecks;
}

void CoolMenuScanMenu(QWidget *window, QWidget *menu, bool install, bool menuBar) {
    if (!menu)
        return;
    WndCoolMenu *record = CoolMenuWindow(window);
    for (QAction *action : menu->actions()) {
        if (install) {
            // A record already there is left alone, so scanning an open menu again costs little; a
            // changed caption is dealt with in CoolMenuItem().
            if (!action->property(kRecordProperty).isValid()) {
                CMyItemData item = CoolMenuParseCaption(action->text());
                // A separator made as one (it need have no "-" caption) stays one.
                item.separator = item.separator || action->isSeparator();
                item.iButton = menuBar || item.separator
                                   ? -1
                                   : CoolMenuFindImage(record ? record->ilHandle.data() : nullptr, item.sMenuText);
                item.bTrueSub = !menuBar && action->menu();
                item.bMainMenu = menuBar;
                action->setProperty(kRecordProperty, QVariant::fromValue(item));
                action->setProperty("coolMenuCaption", action->text());
            }
        } else {
            action->setProperty(kRecordProperty, QVariant());
            action->setProperty("coolMenuCaption", QVariant());
        }
    }
    if (install && !menuBar && record)
        record->AddMenuHead(qobject_cast<QMenu *>(menu));
}

std::optional<CMyItemData> CoolMenuItem(const QAction *action) {
    if (!action)
        return std::nullopt;
    const QVariant v = action->property(kRecordProperty);
    if (!v.isValid())
        return std::nullopt;
    // A caption changed since the scan (a language switch on the bar) is read again.
    if (action->property("coolMenuCaption").toString() != action->text()) {
        CMyItemData stale = v.value<CMyItemData>();
        CMyItemData item = CoolMenuParseCaption(action->text());
        // A caption does not tell whether the entry sits on the bar or opens a submenu, so both
        // come from the old record. The new record is returned but not stored: each call parses
        // again until the next fresh scan.
        item.bMainMenu = stale.bMainMenu;
        item.bTrueSub = stale.bTrueSub;
        item.separator = item.separator || action->isSeparator();
        // No window is passed in, so the image list is sought from the action's parent; if that is
        // no widget, the entry gets no picture.
        WndCoolMenu *record = CoolMenuWindow(qobject_cast<QWidget *>(action->parent()));
        item.iButton = item.bMainMenu || item.separator
                           ? -1
                           : CoolMenuFindImage(record ? record->ilHandle.data() : nullptr, item.sMenuText);
        return item;
    }
    return v.value<CMyItemData>();
}

// ---- The menu factory ----------------------------------------------------------

CoolMenu::CoolMenu(const QString &title, QWidget *parent) : QMenu(title, parent) {
    // Qt would otherwise hide leading, trailing and doubled separators by itself.
    setSeparatorsCollapsible(false);
    connect(this, &QMenu::aboutToShow, this, [this] {
        // Must come first: tidying and scanning work on the menu's actions, and held ones are not
        // among them yet.
        addHeldItems();
        TidyMenuSeparators(this);
        WndCoolMenu *record = CoolMenuWindow(this);
        if (!record)
            return;
        record->MainPopedIndex = -2;
        CoolMenuScanMenu(record->hwnd, this, true, false);
    });
    connect(this, &QMenu::aboutToHide, this, [this] {
        WndCoolMenu *record = CoolMenuWindow(this);
        if (!record)
            return;
        // Dropping the records makes the next opening parse the captions and look up the pictures
        // afresh.
        CoolMenuScanMenu(record->hwnd, this, false, false);
        // A menu inside another menu leaves the index alone, so closing a submenu does not mark
        // the whole menu as closed.
        if (!qobject_cast<QMenu *>(parentWidget()))
            record->MainPopedIndex = -1;
    });
    connect(this, &QMenu::hovered, this, [this](QAction *action) {
        WndCoolMenu *record = CoolMenuWindow(this);
        if (!record || !record->HelpObj)
            return;
        const std::optional<CMyItemData> item = CoolMenuItem(action);
        // An entry that opens a submenu or has no record sends empty texts, in place of the help
        // of the entry hovered before.
        if (item && !action->menu())
            record->HelpObj->RaiseHelpEvent(item->sMenuText, item->sMenuHelp, action->isEnabled());
        else
            record->HelpObj->RaiseHelpEvent(QString(), QString(), true);
    });
}

void CoolMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const {
    QMenu::initStyleOption(option, action);
    // The style option does not carry the action it was filled from, so the last one is remembered
    // here.
    styled_ = action;
}

// Held actions do not show up in actions() until the menu first opens.
void CoolMenu::AddItem(QAction *action) {
    if (holding_)
        held_.append(action);
    else
        addAction(action);
}

void CoolMenu::addHeldItems() {
    if (!holding_)
        return;
    // Cleared before adding, so this happens once and later calls of AddItem() add directly.
    holding_ = false;
    QList<QAction *> items;
    items.reserve(held_.size());
    // An action deleted while it was held has left a null pointer and is skipped.
    for (const QPointer<QAction> &a : std::as_const(held_))
        if (a)
            items.append(a);
    held_.clear();
    held_.squeeze();
    addActions(items);
}

void CoolMenu::keyPressEvent(QKeyEvent *event) {
    const QString typed = event->text();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Control, Alt and Meta combinations, spaces, unprintable keys and menus without a record go
    // to QMenu unchanged.
    if (typed.size() == 1 && typed[0].isPrint() && !typed[0].isSpace() && plain && CoolMenuWindow(this)) {
        QList<QAction *> shown;
        QList<MenuCharItem> items;
        for (QAction *a : actions()) {
            // Hidden actions go into neither list, which keeps shown and items in step: the
            // position found in one indexes the other.
            if (!a->isVisible())
                continue;
            const std::optional<CMyItemData> item = CoolMenuItem(a);
            MenuCharItem m;
            m.ownerDrawn = item.has_value() && !item->separator;
            m.text = item ? item->sMenuText : QString();
            m.highlighted = a == activeAction();
            shown << a;
            items << m;
        }
        const MenuCharResult r = CoolMenuOnMenuChar(typed[0], items);
        if (r.action != MenuCharAction::None) {
            setActiveAction(shown[r.position]);
            if (r.action == MenuCharAction::Execute) {
                // A Return key passed to QMenu runs the entry just made active, so triggering,
                // closing and opening a submenu stay QMenu's work.
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QMenu::keyPressEvent(&enter);
            }
        }
        // A letter that fits no entry is swallowed too, so QMenu does not search with it.
        event->accept();
        return;
    }
    QMenu::keyPressEvent(event);
}

// Keeps the bar inside the window, where the desktop might otherwise take it over and draw it
// itself.
CoolMenuBar::CoolMenuBar(QWidget *parent) : QMenuBar(parent) { setNativeMenuBar(false); }

void CoolMenuBar::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const {
    QMenuBar::initStyleOption(option, action);
    styled_ = action;
}

// The caption is stored with its markup, because the scan parses the action's text. The separator
// flag is set both ways, so an entry can turn into a separator and back.
void SetMenuCaption(QAction *action, const QString &caption) {
    if (!action)
        return;
    action->setSeparator(caption.startsWith(QLatin1Char('-')));
    action->setText(caption);
}

// The menu owns the action from the start, so one still held back is freed with it.
QAction *AddMenuItem(QMenu *menu, const QString &name, const QString &caption) {
    auto *a = new QAction(menu);
    a->setObjectName(name);
    SetMenuCaption(a, caption);
    if (auto *cool = qobject_cast<CoolMenu *>(menu))
        cool->AddItem(a);
    else
        menu->addAction(a);
    return a;
}

CoolMenu *AddSubMenu(QWidget *parentMenu, const QString &name, const QString &caption) {
    auto *m = new CoolMenu(caption, parentMenu);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    auto *parentCool = qobject_cast<CoolMenu *>(parentMenu);
    // A submenu of a holding menu holds its items too, so a nested menu is filled level by level
    // as it is opened.
    if (parentCool && parentCool->HoldsItems()) {
        m->HoldItemsUntilOpened();
        parentCool->AddItem(m->menuAction());
    } else {
        parentMenu->addAction(m->menuAction());
    }
    return m;
}

} // namespace ui
