// The user's language name and the first-run wizard's preselection.
#include "lang/language_id.h"
#include "support/tempenv.h"

#include <gtest/gtest.h>

// The lookup takes the full 16-bit value and does not fall back to the language part in the low
// bits. So 0x040C and 0x080C give French, but 0x180C, which shares the low part 0x0C, gives the
// empty text. In the same way 0x0413 is Dutch, while 0x0013 and 0x8413 are not found.
TEST(LanguageId, NamesMatchTheWholeIdentifier) {
    const struct {
        quint16 id;
        const char *name;
    } cases[] = {
        {0x0413, "Dutch"},   {0x0813, "Dutch"},    {0x080C, "French"},          {0x040C, "French"},
        {0x0807, "German"},  {0x1407, "German"},   {0x0409, "English"},         {0x2C09, "English"},
        {0x0401, "Araabic"}, {0x0438, "Faeroese"}, {0x0000, "Language_Neutral"}, {0x0400, "Default Language"},
        {0x081A, "Serbian"}, {0x4C0A, "Spanish"},  {0x0C04, "Chinese"},
        // Not in the table: the empty text.
        {0x0417, ""}, {0x0420, ""}, {0x1404, ""}, {0x180C, ""}, {0x3009, ""}, {0x3409, ""},
        {0x001A, ""}, {0x0013, ""}, {0x1000, ""}, {0x8000, ""}, {0x8413, ""}, {0xFFFF, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.name, lang::LanguageNameFromLangId(c.id)) << std::hex << c.id;
}

// The encoding after the dot plays no part, and a hyphen serves as well as an underscore. A bare
// "nl" and the region SR both end at 0x0413. The modifier matters for Serbian, where "@latin"
// turns 0x0C1A into 0x081A. The C and POSIX locales give 0, whereas an unknown language gives
// 0x1000.
TEST(LanguageId, LocaleNamesGiveTheirIdentifiers) {
    const struct {
        const char *locale;
        quint16 id;
    } cases[] = {
        {"nl_NL.UTF-8", 0x0413}, {"nl_BE.UTF-8", 0x0813}, {"nl", 0x0413},         {"nl_SR", 0x0413},
        {"fr_FR.UTF-8", 0x040C}, {"fr_BE", 0x080C},       {"fr-CA", 0x0C0C},      {"fr_MC", 0x180C},
        {"de_DE.UTF-8", 0x0407}, {"de_CH", 0x0807},       {"de_AT@euro", 0x0C07}, {"en_US.UTF-8", 0x0409},
        {"en_GB", 0x0809},       {"es_ES.UTF-8", 0x0C0A}, {"pt_BR", 0x0416},      {"sr_RS", 0x0C1A},
        {"sr_RS@latin", 0x081A}, {"C", 0x0000},           {"C.UTF-8", 0x0000},    {"POSIX", 0x0000},
        {"", 0x0000},            {"xx_YY", 0x1000},       {"tlh", 0x1000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.id, lang::LangIdFromLocaleName(c.locale)) << c.locale;
}

// The wizard opens in Dutch, French or German when the session speaks it,
// otherwise in English.
TEST(LanguageId, WizardPreselectsTheSessionLanguage) {
    // The index depends on the name found, not on the language part of the locale. For fr_MC the
    // identifier is 0x180C, which has no name in the table, so the wizard falls back to 0 although
    // the session is French. Spanish has a name but no page of its own, and also gives 0. In
    // "de_DE:en" the first entry of the list decides.
    const struct {
        const char *lcAll, *lcMessages, *lang, *language;
        int index;
        const char *name;
    } cases[] = {
        {"", "", "nl_BE.UTF-8", "", 1, "Dutch"},
        {"", "", "nl_NL.UTF-8", "", 1, "Dutch"},
        {"", "", "fr_BE.UTF-8", "", 2, "French"},
        {"", "", "fr_CH.UTF-8", "", 2, "French"},
        {"", "", "de_DE.UTF-8", "", 3, "German"},
        {"", "", "de_CH.UTF-8", "", 3, "German"},
        {"", "", "en_US.UTF-8", "", 0, "English"},
        {"", "", "es_ES.UTF-8", "", 0, "Spanish"},
        {"", "", "fr_MC.UTF-8", "", 0, ""},
        {"", "", "C", "", 0, "Language_Neutral"},
        {"", "", "C.UTF-8", "nl", 0, "Language_Neutral"},   // LANGUAGE counts only for a set locale
        {"", "", "", "", 0, "Language_Neutral"},
        {"", "", "en_US.UTF-8", "de_DE:en", 3, "German"},
        {"fr_BE.UTF-8", "", "de_DE.UTF-8", "", 2, "French"},  // LC_ALL first
        {"", "nl_NL.UTF-8", "en_GB.UTF-8", "", 1, "Dutch"},   // then LC_MESSAGES
        {"POSIX", "nl_NL.UTF-8", "nl_NL.UTF-8", "", 0, "Language_Neutral"},
    };
    for (const auto &c : cases) {
        // Each row gets its own environment and sets all four variables, so neither the row before
        // nor the session running the tests can influence the result.
        testsupport::TempEnv env;
        env.setEnv("LC_ALL", c.lcAll);
        env.setEnv("LC_MESSAGES", c.lcMessages);
        env.setEnv("LANG", c.lang);
        env.setEnv("LANGUAGE", c.language);
        EXPECT_EQ(c.name, lang::GetUserLanguageName()) << c.lang << " " << c.language;
        EXPECT_EQ(c.index, lang::WizardLanguageIndex()) << c.lang << " " << c.language;
    }
}
