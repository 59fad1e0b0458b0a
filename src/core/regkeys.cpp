/*
 * Reads and writes the program's settings as texts in a registry store reached through ctx(). A
 * section name is first turned into a key path and a hive, and RegSetString or RegGetString then
 * does the access. GetSetting adds a check and writes its default back when the stored text fails,
 * so even a read can change the store. ScrambleString gets its key through that same checked read.
 */
#include "core/regkeys.h"

#include "base/codepage.h"
#include "base/values.h"
#include "core/context.h"
#include "platform/registry.h"

namespace core {

namespace {

const QString kRootKey = QStringLiteral("Software\\Vondrel");
const QString kServiceKey = QStringLiteral("Software\\Vondrel\\Service\\Settings");
const QString kServiceSection = QStringLiteral("Service");
const QString kRootSection = QStringLiteral("-1");
const QString kNoDefault = QStringLiteral("-99999");
const QString kDefaultScrambleKey = QStringLiteral("Qorvastine");

QString sectionKey(const QString &section) {
    if (section == kRootSection)
        return kRootKey;
    if (section == kServiceSection)
        return kServiceKey;
    return kRootKey + QLatin1Char('\\') + section;
}

long sectionRoot(const QString &section) {
    return section == kServiceSection ? platform::HKEY_LOCAL_MACHINE : platform::HKEY_CURRENT_USER;
}

} // namespace

// The caller's own string is changed: an empty value becomes one space before it is stored, which
// is why the callers here pass a copy. A later GetSetting of kind -1 refuses that one-character
// text and gives the default again.
bool RegSetString(long root, const QString &keyPath, const QString &name, QString &value) {
    if (value.isEmpty())
        value = QStringLiteral(" ");
    return ctx().registry().setString(root, keyPath, name, value);
}

QString RegGetString(long root, const QString &keyPath, const QString &name) {
    return ctx().registry().getString(root, keyPath, name).value_or(QString());
}

QString RegGetLiveValue(int slot) { return ctx().registry().getLiveValue(slot).value_or(QString()); }

void RegDeleteValue(long root, const QString &keyPath, const QString &name) {
    ctx().registry().deleteValue(root, keyPath, name);
}

void SaveRegSetting(const QString &name, const QString &value, const QString &section) {
    QString text = value;
    RegSetString(sectionRoot(section), sectionKey(section), name, text);
}

QString GetRegSetting(const QString &name, const QString &section) {
    return RegGetString(sectionRoot(section), sectionKey(section), name);
}

// Kind 0 with bounds 1 to 60 reads "15abc" as 15 and accepts it. An empty text is refused by its
// own test, even where 0 lies within the bounds.
bool SettingPassesCheck(const QString &text, const QString &min, const QString &max, int kind) {
    if (kind == 0) {
        const double value = vb::Val(text);
        return !text.isEmpty() && vb::Val(min) <= value && value <= vb::Val(max);
    }
    return kind == -1 && (text == QLatin1String("0") || text == QLatin1String("1") || text.size() > 1);
}

std::optional<QString> GetSetting(const QString &name, const QString &defaultValue, const QString &min,
                                  const QString &max, int kind, const QString &section) {
    if (kind != 0 && kind != -1)
        return std::nullopt;
    const QString text = GetRegSetting(name, section);
    if (SettingPassesCheck(text, min, max, kind))
        return text;
    if (defaultValue == kNoDefault)
        return std::nullopt;
    SaveRegSetting(name, defaultValue, section);
    return defaultValue;
}

void SaveSetting(const QString &name, const QString &value, const QString &reserved, const QString &section,
                 long root) {
    Q_UNUSED(reserved);
    QString text = value;
    if (section == kServiceSection)
        RegSetString(platform::HKEY_LOCAL_MACHINE, kServiceKey, name, text);
    else
        RegSetString(root, sectionKey(section), name, text);
}

// Each character with a Windows-1252 code is XORed with the codes of two
// neighbouring key characters; the result is again a Windows-1252 character,
// so applying the routine twice gives the text back. Characters outside the
// code page pass unchanged.
QString ScrambleString(const QString &text) {
    if (text.isEmpty())
        return text;
    QString key = GetSetting(QStringLiteral("ScrambleKey"), kDefaultScrambleKey, QStringLiteral("0"),
                             QStringLiteral("1"), -1, kRootSection)
                      .value_or(kDefaultScrambleKey);
    // Each mask needs two neighbouring key characters, yet the check lets the one-character texts
    // "0" and "1" through.
    if (key.size() < 2)
        key = kDefaultScrambleKey;
    const int keyLength = int(key.size());
    QString result = text;
    for (int i = 1; i <= int(text.size()); ++i) {
        const QChar c = text.at(i - 1);
        if (!vb::FitsWindows1252(QString(c)))
            continue;
        // With a ten-character key, i from 1 to 9 uses the characters at k - 1 and k. At i = 10
        // the remainder is 0 and becomes 1, since index -1 would be out of range. The pair depends
        // on the position alone, so a second pass meets the same masks.
        int k = i % keyLength;
        if (k == 0)
            k = 1;
        const int mask = vb::Asc(key.at(k - 1)) ^ vb::Asc(key.at(k));
        result[i - 1] = vb::Chr(vb::Asc(c) ^ mask);
    }
    return result;
}

} // namespace core
