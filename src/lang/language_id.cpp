/*
 * Works out the user's language from the environment, in steps: a locale name, a 16-bit language
 * identifier, an English language name and finally the wizard's language index. Each step is a
 * function that can be called alone, and the later ones call the earlier ones. The two tables are
 * joined only by the identifier, and some identifiers of the first have no name in the second, so
 * an empty name is an ordinary result. Nothing is kept between calls; the environment is read anew
 * each time.
 */
#include "lang/language_id.h"

#include <QByteArray>
#include <QStringList>

namespace lang {

namespace {

// The tables hold their texts in their rows (no pointers, which the loader
// would rewrite at every start).
struct LocaleId {
    // Both codes have room for two letters and the closing zero, so a three-letter code would not
    // compile.
    char language[3];   // ISO 639 code, lower case
    char territory[3];  // ISO 3166 code, upper case; "" for the language's main identifier
    quint16 id;
};

// Language identifiers of the locales, by language and territory.
constexpr LocaleId kLocaleIds[] = {
    {"ar", "", 0x0401},   {"ar", "SA", 0x0401}, {"ar", "IQ", 0x0801}, {"ar", "EG", 0x0C01}, {"ar", "LY", 0x1001},
    {"ar", "DZ", 0x1401}, {"ar", "MA", 0x1801}, {"ar", "TN", 0x1C01}, {"ar", "OM", 0x2001}, {"ar", "YE", 0x2401},
    {"ar", "SY", 0x2801}, {"ar", "JO", 0x2C01}, {"ar", "LB", 0x3001}, {"ar", "KW", 0x3401}, {"ar", "AE", 0x3801},
    {"ar", "BH", 0x3C01}, {"ar", "QA", 0x4001},
    {"bg", "", 0x0402},   {"ca", "", 0x0403},
    {"zh", "", 0x0804},   {"zh", "TW", 0x0404}, {"zh", "CN", 0x0804}, {"zh", "HK", 0x0C04}, {"zh", "SG", 0x1004},
    {"zh", "MO", 0x1404},
    {"cs", "", 0x0405},   {"da", "", 0x0406},
    {"de", "", 0x0407},   {"de", "DE", 0x0407}, {"de", "CH", 0x0807}, {"de", "AT", 0x0C07}, {"de", "LU", 0x1007},
    {"de", "LI", 0x1407},
    {"el", "", 0x0408},
    {"en", "", 0x0409},   {"en", "US", 0x0409}, {"en", "GB", 0x0809}, {"en", "AU", 0x0C09}, {"en", "CA", 0x1009},
    {"en", "NZ", 0x1409}, {"en", "IE", 0x1809}, {"en", "ZA", 0x1C09}, {"en", "JM", 0x2009}, {"en", "BZ", 0x2809},
    {"en", "TT", 0x2C09}, {"en", "ZW", 0x3009}, {"en", "PH", 0x3409}, {"en", "IN", 0x4009}, {"en", "MY", 0x4409},
    {"en", "SG", 0x4809},
    {"es", "", 0x0C0A},   {"es", "ES", 0x0C0A}, {"es", "MX", 0x080A}, {"es", "GT", 0x100A}, {"es", "CR", 0x140A},
    {"es", "PA", 0x180A}, {"es", "DO", 0x1C0A}, {"es", "VE", 0x200A}, {"es", "CO", 0x240A}, {"es", "PE", 0x280A},
    {"es", "AR", 0x2C0A}, {"es", "EC", 0x300A}, {"es", "CL", 0x340A}, {"es", "UY", 0x380A}, {"es", "PY", 0x3C0A},
    {"es", "BO", 0x400A}, {"es", "SV", 0x440A}, {"es", "HN", 0x480A}, {"es", "NI", 0x4C0A}, {"es", "PR", 0x500A},
    {"es", "US", 0x540A},
    {"fi", "", 0x040B},
    {"fr", "", 0x040C},   {"fr", "FR", 0x040C}, {"fr", "BE", 0x080C}, {"fr", "CA", 0x0C0C}, {"fr", "CH", 0x100C},
    {"fr", "LU", 0x140C}, {"fr", "MC", 0x180C},
    {"he", "", 0x040D},   {"hu", "", 0x040E},   {"is", "", 0x040F},
    {"it", "", 0x0410},   {"it", "IT", 0x0410}, {"it", "CH", 0x0810},
    {"ja", "", 0x0411},   {"ko", "", 0x0412},
    {"nl", "", 0x0413},   {"nl", "NL", 0x0413}, {"nl", "BE", 0x0813},
    {"nb", "", 0x0414},   {"no", "", 0x0414},   {"nn", "", 0x0814},
    {"pl", "", 0x0415},
    {"pt", "", 0x0816},   {"pt", "BR", 0x0416}, {"pt", "PT", 0x0816},
    {"rm", "", 0x0417},   {"ro", "", 0x0418},   {"ru", "", 0x0419},   {"hr", "", 0x041A},   {"sk", "", 0x041B},
    {"sq", "", 0x041C},
    {"sv", "", 0x041D},   {"sv", "SE", 0x041D}, {"sv", "FI", 0x081D},
    {"th", "", 0x041E},   {"tr", "", 0x041F},   {"ur", "", 0x0420},   {"id", "", 0x0421},   {"uk", "", 0x0422},
    {"be", "", 0x0423},   {"sl", "", 0x0424},   {"et", "", 0x0425},   {"lv", "", 0x0426},   {"lt", "", 0x0427},
    {"fa", "", 0x0429},   {"vi", "", 0x042A},   {"hy", "", 0x042B},   {"az", "", 0x042C},   {"eu", "", 0x042D},
    {"mk", "", 0x042F},   {"af", "", 0x0436},   {"ka", "", 0x0437},   {"fo", "", 0x0438},   {"hi", "", 0x0439},
    {"ms", "", 0x043E},   {"kk", "", 0x043F},   {"sw", "", 0x0441},   {"gl", "", 0x0456},
    {"sr", "", 0x0C1A},   // Cyrillic; the Latin script ("@latin") is 0x081A
};

// The answer for a locale that is not set; the name table has an entry for it.
constexpr quint16 kNeutral = 0x0000;
// The answer for a locale that is set but whose language has no row. No name belongs to it, so
// LanguageNameFromLangId returns an empty string.
constexpr quint16 kNoIdentifier = 0x1000;
// Held outside the table because a row has no place for the "@latin" modifier that selects it.
constexpr quint16 kSerbianLatin = 0x081A;

// The name sits in the row itself, 16 characters and the closing zero at most. "Language_Neutral"
// and "Default Language" fill it exactly, so a longer name needs a larger array.
struct LanguageName {
    quint16 id;
    char name[17];
};

// The English names of the identifiers.
constexpr LanguageName kNames[] = {
    {0x0000, "Language_Neutral"}, {0x0400, "Default Language"},
    {0x0401, "Araabic"}, {0x0801, "Araabic"}, {0x0C01, "Araabic"}, {0x1001, "Araabic"}, {0x1401, "Araabic"},
    {0x1801, "Araabic"}, {0x1C01, "Araabic"}, {0x2001, "Araabic"}, {0x2401, "Araabic"}, {0x2801, "Araabic"},
    {0x2C01, "Araabic"}, {0x3001, "Araabic"}, {0x3401, "Araabic"}, {0x3801, "Araabic"}, {0x3C01, "Araabic"},
    {0x4001, "Araabic"},
    {0x0402, "Bulgarian"}, {0x0403, "Catalan"},
    {0x0404, "Chinese"}, {0x0804, "Chinese"}, {0x0C04, "Chinese"}, {0x1004, "Chinese"},
    {0x0405, "Czech"}, {0x0406, "Danish"},
    {0x0407, "German"}, {0x0807, "German"}, {0x0C07, "German"}, {0x1007, "German"}, {0x1407, "German"},
    {0x0408, "Greek"},
    {0x0409, "English"}, {0x0809, "English"}, {0x0C09, "English"}, {0x1009, "English"}, {0x1409, "English"},
    {0x1809, "English"}, {0x1C09, "English"}, {0x2009, "English"}, {0x2409, "English"}, {0x2809, "English"},
    {0x2C09, "English"},
    {0x040A, "Spanish"}, {0x080A, "Spanish"}, {0x0C0A, "Spanish"}, {0x100A, "Spanish"}, {0x140A, "Spanish"},
    {0x180A, "Spanish"}, {0x1C0A, "Spanish"}, {0x200A, "Spanish"}, {0x240A, "Spanish"}, {0x280A, "Spanish"},
    {0x2C0A, "Spanish"}, {0x300A, "Spanish"}, {0x340A, "Spanish"}, {0x380A, "Spanish"}, {0x3C0A, "Spanish"},
    {0x400A, "Spanish"}, {0x440A, "Spanish"}, {0x480A, "Spanish"}, {0x4C0A, "Spanish"},
    {0x040B, "Finnish"},
    {0x040C, "French"}, {0x080C, "French"}, {0x0C0C, "French"}, {0x100C, "French"}, {0x140C, "French"},
    {0x040D, "Hebrew"}, {0x040E, "Hungarian"}, {0x040F, "Icelandic"},
    {0x0410, "Italian"}, {0x0810, "Italian"},
    {0x0411, "Japanese"},
    {0x0412, "Korean"}, {0x0812, "Korean"},
    {0x0413, "Dutch"}, {0x0813, "Dutch"},
    {0x0414, "Norwegian"}, {0x0814, "Norwegian"},
    {0x0415, "Polish"},
    {0x0416, "Portuguese"}, {0x0816, "Portuguese"},
    {0x0418, "Romanian"}, {0x0419, "Russian"}, {0x041A, "Croatian"}, {0x041B, "Slovak"}, {0x041C, "Albanian"},
    {0x041D, "Swedish"}, {0x081D, "Swedish"},
    {0x041E, "Thai"}, {0x041F, "Turkish"}, {0x0421, "Indonesian"}, {0x0422, "Ukrainian"}, {0x0423, "Belarusian"},
    {0x0424, "Slovenian"}, {0x0425, "Estonian"}, {0x0426, "Latvian"}, {0x0427, "Lithuanian"}, {0x0429, "Farsi"},
    {0x042A, "Vietnamese"}, {0x042D, "Basque"}, {0x0436, "Afrikaans"}, {0x0438, "Faeroese"},
    {0x081A, "Serbian"}, {0x0C1A, "Serbian"},
};

// Adding or removing a name row has to change this number as well, which guards against a row lost
// by accident.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == 106, "106 identifiers in the name table");

// Covers an empty name, "C", "POSIX" and forms with a codeset such as "C.UTF-8". The dot in the
// prefix test matters: without it, any name starting with a capital C would count as unset. The
// comparison is case-sensitive.
bool IsUnsetLocale(const QString &name) {
    return name.isEmpty() || name == QLatin1String("C") || name.startsWith(QLatin1String("C.")) ||
           name == QLatin1String("POSIX");
}

// A variable that is absent and one that is set to nothing both give an empty string, so callers
// treat them alike.
QString Env(const char *name) { return QString::fromLocal8Bit(qgetenv(name)); }

} // namespace

// Takes the first non-empty value of LC_ALL, LC_MESSAGES and LANG, the order POSIX gives for
// message texts. The result is the raw name, possibly empty, with codeset and modifier still on
// it.
QString UserLocaleName() {
    QString locale = Env("LC_ALL");
    if (locale.isEmpty())
        locale = Env("LC_MESSAGES");
    if (locale.isEmpty())
        locale = Env("LANG");
    // Returning here keeps LANGUAGE out of play: LANG=C with LANGUAGE=nl yields "C", and so the
    // neutral identifier.
    if (IsUnsetLocale(locale))
        return locale;
    // LANGUAGE, a list of preferred message languages, counts only for a set locale.
    const QString preferred = Env("LANGUAGE").section(QLatin1Char(':'), 0, 0);
    // Only the first entry of the list is used: "nl_BE:fr" gives "nl_BE". When that entry is
    // empty, the locale found above stands.
    return preferred.isEmpty() ? locale : preferred;
}

// Takes the name apart and looks for language and territory together, then for the language alone.
// "nl_BE.UTF-8@euro" loses "@euro", then ".UTF-8", and "nl" with "BE" gives 0x0813.
quint16 LangIdFromLocaleName(const QString &localeName) {
    const QString name = localeName.trimmed();
    if (IsUnsetLocale(name))
        return kNeutral;

    QString modifier;
    QString base = name;
    // The modifier stands after the codeset, so it has to be taken off first. Cutting at the dot
    // first would throw "@latin" away with the codeset in "sr_RS.UTF-8@latin".
    if (const qsizetype at = base.indexOf(QLatin1Char('@')); at >= 0) {
        modifier = base.mid(at + 1).toLower();
        base = base.left(at);
    }
    if (const qsizetype dot = base.indexOf(QLatin1Char('.')); dot >= 0)
        base = base.left(dot);
    // Lets the hyphen form through as well: "de-AT" is read like "de_AT" and gives 0x0C07.
    base.replace(QLatin1Char('-'), QLatin1Char('_'));
    // The table is compared letter by letter in its own case, so the language is lowered here and
    // the territory raised below. Without an underscore the territory is empty.
    const QString language = base.section(QLatin1Char('_'), 0, 0).toLower();
    const QString territory = base.section(QLatin1Char('_'), 1, 1).toUpper();

    // Must come before the table search, where the plain "sr" row would answer 0x0C1A. The
    // territory plays no part in this case.
    if (language == QLatin1String("sr") && modifier == QLatin1String("latin"))
        return kSerbianLatin;
    // A territory without a row is no failure: "de_BE" finds nothing here and gets the main German
    // identifier, 0x0407, from the loop below.
    if (!territory.isEmpty()) {
        for (const LocaleId &entry : kLocaleIds) {
            if (language == QLatin1String(entry.language) && territory == QLatin1String(entry.territory))
                return entry.id;
        }
    }
    // Every language in the table has a row with an empty territory, so this loop fails only for a
    // language that is not listed at all. Keep such a row when adding a language, or its unlisted
    // territories would end in kNoIdentifier.
    for (const LocaleId &entry : kLocaleIds) {
        if (language == QLatin1String(entry.language) && entry.territory[0] == '\0')
            return entry.id;
    }
    return kNoIdentifier;
}

// Bears the name of a Windows function, but its answer comes from the environment variables.
quint16 GetUserDefaultLangID() { return LangIdFromLocaleName(UserLocaleName()); }

// WizardLanguageIndex compares these names as text, so changing a spelling in the table also
// changes what it recognises. An identifier without a row gives an empty string.
QString LanguageNameFromLangId(quint16 langId) {
    for (const LanguageName &entry : kNames) {
        if (entry.id == langId)
            return QString::fromLatin1(entry.name);
    }
    return QString();
}

QString GetUserLanguageName() { return LanguageNameFromLangId(GetUserDefaultLangID()); }

// Compares names and not identifiers, so "nl_BE" (0x0813) and "nl_NL" (0x0413) both give 1. Any
// name other than the three tested, the empty one included, leaves 0. The numbering puts Dutch
// before French, unlike the columns of the wizard's text rows, so the index must not be used as a
// column number.
int WizardLanguageIndex() {
    int index = 0;
    if (GetUserLanguageName() == QLatin1String("Dutch"))
        index = 1;
    if (GetUserLanguageName() == QLatin1String("French"))
        index = 2;
    if (GetUserLanguageName() == QLatin1String("German"))
        index = 3;
    return index;
}

} // namespace lang
