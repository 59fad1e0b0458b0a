// The account summary: one or two lines by display type, with or without the
// header, figures as stored but in the locale's form.
#include "mainwindow/usage_display.h"
#include "support/tempenv.h"
#include "usage_fixture.h"

#include <gtest/gtest.h>

using namespace mainwindow;
using namespace usagefixture;

namespace {

// Starts from the shared Stats() fixture and overwrites what the summary prints, so that the
// expected texts below can be written out in full. The figures are strings with a point as the
// decimal mark. Each percentage agrees with its two figures, for example 1234.56 of 10240 MB is 12
// %, and 100 of the pack's 5120 MB is 2 %.
core::UsageStats summaryStats() {
    core::UsageStats s = Stats();
    s.UsedTotal = "1234.56";
    s.MaxTotal = "10240";
    s.Total = "12";
    s.UsedUpstream = "460";
    s.MaxUpstream = "1536";
    s.Upstream = "30";
    s.UsedDownstream = "774.5";
    s.MaxDownstream = "20480";
    s.Downstream = "4";
    s.UsedPack = "100";
    s.MaxPack = "9999";   // never shown: the pack line names 5120
    s.Pack = "2";
    s.Date = "12/05/2007 10:00";
    return s;
}

TEST(AccountSummary, LinesPerDisplayType) {
    const struct {
        const char *type;
        const char *text;   // "{.}" the locale's decimal mark; lines joined by CR LF
    } cases[] = {
        {"0", "Total Used 1234{.}56 MB From 10240 MB (12 %)"},
        {"6", "Total Used 1234{.}56 MB From 10240 MB (12 %)"},
        {"2", "Total Used 1234{.}56 MB From 10240 MB (12 %)\r\nPack Used 100 MB From  5120 MB (2 %)"},
        {"3", "Total Used 1234{.}56 MB"},
        {"7", "Total Used 1234{.}56 MB"},
        {"4", "Total Used 1234{.}56 MB\r\nUpstream Used 460 MB"},
        {"5", "Total Used 1234{.}56 MB\r\nUpload Used 460 MB From 1536 MB (30 %)"},
        {"9", "Download Used 774{.}5 MB From 20480 MB (4 %)"},
        {"", ""},
        {"8", ""},
        {"x", ""},
    };
    for (const QLocale &locale : kLocales) {
        testsupport::ScopedLocale scoped(locale);
        // Types 0, 6 and 2 share the total line, and only 2 adds the pack. The empty, "8" and "x"
        // types give an empty text rather than a default line.
        for (const auto &c : cases) {
            const QString got = AccountSummaryText(false, summaryStats(), "Telenet", c.type, English());
            EXPECT_EQ(got, Shown(c.text, locale)) << c.type << " " << locale.name().toStdString();
        }
    }
}

TEST(AccountSummary, HeaderLineBeforeTheFigures) {
    EXPECT_EQ(AccountSummaryText(true, summaryStats(), "Telenet", "0", English()),
              "Telenet Statistics up to 12/05/2007 10:00\r\nTotal Used 1234.56 MB From 10240 MB (12 %)");
    // Without a display type the header stands alone, its line break kept.
    EXPECT_EQ(AccountSummaryText(true, summaryStats(), "Telenet", "", English()),
              "Telenet Statistics up to 12/05/2007 10:00\r\n");
}

TEST(AccountSummary, AnAccountNeverFetchedHasNoDateInItsHeader) {
    core::UsageStats s = summaryStats();
    s.Date = core::kNeverFetchedDate;
    EXPECT_EQ(AccountSummaryText(true, s, "Telenet", "0", English()),
              "Telenet\r\nTotal Used 1234.56 MB From 10240 MB (12 %)");
    // With the header off, the date plays no part: type 3 prints its line as for a fetched
    // account.
    EXPECT_EQ(AccountSummaryText(false, s, "Telenet", "3", English()), "Total Used 1234.56 MB");
}

TEST(AccountSummary, TypeTwoJoinsWithTheFixedFromInEveryLanguage) {
    core::LangTexts dutch = English();
    dutch.TxtTotal = "Totaal";
    dutch.TxtUsed = "Gebruikt";
    dutch.TxtPack = "Pakket";
    dutch.TxtFromInfix = " van ";
    // Only the pack line takes TxtFromInfix; the total line keeps the English "From". The two
    // spaces before 5120 are expected: the infix " van " ends with one and the pack line adds
    // another.
    EXPECT_EQ(AccountSummaryText(false, summaryStats(), "Skynet", "2", dutch),
              "Totaal Gebruikt 1234.56 MB From 10240 MB (12 %)\r\nPakket Gebruikt 100 MB van  5120 MB (2 %)");
}

TEST(AccountSummary, BadFiguresAndNamesAppearAsTheyAre) {
    core::UsageStats s = summaryStats();
    s.UsedTotal = "";
    s.MaxTotal = "Error";
    s.Total = "-3";
    s.Date = "2007-05-12";
    // Nothing is checked or escaped on the way. The empty used figure leaves two spaces between
    // "Used" and "MB", the word "Error" stands where a number would, and the markup characters in
    // the name come through unchanged.
    EXPECT_EQ(AccountSummaryText(true, s, "A&B <\"Net\">", "0", English()),
              "A&B <\"Net\"> Statistics up to 2007-05-12\r\nTotal Used  MB From Error MB (-3 %)");
    s.UsedTotal = "1234,5";   // another locale's form is left as it is
    testsupport::ScopedLocale dutch(kLocales[1]);
    EXPECT_EQ(AccountSummaryText(false, s, "x", "3", English()), "Total Used 1234,5 MB");
}

} // namespace
