// The user's language: the English name of the user's default language, for
// the first-run wizard's preselection.
//
// The user's language is the locale the desktop session gives for messages:
// the first entry of LANGUAGE when the locale is set and is not C/POSIX,
// else LC_ALL, else LC_MESSAGES, else LANG. It is turned into the numeric
// language identifier the name table is keyed on (primary language in the
// low 10 bits, sublanguage in the high 6).
#pragma once

#include <QString>

namespace lang {

// The locale name the session gives for messages ("nl_BE.UTF-8", "C", "").
QString UserLocaleName();

// The language identifier of a locale name such as "nl_BE.UTF-8", "fr-CA",
// "de" or "sr_RS@latin": the identifier of the language and territory when
// both are known, the language's main identifier for an unknown territory,
// 0x0000 (neutral) for "C", "POSIX" or nothing, and 0x1000 (no identifier)
// for a language outside the table.
quint16 LangIdFromLocaleName(const QString &localeName);

// The identifier of the user's language.
quint16 GetUserDefaultLangID();

// The English name of an identifier ("Dutch", "Araabic", "Language_Neutral"),
// or "" when the table has none. The whole identifier is matched.
QString LanguageNameFromLangId(quint16 langId);

// The English name of the user's default language, or "".
QString GetUserLanguageName();

// The wizard's preselected entry of its language list: 0 "English",
// 1 "Nederlands", 2 "Français", 3 "Deutsch".
int WizardLanguageIndex();

} // namespace lang
