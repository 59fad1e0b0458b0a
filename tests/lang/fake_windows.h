// Small stand-in windows holding the named controls of the caption table, of
// the kinds the real windows use, and a reader of what a control shows.
#pragma once

#include "lang/lang_data.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

namespace fake {

// An owner-drawn button: its caption is a declared property, not a text.
class OwnerDrawnButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
public:
    using QWidget::QWidget;
    QString caption() const { return caption_; }
    void setCaption(const QString &c) { caption_ = c; }

private:
    QString caption_;
};

// The settings dialog's and main window's hooks.
class HookWindow : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    int fillNodesCalls = 0;
    int unloadMenuCalls = 0;
    int loadMenuCalls = 0;
    QStringList order; // hook names in call order
    // Optional callback run inside FillNodes, after the call is counted, so a test can look at
    // texts and controls at that very moment. Left empty, it is skipped.
    std::function<void()> onFillNodes;
public slots:
    // The three hooks are slots, so they can be called by name through the meta-object without the
    // caller knowing this class.
    void FillNodes() {
        ++fillNodesCalls;
        order << "FillNodes";
        if (onFillNodes)
            onFillNodes();
    }
    void UnloadMenu() { ++unloadMenuCalls; order << "UnloadMenu"; }
    void LoadMenu() { ++loadMenuCalls; order << "LoadMenu"; }
};

// Gives the object name a row's control carries. An index normally picks one element of a control
// array, so index 3 of mMonthItem gives "mMonthItem_3". For Item and Entry rows the index is a
// position inside a list, so the plain control name comes back; a negative index does the same.
inline QString ObjectName(const lang::CaptionRow &row) {
    const QString control = QString::fromLatin1(row.control.c_str());
    if (row.index < 0 || row.prop == lang::Prop::Item || row.prop == lang::Prop::Entry)
        return control;
    return lang::ElementName(control, row.index);
}

// The top menus of the main window are menus; every other menu caption is an action.
inline bool IsMenu(const QString &name) {
    // Names are matched whole: "mMonth" is a menu, while "mMonthItem_3" is not in the set and
    // becomes an action.
    static const QSet<QString> menus = {"mFile", "mView", "mOptions", "mMonth", "mHelp", "mLogWindow",
                                        "mLogSizeMenu", "mLogSort", "mStyle", "mCaption", "mTray", "mGridLines"};
    return menus.contains(name);
}

// Builds the window named `window` with one control per caption row (skipping
// the names in `leaveOut`). Owner-drawn buttons for the names in `ownerDrawn`.
inline std::unique_ptr<HookWindow> Build(const QString &window, const QSet<QString> &leaveOut = {},
                                         const QSet<QString> &ownerDrawn = {"cmdExit", "cmdUpdate", "cmdSave"}) {
    // Whatever is created below descends from this window, directly or through the menu bar, so
    // destroying the returned pointer destroys all controls too.
    auto w = std::make_unique<HookWindow>();
    w->setObjectName(window);
    auto *bar = new QMenuBar(w.get());
    auto *menu = new QMenu(bar); // holds the actions
    menu->setObjectName("holder");
    QSet<QString> made;
    // Creates a control unless the name is empty (the row is about the window itself), left out,
    // or already made. Several rows can name one control, such as a caption and a tool tip or the
    // items of a list, and the first of them decides its kind.
    auto make = [&](const QString &name, lang::Prop prop) {
        if (name.isEmpty() || made.contains(name) || leaveOut.contains(name))
            return;
        made.insert(name);
        QObject *o = nullptr;
        // The order of these tests matters. Tag rows come before any test on the name, and IsMenu
        // comes before the test on a leading "m", which would otherwise turn the menus into
        // actions.
        if (prop == lang::Prop::Tag)
            o = new QObject(w.get());
        else if (IsMenu(name))
            o = new QMenu(bar);
        else if ((name.startsWith('m') && !name.startsWith("mIRC")) || name == "Showfrm")
            o = menu->addAction(QString());
        else if (name.startsWith("lbl") || name.startsWith("hyp") || name.startsWith("staStatus"))
            o = new QLabel(w.get());
        else if (name.startsWith("chk"))
            o = new QCheckBox(w.get());
        else if (name.startsWith("cmd"))
            o = ownerDrawn.contains(name) ? static_cast<QObject *>(new OwnerDrawnButton(w.get()))
                                          : new QPushButton(w.get());
        else if (name.startsWith("fra"))
            o = new QGroupBox(w.get());
        else if (name.startsWith("cmb"))
            o = new QComboBox(w.get());
        else if (name.startsWith("lst")) {
            // Entry rows rename entries that exist already, so the list box starts with eight
            // design entries instead of none.
            auto *list = new QListWidget(w.get());
            for (int i = 0; i < 8; ++i)
                list->addItem(QString("design %1").arg(i));
            o = list;
        } else if (name.startsWith("txt"))
            o = new QLineEdit(w.get());
        else
            o = new QObject(w.get());
        o->setObjectName(name);
    };
    for (const lang::CaptionRow &row : lang::CaptionRows()) {
        if (window != QLatin1String(row.window))
            continue;
        // A list array has one row set for several controls: each row asks for element 0 up to
        // elements - 1, and make ignores the repeats from the later rows.
        bool array = false;
        for (const lang::ListArray &a : lang::ListArrays()) {
            if (window == QLatin1String(a.window) && QString(row.control) == a.control) {
                array = true;
                for (int i = 0; i < a.elements; ++i)
                    make(lang::ElementName(QString::fromLatin1(row.control.c_str()), i), row.prop);
            }
        }
        if (!array)
            make(ObjectName(row), row.prop);
    }
    // The main window also needs the log button, the grid whose state decides that button's
    // caption, and four language items. The grid and the language items are created directly, so
    // leaveOut has no effect on them.
    if (window == "frmMain") {
        make("cmdLogs", lang::Prop::Caption);
        auto *grid = new QWidget(w.get());
        grid->setObjectName("Grid");
        for (int i = 0; i < 4; ++i) {
            QAction *item = menu->addAction(QString("language %1").arg(i));
            item->setObjectName(lang::ElementName("mOptionsLanguageSelect", i));
            item->setCheckable(true);
        }
    }
    return w;
}

// What the control shows for the property of a row.
inline QString Shown(QObject *o, lang::Prop prop) {
    switch (prop) {
    case lang::Prop::Tag:
        return o->property("Tag").toString();
    case lang::Prop::ToolTip:
        if (auto *w = qobject_cast<QWidget *>(o))
            return w->toolTip();
        return o->property("ToolTipText").toString();
    default:
        break;
    }
    // Comes before the type tests because an owner-drawn button is a bare QWidget and would
    // otherwise fall through to an empty text. indexOfProperty finds declared properties only, so
    // a Caption set dynamically on another object does not count.
    if (o->metaObject()->indexOfProperty("Caption") >= 0)
        return o->property("Caption").toString();
    if (auto *m = qobject_cast<QMenu *>(o))
        return m->title();
    if (auto *a = qobject_cast<QAction *>(o))
        return a->text();
    if (auto *b = qobject_cast<QAbstractButton *>(o))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(o))
        return l->text();
    if (auto *g = qobject_cast<QGroupBox *>(o))
        return g->title();
    // Must stay behind the menu test, since a QMenu is itself a widget of window type and would
    // answer with its window title.
    if (auto *w = qobject_cast<QWidget *>(o); w && w->isWindow())
        return w->windowTitle();
    return QString();
}

// Reads the entries of a combo box or list box in order. Any other object, or null, gives an empty
// list, so a comparison with expected entries fails without a crash.
inline QStringList Items(QObject *o) {
    QStringList items;
    if (auto *c = qobject_cast<QComboBox *>(o))
        for (int i = 0; i < c->count(); ++i)
            items << c->itemText(i);
    if (auto *l = qobject_cast<QListWidget *>(o))
        for (int i = 0; i < l->count(); ++i)
            items << l->item(i)->text();
    return items;
}

// The settings dialog frmUserData has to stay last: OpenWindowsRebindWhenTheLanguageChanges takes
// the last window built from this list as the settings dialog.
inline const QStringList &WindowNames() {
    static const QStringList names = {"frmMain", "frmGraph", "FrmSysTray", "frmSpeedTest",
                                      "frmDiskInfo", "frmUpdate", "frmAbout", "frmUserData"};
    return names;
}

} // namespace fake
