/*
 * Puts the texts of a language into the controls of a window, which are found by object name.
 * BindWindow registers a window in the shared context and sets its captions; RebindSection goes
 * over the registered windows again after a section's language has changed. Controls that are
 * built late are announced with DeferControls, passed over quietly while absent, and captioned
 * through BindDeferred once they exist. These paths meet in Binding, which walks the caption table
 * once for a window. A window needs its object name before it is bound, because the table rows and
 * the section are chosen by it.
 */
#include "lang/binder.h"

#include "core/context.h"
#include "core/debuglog.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMetaMethod>
#include <QSet>
#include <QWidget>

#include <map>
#include <vector>

namespace lang {

namespace {

void LogBindProblem(const QString &line) { core::WriteDebugLog(QStringLiteral("Language: ") + line, false, false); }

// Sees properties declared in the class, not dynamic ones, so a "Caption" that was merely attached
// to an object with setProperty does not count.
bool HasDeclaredProperty(const QObject *object, const char *name) {
    return object->metaObject()->indexOfProperty(name) >= 0;
}

// Goes through the inherited methods too. An overload that takes parameters is passed over, since
// CallHook has no arguments to give.
bool HasMethod(const QObject *object, const char *name) {
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() == name && method.parameterCount() == 0)
            return true;
    }
    return false;
}

// Calls a no-argument slot or invokable method by name when the object has one.
void CallHook(QObject *object, const char *name) {
    // The check comes first because invokeMethod prints a warning for an unknown name. The direct
    // connection runs the hook before this call returns, so its effects are in place for the code
    // that follows.
    if (object && HasMethod(object, name))
        QMetaObject::invokeMethod(object, name, Qt::DirectConnection);
}

// The order of the tests matters. A declared Caption wins over the Qt base type, so a control with
// its own caption handling gets to use it. The window title comes after the known control types,
// and the generic "text" property is the last resort. False means that nothing here could take a
// text.
bool SetCaption(QObject *object, const QString &text, bool isWindow) {
    if (HasDeclaredProperty(object, "Caption"))
        return object->setProperty("Caption", text);
    if (auto *menu = qobject_cast<QMenu *>(object)) {
        menu->setTitle(text);
        return true;
    }
    if (auto *action = qobject_cast<QAction *>(object)) {
        action->setText(text);
        return true;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(object)) {
        button->setText(text);
        return true;
    }
    if (auto *label = qobject_cast<QLabel *>(object)) {
        label->setText(text);
        return true;
    }
    if (auto *group = qobject_cast<QGroupBox *>(object)) {
        group->setTitle(text);
        return true;
    }
    if (isWindow) {
        if (auto *widget = qobject_cast<QWidget *>(object)) {
            widget->setWindowTitle(text);
            return true;
        }
        // setProperty returns false when it sets a dynamic property, so its result is no sign of
        // failure and is not used. SetToolTip and the Tag rows do the same.
        object->setProperty("Caption", text);
        return true;
    }
    if (HasDeclaredProperty(object, "text"))
        return object->setProperty("text", text);
    return false;
}

bool SetToolTip(QObject *object, const QString &text) {
    if (auto *widget = qobject_cast<QWidget *>(object)) {
        widget->setToolTip(text);
        return true;
    }
    if (auto *action = qobject_cast<QAction *>(object)) {
        action->setToolTip(text);
        return true;
    }
    object->setProperty("ToolTipText", text);
    return true;
}

// The selection is kept by position, because the item texts change with the language. With
// position 2 chosen and just two new items, nothing is selected afterwards. The blocker keeps
// clear and addItems from telling the combo box's listeners about a change the user did not make.
bool FillList(QObject *object, const QStringList &items) {
    auto *combo = qobject_cast<QComboBox *>(object);
    if (!combo)
        return false;
    const int chosen = combo->currentIndex();
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(chosen < combo->count() ? chosen : -1);
    return true;
}

// False means the control is neither a list nor a combo box. A position beyond the end still
// counts as success, so a list that is filled later does not show up as a failure in the report.
bool SetEntry(QObject *object, int position, const QString &text) {
    if (auto *list = qobject_cast<QListWidget *>(object)) {
        if (QListWidgetItem *item = list->item(position))
            item->setText(text);
        return true; // entries that do not exist are not added
    }
    if (auto *combo = qobject_cast<QComboBox *>(object)) {
        if (position < combo->count())
            combo->setItemText(position, text);
        return true;
    }
    return false;
}

// Searches below the window and not the window itself, which is why the window's own caption has a
// row with an empty control name.
QObject *FindControl(QObject *window, const QString &name) {
    return window->findChild<QObject *>(name, Qt::FindChildrenRecursively);
}

QString WindowName(const QObject *window) { return window->objectName(); }

// The window's controls that are not built yet (a dynamic property of the window).
const char *const kDeferredControls = "deferredControls";

QStringList DeferredControls(const QObject *window) { return window->property(kDeferredControls).toStringList(); }

QString SectionLanguageCode(Section section) {
    const core::LangTexts &texts = core::ctx().texts;
    return section == Section::Settings ? texts.AppliedSettingsLanguage : texts.AppliedMainLanguage;
}

// One pass over the caption table for one window. The name and the deferred controls are read in
// the constructor, so changes to them must be made before it runs. only is kept as a pointer, and
// the set must outlive run().
class Binding {
public:
    // only: when given, just the rows of these controls are set.
    Binding(QObject *window, Language language, const QSet<QString> *only = nullptr)
        : window_(window), name_(WindowName(window)), language_(language), only_(only),
          deferred_(DeferredControls(window)) {}

    BindReport run() {
        // The hook runs before the first row is applied, so whatever it builds can already be
        // found by name. A partial pass leaves it out.
        if (name_ == QLatin1String("frmUserData") && !only_)
            CallHook(window_, "FillNodes");

        // Lists are gathered first (a list is emptied once and refilled with
        // all its items), everything else is set row by row.
        std::vector<std::pair<QString, QStringList>> lists;
        // Maps a control to its place in lists; the vector keeps the lists in the order of their
        // first row, and the items in row order.
        std::map<QString, size_t> listIndex;

        for (const CaptionRow &row : CaptionRows()) {
            if (name_ != QLatin1String(row.window))
                continue;
            const QString control = QString::fromLatin1(row.control.c_str());
            const QString text = row.texts.get(language_);
            switch (row.prop) {
            case Prop::Item: {
                auto found = listIndex.find(control);
                if (found == listIndex.end()) {
                    found = listIndex.emplace(control, lists.size()).first;
                    lists.emplace_back(control, QStringList());
                }
                lists[found->second].second.append(text);
                break;
            }
            case Prop::Entry:
                apply(control, [&](QObject *o) { return SetEntry(o, row.index, text); });
                break;
            case Prop::Caption:
            case Prop::CaptionAfterProvider: {
                const QString shown = row.prop == Prop::CaptionAfterProvider
                                          ? core::ctx().settings.ProviderShortName + text
                                          : text;
                // An empty control name stands for the window itself. A partial pass is limited to
                // named controls and leaves the window's title alone.
                if (control.isEmpty()) {
                    if (only_)
                        break;
                    SetCaption(window_, shown, true);
                    ++report_.applied;
                } else {
                    apply(element(control, row.index), [&](QObject *o) { return SetCaption(o, shown, false); });
                }
                break;
            }
            case Prop::ToolTip:
                apply(element(control, row.index), [&](QObject *o) { return SetToolTip(o, text); });
                break;
            case Prop::Tag:
                apply(element(control, row.index), [&](QObject *o) {
                    o->setProperty("Tag", text); // declared or dynamic
                    return true;
                });
                break;
            }
        }

        for (const auto &list : lists) {
            // Named, not bound: clang 14 lets no lambda capture a structured binding.
            const QString &control = list.first;
            const QStringList &items = list.second;
            // An array of controls shares one set of item rows. With elements at 3 the same items
            // go to the elements 0, 1 and 2; with 0 the name is that of a single control.
            int elements = 0;
            for (const ListArray &array : ListArrays()) {
                if (name_ == QLatin1String(array.window) && control == QLatin1String(array.control))
                    elements = array.elements;
            }
            if (elements == 0) {
                apply(control, [&](QObject *o) { return FillList(o, items); });
            } else {
                for (int i = 0; i < elements; ++i)
                    apply(ElementName(control, i), [&](QObject *o) { return FillList(o, items); });
            }
        }

        // Comes after the rows, so the text chosen by the grid's state replaces a caption that a
        // row may have given the button.
        if (name_ == QLatin1String("frmMain") && !only_)
            captionLogsButton();
        return report_;
    }

private:
    // A negative index marks a single control, whose name is used unchanged.
    static QString element(const QString &control, int index) {
        return index < 0 ? control : ElementName(control, index);
    }

    // Looks the control up, runs the setter and enters the outcome in the report. The name tested
    // against only_ and deferred_ is the final one, so for an array the element names have to be
    // listed, not the array's name. A control that exists is set even while it is still listed as
    // deferred; one that is absent is reported unless it is deferred.
    template <typename Setter> void apply(const QString &control, Setter set) {
        if (only_ && !only_->contains(control))
            return;
        QObject *object = FindControl(window_, control);
        const QString where = name_ + QLatin1Char('.') + control;
        if (!object && deferred_.contains(control))
            return; // built on first use, with its captions then
        if (!object) {
            report_.missing.append(where);
            LogBindProblem(QStringLiteral("control not found: ") + where);
            return;
        }
        if (set(object)) {
            ++report_.applied;
        } else {
            report_.failed.append(where);
            LogBindProblem(QStringLiteral("cannot set the text of ") + where);
        }
    }

    // The log button names what it will do: hide the log grid while it is
    // shown, show it while it is hidden.
    void captionLogsButton() {
        QObject *grid = FindControl(window_, QStringLiteral("Grid"));
        auto *gridWidget = qobject_cast<QWidget *>(grid);
        // isHidden tells whether the grid itself was hidden, so the choice is also right while the
        // window is not on screen yet. Without a grid the button offers to show the logs.
        const bool shown = gridWidget && !gridWidget->isHidden();
        const QString text = VariableText(shown ? QStringLiteral("TxtHideLogs") : QStringLiteral("TxtShowLogs"),
                                          language_);
        apply(QStringLiteral("cmdLogs"), [&](QObject *o) { return SetCaption(o, text, false); });
    }

    QObject *window_;
    QString name_;
    Language language_;
    const QSet<QString> *only_;
    QStringList deferred_;
    BindReport report_;
};

} // namespace

BindReport BindCaptions(QObject *window, Language language) {
    if (!window)
        return {};
    return Binding(window, language).run();
}

BindReport BindWindow(QObject *window) {
    if (!window)
        return {};
    // Registration comes before the language test, so a window bound before a language was applied
    // is still reached by a later RebindSection. The search keeps a window that is bound twice
    // from being listed twice.
    QList<QPointer<QObject>> &bound = core::ctx().texts.BoundWindows;
    bool known = false;
    for (const QPointer<QObject> &p : bound)
        known = known || p.data() == window;
    if (!known)
        bound.append(QPointer<QObject>(window));

    Language language;
    if (!LanguageFromCode(SectionLanguageCode(SectionOfWindow(WindowName(window))), &language))
        return {}; // no language applied yet: the window keeps its own captions
    return BindCaptions(window, language);
}

// Has to be called before the window is bound, or the absent controls are reported as missing.
// Repeated calls add to the list, and names already in it are not doubled.
void DeferControls(QObject *window, const QStringList &controls) {
    if (!window)
        return;
    QStringList deferred = DeferredControls(window);
    for (const QString &c : controls)
        if (!deferred.contains(c))
            deferred.append(c);
    window->setProperty(kDeferredControls, deferred);
}

BindReport BindDeferred(QObject *window, const QStringList &controls) {
    if (!window)
        return {};
    // The names leave the deferred list even when no language is applied yet: the controls count
    // as built from here on, and a later RebindSection reports them if they cannot be found.
    QStringList deferred = DeferredControls(window);
    for (const QString &c : controls)
        deferred.removeAll(c);
    // Setting an invalid QVariant removes the dynamic property, so no empty list stays on the
    // window.
    window->setProperty(kDeferredControls, deferred.isEmpty() ? QVariant() : QVariant(deferred));
    Language language;
    if (!LanguageFromCode(SectionLanguageCode(SectionOfWindow(WindowName(window))), &language))
        return {}; // no language applied yet: the part keeps its design captions
    const QSet<QString> only(controls.begin(), controls.end());
    return Binding(window, language, &only).run();
}

// Entries of windows that were destroyed without being unbound are dropped on the same occasion.
void UnbindWindow(QObject *window) {
    QList<QPointer<QObject>> &bound = core::ctx().texts.BoundWindows;
    bound.removeIf([window](const QPointer<QObject> &p) { return p.isNull() || p.data() == window; });
}

void RebindSection(Section section) {
    Language language;
    if (!LanguageFromCode(SectionLanguageCode(section), &language))
        return;
    // A copy: a window built while another is rebound registers itself.
    const QList<QPointer<QObject>> bound = core::ctx().texts.BoundWindows;
    // The pointers in the copy still turn null when a window is destroyed during the loop, so each
    // is tested just before use.
    for (const QPointer<QObject> &p : bound) {
        if (!p.isNull() && SectionOfWindow(WindowName(p.data())) == section)
            BindCaptions(p.data(), language);
    }
    core::ctx().texts.BoundWindows.removeIf([](const QPointer<QObject> &p) { return p.isNull(); });
}

// Gives the window registered first when several share the name, and null when none is alive.
QObject *BoundWindow(const QString &name) {
    for (const QPointer<QObject> &p : core::ctx().texts.BoundWindows) {
        if (!p.isNull() && WindowName(p.data()) == name)
            return p.data();
    }
    return nullptr;
}

// An unknown name gives an empty text and no log line.
QString VariableText(const QString &name, Language language) {
    for (const VarRow &row : VariableRows()) {
        if (name == QLatin1String(row.name))
            return row.texts.get(language);
    }
    return QString();
}

} // namespace lang
