// The settings dialog's vocabulary: which control shows which setting, how
// the stored text becomes the control's state and back, when the control is
// filled and when its value is written. One table serves the filling, the
// saving and the tests.
#pragma once

#include "base/text_block.h"
#include "core/settings_values.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class QObject;

namespace settings {

enum class BindKind {
    Text,         // the control's text, unchanged both ways
    Flag,         // check box: "0" clear, "1" ticked, "2" greyed
    Choice,       // list position as decimal text, "-1" for none
    Colour,       // colour swatch: the colour value as decimal text
    Scrambled,    // text, written through ScrambleString
    Selected,     // one entry of a multi-select list: "1" selected, "0" not
    GraphScale,   // graph-scale list: the stored text of the chosen position
    DriveList,    // the drive list (FillDriveList and the save's drive step)
    AdapterName,  // the chosen adapter's name (filled by the main window's adapter fill)
};

// When the save writes a row.
enum class Written {
    EverySave,  // at each save, in the save's order
    DiskSave,   // at each save, in the drive step after the provider check
    Page,       // by the page's own save, when the page was opened
    AtOnce,     // by the page's own controls as soon as they change, never by the save
};

// A text of the table: an offset into its block of characters (so the table
// holds no address the loader would rewrite); reads as a const char *.
struct BindingTextTag {
    static const char *At(std::uint32_t offset);
};
using BindingText = base::BlockText<BindingTextTag>;

struct SettingBinding {
    BindingText page;       // tree key of the page showing the control
    BindingText control;    // object name; an array element is name_index
    int item;               // the entry of a Selected row, else -1
    BindKind kind;
    BindingText value;      // value name in the store
    BindingText section;    // "-1" for the root, else the section name
    QString core::SettingsValues::*field;
    int openingFill;        // position in the opening fill; 0 when not filled there by the table
    bool atOpening;         // filled when the dialog opens (by the table, ProviderCheck or FillDriveList)
    bool languageList;      // filled only when the list holds more than one entry
    Written written;
    int saveOrder;          // position within the save of its group or page
};

// Every row, in the order the pages list them (a lazily filled page fills
// its rows in this order).
std::span<const SettingBinding> SettingBindings();

// Rows filled at opening by the table, in the opening order.
std::vector<const SettingBinding *> OpeningFillRows();
// Rows of one group written by the save, in the save's order: EverySave or
// DiskSave (page ignored), or Page with the page key.
std::vector<const SettingBinding *> SaveRows(Written group, const QString &page = QString());
// Rows a lazily filled page fills, in table order.
std::vector<const SettingBinding *> PageFillRows(const QString &page);
// The row of a value name (nullptr when none).
const SettingBinding *BindingOfValue(const QString &value);

// Sets a control from a stored text; false when the control refuses it
// (a position beyond its list, a text that is no number, a colour that is no
// colour, a text that a fixed list does not hold).
bool FillControl(QObject *control, BindKind kind, const QString &text, int item = -1);
// The text the save writes for a control; nothing when the control cannot
// give one (the step is then skipped). Scrambled rows are given scrambled.
std::optional<QString> ControlText(QObject *control, BindKind kind, int item = -1);

// Graph scales: the stored texts of the 25 positions of the scale lists.
const QStringList &GraphScaleTexts();
// The position whose stored text equals value exactly; 0 when none does.
int GraphComboIndex(const QString &value);

// The drive number of a drive-list entry: the first of its last three
// characters ("Local Disk (C:)" gives 3); 0 when the entry is too short.
int DriveNumberOfEntry(const QString &entry);

} // namespace settings
