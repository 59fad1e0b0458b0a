// The display type of each provider and the labels of the details table, the
// web-space frame, the status date and the link items, from tables of
// statistics, under an English and a Belgian-Dutch locale.
#include "core/version.h"
#include "mainwindow/usage_display.h"
#include "support/tempenv.h"
#include "usage_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace mainwindow;
using namespace usagefixture;

namespace {

// ---- Display type ----------------------------------------------------------

struct TypeCase {
    // The key is matched exactly as written. "telenet" and "Telenet " count as unknown keys
    // further down, so a row has to spell its key with the same case and no stray space.
    const char *key;
    // Matters for the Skynet rows: "0" and "-3" give code "0", while "12.5", "Error" and an empty
    // text give "2". The pack flag stays set for all of them.
    const char *usedPack;
    // Decides the code for Tele2, where "250" gives "6" but "0", "-5" and an empty text give "7".
    // In the Chello, Chellonl, Filternet and Tiscalinl rows a positive limit such as "0.5" goes
    // with "0", and "0" or "abc" with "3".
    const char *maxTotal;
    const char *type;
    // The flags are separate from the code. Telenet and Edpnet share code "0" but differ in web
    // space, and Euphony has web space without a pack.
    bool web, pack;
};

// One row is one state of the statistics, so a key whose code follows a figure appears more than
// once, as Skynet and Tele2 do. A new provider needs a row for each state that changes its result.
const TypeCase kTypeCases[] = {
    {"Telenet", "0", "10240", "0", true, false},
    {"Edpnet", "0", "10240", "0", false, false},
    {"Skynet", "0", "10240", "0", true, true},
    {"Skynet", "12.5", "10240", "2", true, true},
    {"Skynet", "Error", "10240", "2", true, true},  // no number: counts as a pack in use
    {"Skynet", "", "10240", "2", true, true},
    {"Skynet", "-3", "10240", "0", true, true},
    {"Skynet", "12,5", "10240", "2", true, true},   // another locale's form is no stored number
    {"Scarlet", "0", "0", "0", false, false},
    {"Euphony", "0", "0", "0", true, false},
    {"Cistron", "0", "0", "0", false, false},
    {"Tiscali", "0", "0", "0", false, false},
    {"Xs4allnl", "0", "10240", "3", false, false},
    {"Speedlinq", "0", "10240", "4", false, false},
    {"Hccnet", "0", "10240", "4", false, false},
    {"Dommel", "0", "10240", "9", false, false},
    {"Mobistar", "0", "10240", "0", false, false},
    {"Fulladsl", "0", "10240", "0", false, false},
    {"Dxadsl", "0", "10240", "0", false, false},
    {"Freedomnet", "0", "10240", "0", false, false},
    {"Tele2", "0", "250", "6", false, false},
    {"Tele2", "0", "0", "7", false, false},
    {"Tele2", "0", "", "7", false, false},
    {"Tele2", "0", "-5", "7", false, false},
    {"Zeelandnet", "0", "10240", "0", false, false},
    {"Yabu", "0", "10240", "0", false, false},
    {"Caiway", "0", "10240", "0", false, false},
    {"Surfadsl", "0", "10240", "0", false, false},
    {"Chello", "0", "10240", "0", false, false},
    {"Chello", "0", "abc", "3", false, false},
    {"Chellonl", "0", "0", "3", false, false},
    {"Belcenter", "0", "10240", "2", false, false},
    {"Tudelft", "0", "10240", "5", false, false},
    {"Hetnet", "0", "10240", "0", false, false},
    {"Solcon", "0", "100", "0", false, false},
    {"Filternet", "0", "0", "3", false, false},
    {"Tiscalinl", "0", "0.5", "0", false, false},
    {"Other", "0", "10240", "4", false, false},
};

// Each row runs under both locales because stored figures keep "." whatever the user's decimal
// mark is. "12.5" must count as a pack in use, and "0.5" as a limit, under Belgian Dutch too.
TEST(DisplayType, EachProviderKeyGivesItsCodeAndFlags) {
    for (const QLocale &locale : kLocales) {
        testsupport::ScopedLocale scoped(locale);
        for (const auto &c : kTypeCases) {
            core::UsageStats s = Stats();
            s.UsedPack = c.usedPack;
            s.MaxTotal = c.maxTotal;
            // The last argument is the code held before the call. Passing "9" means that, in a row
            // expecting another code, a key that failed to set its own would show up.
            const DisplayTypeInfo info = DeriveDisplayType(c.key, s, "9");
            const QString what = QString("%1 pack=%2 max=%3 %4").arg(c.key, c.usedPack, c.maxTotal, locale.name());
            EXPECT_EQ(info.DisplayType, c.type) << what.toStdString();
            EXPECT_EQ(info.HasWebSpace, c.web) << what.toStdString();
            EXPECT_EQ(info.HasPack, c.pack) << what.toStdString();
            EXPECT_EQ(info.webSpaceMenusVisible(), c.web) << what.toStdString();
        }
    }
}

// A key that matches no provider hands back the previous code, here "2", but does not hand back
// any flags. The four keys cover wrong case, empty text, a word that is no provider and a trailing
// space.
TEST(DisplayType, UnknownKeyKeepsTheCodeAndClearsTheFlags) {
    for (const char *key : {"telenet", "", "Unknown", "Telenet "}) {
        const DisplayTypeInfo info = DeriveDisplayType(key, Stats(), "2");
        EXPECT_EQ(info.DisplayType, "2") << key;
        EXPECT_FALSE(info.HasWebSpace) << key;
        EXPECT_FALSE(info.HasPack) << key;
    }
    // With no previous code there is nothing to keep, so the result is empty. The label tests rely
    // on this state for a table that stays as it is.
    EXPECT_EQ(DeriveDisplayType("unknown", Stats(), "").DisplayType, "");
}

TEST(DisplayType, SwitchingTelenetToEdpnetDropsWebSpace) {
    const DisplayTypeInfo telenet = DeriveDisplayType("Telenet", Stats(), "");
    // Telenet's code is passed on as the previous one, as in a real switch of provider. Both codes
    // are "0", so the web-space flag is what must change: it may not be carried over with the
    // code.
    const DisplayTypeInfo edpnet = DeriveDisplayType("Edpnet", Stats(), telenet.DisplayType);
    EXPECT_TRUE(telenet.webSpaceMenusVisible());
    EXPECT_FALSE(edpnet.webSpaceMenusVisible());
    EXPECT_EQ(edpnet.DisplayType, "0");
}

// ---- Details table ------------------------------------------------------------

using Tweak = std::function<void(core::UsageStats &, core::SettingsValues &)>;
// Marks a row whose visibility must be left unset, which is different from 0, where it must be set
// to hidden.
constexpr int kKeep = -1;
constexpr int64_t R = kColorRed, B = kColorButtonText;

// One table row: a provider key, a change to the standard statistics and settings, and the labels
// and colours expected from them. The colours are checked for both rows even when a row's texts
// stay unset or the row is hidden.
struct LabelCase {
    const char *name;
    const char *key;
    // Runs on fresh copies of the fixture's statistics and settings, so a change made for one case
    // does not reach the next.
    Tweak tweak;
    const char *row0[4];   // lblDetails, lblMax, lblUsed, lblLeft; nullptr: unchanged; "{.}" the decimal mark
    const char *row1[4];
    int row1Visible;       // 0, 1 or kKeep
    int64_t left0, left1;  // colours of lblLeft(0) and lblLeft(1)
    // Replaces the derived code when set, to reach a code that no key in these tests gives, such
    // as "8". The provider flags stay as derived.
    const char *forcedType = nullptr;
};

// Follows from the fixture's billing period of 31 days at day 12: 31 - 12 leaves 19 days.
const char *const kBilling[4] = {"Period:", "31 days", "Used: 12 days", "Left: 19 days"};
// All four labels must be left unset, so the window keeps the texts it already shows.
#define NONE {nullptr, nullptr, nullptr, nullptr}
// All four labels must be set to the empty text, which clears them. This is not the same as NONE,
// where they are not touched.
#define BLANK {"", "", "", ""}
// Written out element by element because a C++ array member cannot be initialised from another
// array.
#define BILLING {kBilling[0], kBilling[1], kBilling[2], kBilling[3]}

// Left is limit minus use: 10240 - 1234.5 gives 9005.5, and 10240 - 11000 gives -760 in red. In
// gigabytes each figure is divided by 1024 and shown with two decimals at most, so 1234.5 becomes
// 1.21. Tele2's price is the fee plus the extra cost, 29.90 + 3.5 = 33.4, and the fee text keeps
// its comma in both locales. A figure that is no number is shown as it came, and the label
// computed from it is left unset.
const LabelCase kLabelCases[] = {
    {"Telenet under the limit, billing period in row 1", "Telenet", [](auto &, auto &) {},
     {"Total:", "10240 MB", "Used: 1234{.}5 MB", "Left: 9005{.}5 MB"}, BILLING, 1, B, B},
    {"Edpnet over the limit: negative left in red", "Edpnet", [](auto &s, auto &) { s.UsedTotal = "11000"; },
     {"Total:", "10240 MB", "Used: 11000 MB", "Left: -760 MB"}, BILLING, 1, R, B},
    {"Scarlet in GB; the upstream test colours the hidden row", "Scarlet",
     [](auto &s, auto &st) { st.DetailsSize = "1"; s.UsedUpstream = "2000"; },
     {"Total:", "10 GB", "Used: 1{.}21 GB", "Left: 8{.}79 GB"}, NONE, 0, B, R},
    {"Skynet with a pack shows the log total", "Skynet",
     [](auto &s, auto &st) { s.UsedPack = "512"; s.LogTotal = "11000"; s.UsedTotal = "9000"; st.ShowLogTotal = "1"; },
     {"Total:", "10240 MB", "Used: 11000 MB", "Left: -760 MB"}, {"Pack:", "5120 MB", "Used: 512 MB", "Left: 4608 MB"},
     1, R, B},
    {"Skynet without a pack still shows the log total", "Skynet",
     [](auto &s, auto &st) { s.LogTotal = "1300"; st.ShowLogTotal = "1"; },
     {"Total:", "10240 MB", "Used: 1300 MB", "Left: 8940 MB"}, NONE, 0, B, B},
    {"Skynet with the log total off", "Skynet", [](auto &s, auto &) { s.LogTotal = "99999"; },
     {"Total:", "10240 MB", "Used: 1234{.}5 MB", "Left: 9005{.}5 MB"}, NONE, 0, B, B},
    {"Belcenter ignores the log total", "Belcenter",
     [](auto &s, auto &st) { s.LogTotal = "20000"; s.UsedPack = "100"; st.ShowLogTotal = "1"; },
     {"Total:", "10240 MB", "Used: 1234{.}5 MB", "Left: 9005{.}5 MB"},
     {"Pack:", "5120 MB", "Used: 100 MB", "Left: 5020 MB"}, 1, B, B},
    {"Xs4allnl: totals only", "Xs4allnl", [](auto &, auto &) {}, {"Total:", "1234{.}5 MB", "", ""},
     {"Upstream:", "460 MB", "", ""}, 0, B, B},
    {"Other: down and up, button colour even over the limit", "Other",
     [](auto &s, auto &) { s.MaxTotal = "100"; s.UsedTotal = "1500.25"; s.UsedUpstream = "300"; },
     {"Total:", "1500{.}25 MB", "Down: 1200{.}25 MB", "Up: 300 MB"}, BLANK, 0, B, B},
    {"Other with an upstream that is no number", "Other", [](auto &s, auto &) { s.UsedUpstream = "Error"; },
     {"Total:", "1234{.}5 MB", nullptr, "Up: Error MB"}, BLANK, 0, B, B},
    {"Tudelft: upload over its limit", "Tudelft", [](auto &s, auto &) { s.UsedUpstream = "2000"; s.UsedTotal = "5000"; },
     {"Total:", "5000 MB", "", ""}, {"Upload:", "1536 MB", "Used: 2000 MB", "Left: -464 MB"}, 1, B, R},
    {"Tele2 500 MB: fee 29.90", "Tele2", [](auto &s, auto &) { s.MaxTotal = "500"; s.Price = "3.5"; s.UsedTotal = "400"; },
     {"Total:", "500 MB", "Used: 400 MB", "Left: 100 MB"},
     {"Price:", "33{.}4 \u20AC", "Abo: 29,90 \u20AC", "Extra: 3{.}5 \u20AC"}, 1, B, B},
    {"Tele2 250 MB: fee 19.90", "Tele2", [](auto &s, auto &) { s.MaxTotal = "250"; s.UsedTotal = "300"; },
     {"Total:", "250 MB", "Used: 300 MB", "Left: -50 MB"},
     {"Price:", "19{.}9 \u20AC", "Abo: 19,90 \u20AC", "Extra: 0 \u20AC"}, 1, R, B},
    {"Tele2 limit text 250.0 is not 250: fee 39.90", "Tele2",
     [](auto &s, auto &) { s.MaxTotal = "250.0"; s.Price = "1.25"; s.UsedTotal = "100"; },
     {"Total:", "250{.}0 MB", "Used: 100 MB", "Left: 150 MB"},
     {"Price:", "41{.}15 \u20AC", "Abo: 39,90 \u20AC", "Extra: 1{.}25 \u20AC"}, 1, B, B},
    {"Tele2 price that is no number keeps the total", "Tele2", [](auto &s, auto &) { s.MaxTotal = "1000"; s.Price = "Error"; },
     {"Total:", "1000 MB", "Used: 1234{.}5 MB", "Left: -234{.}5 MB"},
     {"Price:", nullptr, "Abo: 39,90 \u20AC", "Extra: Error \u20AC"}, 1, R, B},
    {"Tele2 without a limit: the extra cost", "Tele2", [](auto &s, auto &) { s.MaxTotal = "0"; s.Price = "12.75"; },
     {"Total:", "1234{.}5 MB", "", ""}, {"Price:", "12{.}75 \u20AC", "", ""}, 1, R, B},
    {"Dommel: download row; colour by the total", "Dommel",
     [](auto &s, auto &) { s.MaxDownstream = "20480"; s.UsedDownstream = "25000"; },
     {"Download:", "20480 MB", "Used: 25000 MB", "Left: -4520 MB"}, BLANK, 0, B, B},
    {"Zeelandnet with a period that is no number", "Zeelandnet", [](auto &s, auto &) { s.Period = "Error"; },
     {"Total:", "10240 MB", "Used: 1234{.}5 MB", "Left: 9005{.}5 MB"},
     {"Period:", "Error days", "Used: 12 days", nullptr}, 1, B, B},
    {"Yabu on the last day of the period", "Yabu",
     [](auto &s, auto &) { s.PeriodDay = "31"; }, {"Total:", "10240 MB", "Used: 1234{.}5 MB", "Left: 9005{.}5 MB"},
     {"Period:", "31 days", "Used: 31 days", "Left: 0 days"}, 1, B, B},
    {"Used Error: shown as is, left unchanged, counted as 0", "Scarlet", [](auto &s, auto &) { s.UsedTotal = "Error"; },
     {"Total:", "10240 MB", "Used: Error MB", nullptr}, NONE, 0, B, B},
    {"Used empty", "Scarlet", [](auto &s, auto &) { s.UsedTotal = ""; }, {"Total:", "10240 MB", "Used:  MB", nullptr},
     NONE, 0, B, B},
    {"Used letters", "Scarlet", [](auto &s, auto &) { s.UsedTotal = "abc"; },
     {"Total:", "10240 MB", "Used: abc MB", nullptr}, NONE, 0, B, B},
    {"Used negative", "Scarlet", [](auto &s, auto &) { s.UsedTotal = "-50"; },
     {"Total:", "10240 MB", "Used: -50 MB", "Left: 10290 MB"}, NONE, 0, B, B},
    {"Used in another locale's form is no stored number", "Scarlet", [](auto &s, auto &) { s.UsedTotal = "1234,5"; },
     {"Total:", "10240 MB", "Used: 1234,5 MB", nullptr}, NONE, 0, B, B},
    {"Limit that is no number: left unchanged, red by the leading-number rule", "Scarlet",
     [](auto &s, auto &) { s.MaxTotal = "Error"; }, {"Total:", "Error MB", "Used: 1234{.}5 MB", nullptr}, NONE, 0, R, B},
    {"Unknown key before any type: the table stays", "telenet", [](auto &, auto &) {}, NONE, NONE, kKeep, B, B},
    {"Unknown display-type value: the table stays", "Scarlet", [](auto &s, auto &) { s.UsedTotal = "20000"; }, NONE,
     NONE, kKeep, R, B, "8"},
};

// Compares one row label by label. A null expectation demands an unset label, so a label that was
// wrongly written, even as an empty text, fails.
void expectRow(const DetailsRow &row, const char *const expected[4], const QLocale &locale, const std::string &what) {
    // This order has to match the order of the texts in LabelCase, since both are walked with the
    // same index.
    const LabelText got[4] = {row.details, row.max, row.used, row.left};
    const char *names[4] = {"lblDetails", "lblMax", "lblUsed", "lblLeft"};
    for (int i = 0; i < 4; ++i) {
        // The "{.}" marks are turned into the locale's decimal mark here, which lets one table
        // serve both locales.
        const LabelText want = expected[i] ? LabelText(Shown(expected[i], locale)) : std::nullopt;
        EXPECT_EQ(got[i], want) << what << " " << names[i];
    }
}

TEST(UsageLabels, DetailsTableTextsAndColoursPerDisplayType) {
    for (const QLocale &locale : kLocales) {
        testsupport::ScopedLocale scoped(locale);
        for (const auto &c : kLabelCases) {
            core::UsageStats s = Stats();
            core::SettingsValues st = Settings(c.key);
            // The change must come before the type is derived: Skynet's code depends on the used
            // pack and Tele2's on the limit. Done afterwards, the labels would be computed for the
            // code of the unchanged figures.
            c.tweak(s, st);
            // The previous code is empty, so the unknown key "telenet" ends with an empty code and
            // leaves the table as it was.
            DisplayTypeInfo type = DeriveDisplayType(c.key, s, "");
            if (c.forcedType)
                type.DisplayType = c.forcedType;
            const UsageLabels out = ComputeLabels(s, st, type, English());
            const std::string what = std::string(c.name) + " [" + locale.name().toStdString() + "]";
            expectRow(out.row[0], c.row0, locale, what + " row 0");
            expectRow(out.row[1], c.row1, locale, what + " row 1");
            // Unset and hidden are checked apart: an optional without a value leaves the row's
            // visibility alone, while one holding false hides it.
            if (c.row1Visible == kKeep)
                EXPECT_FALSE(out.row1Visible.has_value()) << what;
            else
                EXPECT_EQ(out.row1Visible, std::optional<bool>(c.row1Visible == 1)) << what;
            // Both colours are expected in every case, even where the texts stay. With the forced
            // code "8" and 20000 MB used, the first is red although no label is set.
            EXPECT_EQ(out.leftColor[0], std::optional<int64_t>(c.left0)) << what;
            EXPECT_EQ(out.leftColor[1], std::optional<int64_t>(c.left1)) << what;
        }
    }
}

TEST(UsageLabels, RedMeansPureRedAndButtonTextIsTheSystemColour) {
    EXPECT_EQ(kColorRed, 255);
    // This value is 2147483666, above the largest signed 32-bit number, 2147483647. Colours are
    // therefore compared as int64_t, which keeps it positive.
    EXPECT_EQ(kColorButtonText, 0x80000012);
}

// ---- Web space ------------------------------------------------------------------

TEST(UsageLabels, WebSpaceAlwaysInMegabytesOnlyForProvidersWithWebSpace) {
    for (const QLocale &locale : kLocales) {
        testsupport::ScopedLocale scoped(locale);
        core::UsageStats s = Stats();
        core::SettingsValues st = Settings("Telenet");
        // The same setting turns the details table to gigabytes for Scarlet above. The web-space
        // texts must ignore it: 50 MB with 12.5 used leaves 37.5 MB.
        st.DetailsSize = "1";
        const UsageLabels out = ComputeLabels(s, st, DeriveDisplayType("Telenet", s, ""), English());
        ASSERT_TRUE(out.webSpace.has_value());
        EXPECT_EQ(out.webSpace->lblSite, "Site: http://users.telenet.be/jan");
        EXPECT_EQ(out.webSpace->lblSiteMax, "Total:");
        EXPECT_EQ(out.webSpace->lblSiteMaxMB, "50 MB");
        EXPECT_EQ(out.webSpace->lblSiteUsed, Shown("Used: 12{.}5 MB", locale));
        EXPECT_EQ(out.webSpace->lblSiteLeft, Shown("Left: 37{.}5 MB", locale));

        // The used figure is shown as it came, but nothing can be subtracted from the limit, so
        // the label for what is left stays unset.
        s.SiteUsed = "Error";
        const UsageLabels bad = ComputeLabels(s, st, DeriveDisplayType("Telenet", s, ""), English());
        EXPECT_EQ(bad.webSpace->lblSiteUsed, "Used: Error MB");
        EXPECT_FALSE(bad.webSpace->lblSiteLeft.has_value());

        for (const char *key : {"Edpnet", "Other", "Tele2"}) {
            // Fresh statistics are used because s now holds "Error". They still carry site
            // figures, which shows that the provider decides whether there is a web-space part,
            // and not the presence of figures.
            const UsageLabels none = ComputeLabels(Stats(), Settings(key), DeriveDisplayType(key, Stats(), ""), English());
            EXPECT_FALSE(none.webSpace.has_value()) << key;
        }
    }
}

// ---- Status date ---------------------------------------------------------------

TEST(UsageLabels, StatusDateUnlessTheAccountWasNeverFetched) {
    // The date is compared as text and not as a day: "1/1/2000" stands for never fetched, while
    // "01/01/2000", the same day written differently, is shown.
    const struct {
        const char *date;
        const char *expected;   // nullptr: the panel keeps its text
    } cases[] = {
        {"12/05/2007 10:00", "12/05/2007 10:00"},
        {"1/1/2000", nullptr},
        {"01/01/2000", "01/01/2000"},
        {"2007-05-12 10:00", "2007-05-12 10:00"},   // another locale's format is shown as it came
        {"5/12/2007 10:00 AM", "5/12/2007 10:00 AM"},
        {"Unknown", "Unknown"},
    };
    for (const auto &c : cases) {
        core::UsageStats s = Stats();
        s.Date = c.date;
        const UsageLabels out = ComputeLabels(s, Settings("Telenet"), DeriveDisplayType("Telenet", s, ""), English());
        EXPECT_EQ(out.statusDate, c.expected ? LabelText(c.expected) : std::nullopt) << c.date;
    }
}

// ---- Link items ------------------------------------------------------------------

TEST(UsageLabels, LinkItemsCarryTheStoredTextsInTheirOrder) {
    for (const QLocale &locale : kLocales) {
        testsupport::ScopedLocale scoped(locale);
        core::UsageStats s = Stats();
        // These figures are changed so that the three pack items get values of their own: "15",
        // "2" and "768.25". A mix-up between their fields would then be seen.
        s.Pack = "15";
        s.Packs = "2";
        s.UsedPack = "768.25";
        core::SettingsValues st = Settings("Edpnet");
        // Characters with a meaning in markup must come through as they are. The link items carry
        // plain text, so nothing may be escaped or dropped.
        st.ProviderShortName = "A&B <\"Net\">";
        st.Login = "jan&<'\"x";
        const UsageLabels out = ComputeLabels(s, st, DeriveDisplayType("Edpnet", s, ""), English());
        // A list of pairs is compared, so the order counts as much as the texts. The figures keep
        // "." under both locales: "1234.5" stays that way where the table shows "1234,5".
        const QList<QPair<QString, QString>> expected = {
            {"DDEProviderType", "0"},
            {"DDEProvider", "A&B <\"Net\">"},
            {"DDEAccount", "jan&<'\"x"},
            {"DDEUsedTotal", "1234.5"},
            {"DDEUsedUpstream", "460"},
            {"DDETotal", "12"},
            {"DDEUpstream", "30"},
            {"DDEPack", "15"},
            {"DDEDate", "12/05/2007 10:00"},
            {"DDEMaxTotal", "10240"},
            {"DDEMaxUpstream", "1536"},
            {"DDEPacks", "2"},
            {"DDEUsedPack", "768.25"},
            {"DDEVersion", core::kProgramVersion},
            {"DDELogTotal", "1300"},
            {"DDESiteURL", "http://users.telenet.be/jan"},   // written without web space too
            {"DDESiteMax", "50"},
            {"DDESiteUsed", "12.5"},
            {"DDESiteDate", "11/05/2007"},
            {"DDEMaxDownstream", "10240"},
            {"DDEUsedDownstream", "774.5"},
            {"DDEDownstream", "40"},
        };
        EXPECT_EQ(out.linkItems, expected) << locale.name().toStdString();
    }
}

TEST(UsageLabels, LinkItemsWrittenEvenWhenTheTableStays) {
    core::UsageStats s = Stats();
    s.UsedTotal = "Error";
    const UsageLabels out = ComputeLabels(s, Settings("unknown"), DeriveDisplayType("unknown", s, ""), English());
    // Stops the test before the indexing below if the list is shorter. The places 0 and 3 are
    // those of the full list in the test above.
    ASSERT_EQ(out.linkItems.size(), 22);
    EXPECT_EQ(out.linkItems[0], qMakePair(QString("DDEProviderType"), QString("")));
    EXPECT_EQ(out.linkItems[3], qMakePair(QString("DDEUsedTotal"), QString("Error")));
}

} // namespace
