// Sets the captions of a window from the caption table, by control name.
//
// A window is any QObject whose objectName is the form's name ("frmMain",
// "frmGraph", "FrmSysTray", "frmSpeedTest", "frmDiskInfo", "frmUpdate",
// "frmAbout", "frmUserData"). Its controls are found by objectName anywhere
// below it (menus and their actions included, so they must be its children);
// an element of a control array is named control + "_" + index (lang_data.h).
//
// How a text is set, by the object's kind:
//   Caption  - a declared "Caption" property wins (owner-drawn controls);
//              else QAction/QAbstractButton/QLabel text, QMenu/QGroupBox
//              title, the window title for the window itself, else a "text"
//              property.
//   ToolTip  - QWidget/QAction tooltip, else the property "ToolTipText".
//   Tag      - the property "Tag".
//   Item     - QComboBox: emptied and refilled in table order; the chosen
//              position is kept when it still exists.
//   Entry    - QListWidget / QComboBox: the text of an existing entry.
//
// Windows call BindWindow once they are built: they get the captions of the
// language last applied to their section (none before any language was
// applied) and are rebound whenever a language is applied to that section.
//
// Hooks a window may offer as slots or Q_INVOKABLE methods (called by name
// when present): FillNodes() on the settings dialog, called before its
// captions are set; UnloadMenu() and LoadMenu() on the main window, called
// around a language change by ApplyLanguage(true, ...).
#pragma once

#include "lang/lang_data.h"

#include <QObject>
#include <QStringList>

namespace lang {

struct BindReport {
    int applied = 0;        // texts set
    QStringList missing;    // controls not found ("frmMain.mFile", "frmGraph.mShow_3")
    QStringList failed;     // controls found whose kind cannot take the text
};

// Sets the captions of window in language. Missing controls are written to
// the debug log and skipped; the other rows are still set.
BindReport BindCaptions(QObject *window, Language language);

// Registers window (once) for rebinding and sets its captions in the
// language last applied to its section.
BindReport BindWindow(QObject *window);
void UnbindWindow(QObject *window);

// A part of a window that is built when it is first used (a popup menu
// nobody opened yet): while it is not built its controls are not looked for
// (and not reported missing); once it is, BindDeferred sets their captions
// in the language last applied to the window's section, and every later
// language reaches them as it reaches the rest of the window.
void DeferControls(QObject *window, const QStringList &controls);
BindReport BindDeferred(QObject *window, const QStringList &controls);

// Rebinds every registered window of a section.
void RebindSection(Section section);

// The registered window of that name, or null.
QObject *BoundWindow(const QString &name);

// The text of a shared variable in a language (by variable name); empty for
// an unknown name.
QString VariableText(const QString &name, Language language);

} // namespace lang
