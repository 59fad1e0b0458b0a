// The catalogue of settings: every value the program keeps in the store,
// with its section, default, check and the form it is held in, and
// LoadSettings, which reads them all and applies their effects.
#pragma once

#include "base/text_block.h"
#include "core/settings_values.h"

#include <QString>
#include <cstdint>
#include <span>

namespace core {

enum class SettingHeld {
    Flag,       // one character: the first of the stored text
    Text,       // the whole text
    Scrambled,  // the text passed through ScrambleString
};

// When LoadSettings reads a value; Elsewhere values are read by the code that
// uses them (the main window's load and layout, the disk window).
enum class SettingStep {
    StoredAccount,   // not read in command-line mode
    Account,
    Premium,
    General,
    Mail,
    News,
    Graph,
    Network,
    Warning,
    Elsewhere,
};

// A text of the catalogue: an offset into its block of characters (so the
// table holds no address the loader would rewrite); reads as a const char *.
struct SettingTextTag {
    static const char *At(std::uint32_t offset);
};
using SettingText = base::BlockText<SettingTextTag>;

struct SettingDef {
    SettingText name;           // the value name as read
    SettingText section;        // "-1" the root, a section name, or null for the statistics section
    SettingText defaultValue;
    SettingText min;
    SettingText max;
    int kind;                   // 0 numeric range, -1 flag or text
    SettingHeld held;
    QString SettingsValues::*field;
    SettingStep step;
};

// The whole catalogue in the order LoadSettings reads it.
std::span<const SettingDef> SettingsCatalogue();

// Looks a value up by name (ignoring letter case, as the store does) and, when
// given, section; nullptr when unknown.
const SettingDef *FindSetting(const QString &name, const QString &section = QString());

// The row of the catalogue that fills field; nullptr for a field no row fills.
const SettingDef *FindSetting(QString SettingsValues::*field);

// Every typed name of core::setting with its type, in one list.
struct TypedSettingEntry {
    SettingType type;
    QString SettingsValues::*field;
};
std::span<const TypedSettingEntry> TypedSettings();

// Reads one setting from the store as LoadSettings does (its check, its
// default written back, its field set) and gives it as a flag.
bool ReadFlag(FlagSetting setting);

// A flag as the store holds it under its row's name and section, without the
// check and without writing anything back: exactly "1" is on, exactly "0"
// off, a missing value or any other text neither. For windows that follow the
// store itself rather than the values read at start.
std::optional<bool> StoredExactFlag(FlagSetting setting);

// Turns a flag over in the store and its field: on becomes off; off, or any
// text that is neither, becomes on.
void ToggleFlag(FlagSetting setting);

// Saves a flag ("1"/"0") or a number (its decimal text) under its row's name
// and section, and sets the field to the same text.
void SaveFlag(FlagSetting setting, bool on);
void SaveNumber(NumberSetting setting, int value);

// The section a definition reads: its own, or the current statistics section.
QString SettingSection(const SettingDef &def);

// Reads one value with its check (a missing or invalid value gets its default,
// which is written back), stores it in its field in its held form and returns
// that form.
QString ReadSetting(const SettingDef &def);
// The same by name; an unknown name reads nothing and gives "".
QString LoadSetting(const QString &name, const QString &section = QString());

// The longest login or password any provider accepts. A longer one is refused
// where it is typed; stored or given on the command line, it counts as not
// set: it is neither sent nor made into the key of the account's statistics.
inline constexpr qsizetype kMaxAccountTextLength = 256;
inline bool AccountTextTooLong(const QString &text) { return text.size() > kMaxAccountTextLength; }

// Reads every setting into ctx().settings and applies the settings that act on
// the system and the windows.
void LoadSettings();

// The autostart entry: $XDG_CONFIG_HOME/autostart/pellor.desktop.
QString AutostartFilePath();
// Writes the entry starting program, or removes it; false when the file could
// not be written or removed.
bool ApplyAutostart(bool enabled, const QString &program);
// program quoted as one argument of a desktop entry's Exec line, with the
// entry file's own escapes applied.
QString DesktopExecArgument(const QString &program);

} // namespace core
