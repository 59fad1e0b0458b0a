// The settings store over the registry stand-in.
#pragma once

#include <QString>
#include <optional>

namespace core {

bool RegSetString(long root, const QString &keyPath, const QString &name, QString &value);
QString RegGetString(long root, const QString &keyPath, const QString &name);
// A live value (see platform::Registry::liveValueSlot) by its slot: the same
// text as RegGetString gives for its key and name.
QString RegGetLiveValue(int slot);
void RegDeleteValue(long root, const QString &keyPath, const QString &name);

// Section mapping: "-1" the root key, "Service" the machine hive's
// Software\Vondrel\Service\Settings, any other name S Software\Vondrel\S.
void SaveRegSetting(const QString &name, const QString &value, const QString &section);
QString GetRegSetting(const QString &name, const QString &section);

// The check of a validated read: kind 0 a text with a leading number from
// min to max, kind -1 "0", "1" or a text of two or more characters.
bool SettingPassesCheck(const QString &text, const QString &min, const QString &max, int kind);
// Validated read; nullopt stands for the original's Empty.
std::optional<QString> GetSetting(const QString &name, const QString &defaultValue, const QString &min,
                                  const QString &max, int kind, const QString &section);
void SaveSetting(const QString &name, const QString &value, const QString &reserved, const QString &section,
                 long root);

// Scrambles or unscrambles (the same call does both). The key is the root
// value "ScrambleKey", "Qorvastine" by default.
QString ScrambleString(const QString &text);

} // namespace core
