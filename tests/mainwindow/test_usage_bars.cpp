// The usage bars: captions, percentage texts, bar positions (0..101), the
// note line and the second row, per provider key.
#include "mainwindow/usage_display.h"
#include "support/tempenv.h"
#include "usage_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace mainwindow;
using namespace usagefixture;

namespace {

// A bar value of -1 lies outside 0..101, so it can't be mistaken for a real position; the test
// turns it into std::nullopt before comparing.
constexpr int kNoMove = -1;   // the bar keeps its position

// One run of ComputePowerBar: the key and a tweak to the fixture's statistics go in, the remaining
// fields are what must come out. The test checks only caption1 for null; caption0 goes straight to
// LabelText, so each row gives it a text.
struct BarCase {
    const char *name;
    const char *key;
    // Changes a fresh copy of Stats(), so nothing leaks into the next case. Fields it leaves alone
    // keep the fixture's figures, which is why rows that don't set the total expect 12 %.
    std::function<void(core::UsageStats &)> tweak;
    const char *caption0, *caption1;    // nullptr: unchanged
    // The text keeps the real figure where the bar is capped: a total of 150 reads "150 %" while
    // its bar stands at 101.
    const char *pct0, *pct1;            // "{.}" the locale's decimal mark
    // Halves round to even and anything above 100 becomes 101: 12.5 gives 12, 44.5 gives 44, 99.5
    // gives 100, 100.4 gives 101.
    int bar0, bar1;
    // Hiding the second row doesn't empty it: the Tele2 case still expects "5 %" and position 5.
    bool row1Visible;
    const char *note;                   // nullptr: hidden and empty
};

// The neighbouring rows pin down the conditions. Telenet's note needs a total above 100 and a
// smallband date, so 100 with a date and 101 without one both give none. Text that is no number
// counts as 0, while "45,5" is read up to the comma as 45 in each locale.
const BarCase kCases[] = {
    {"Skynet with packs in use and unused packs", "Skynet",
     [](auto &s) { s.Total = "45"; s.Pack = "12.5"; s.UsedPack = "512"; s.Packs = "2"; }, "Total", "Pack", "45 %",
     "12{.}5 %", 45, 12, true, "You have 2 unused Volume Packs"},
    {"Skynet without pack use: one bar, no note", "Skynet", [](auto &s) { s.UsedPack = "0"; s.Packs = "0"; }, "Total",
     "Pack", "12 %", "0 %", 12, 0, false, nullptr},
    {"Skynet with packs that are no number", "Skynet", [](auto &s) { s.Packs = "two"; }, "Total", "Pack", "12 %",
     "0 %", 12, 0, false, nullptr},
    {"Belcenter: second row always shown", "Belcenter", [](auto &s) { s.Pack = "70"; }, "Total", "Pack", "12 %",
     "70 %", 12, 70, true, nullptr},
    {"Tele2: pack row filled but hidden", "Tele2", [](auto &s) { s.Pack = "5"; }, "Total", "Pack", "12 %", "5 %", 12,
     5, false, nullptr},
    {"Telenet over the limit with a smallband date", "Telenet",
     [](auto &s) { s.Total = "150"; s.SmallDate = "15/03/2008"; }, "Total", "Period", "150 %", "39 %", 101, 39, true,
     "You are on smallband until at least 15/03/2008"},
    {"Telenet at exactly 100: no note, bar not full", "Telenet",
     [](auto &s) { s.Total = "100"; s.SmallDate = "15/03/2008"; }, "Total", "Period", "100 %", "39 %", 100, 39, true,
     nullptr},
    {"Telenet over the limit without a smallband date", "Telenet", [](auto &s) { s.Total = "101"; s.SmallDate = ""; },
     "Total", "Period", "101 %", "39 %", 101, 39, true, nullptr},
    {"Telenet with a total that is no number", "Telenet",
     [](auto &s) { s.Total = "Error"; s.SmallDate = "15/03/2008"; }, "Total", "Period", "0 %", "39 %", 0, 39, true,
     nullptr},
    {"Edpnet: period row", "Edpnet", [](auto &s) { s.PeriodPercentage = "250"; }, "Total", "Period", "12 %", "250 %",
     12, 101, true, nullptr},
    {"Zeelandnet", "Zeelandnet", [](auto &) {}, "Total", "Period", "12 %", "39 %", 12, 39, true, nullptr},
    {"Yabu", "Yabu", [](auto &) {}, "Total", "Period", "12 %", "39 %", 12, 39, true, nullptr},
    {"Tudelft: upload in both captions", "Tudelft", [](auto &s) { s.Upstream = "250"; s.Pack = "3"; }, "Upload",
     "Upload", "250 %", "3 %", 101, 3, false, nullptr},
    {"Dommel: download only, second caption unchanged", "Dommel", [](auto &s) { s.Downstream = "88"; }, "Download",
     nullptr, "88 %", "0 %", 88, 0, false, nullptr},
    {"Other key: total and upstream", "Other", [](auto &) {}, "Total", "Upstream", "12 %", "30 %", 12, 30, false,
     nullptr},
    {"Negative percentage: the bar stays, the caption shows it", "Scarlet", [](auto &s) { s.Total = "-5"; }, "Total",
     "Upstream", "-5 %", "30 %", kNoMove, 30, false, nullptr},
    {"Empty statistics", "Scarlet", [](auto &s) { s.Total = ""; s.Upstream = ""; }, "Total", "Upstream", "0 %", "0 %",
     0, 0, false, nullptr},
    {"Letters and another locale's form", "Scarlet", [](auto &s) { s.Total = "abc"; s.Upstream = "45,5"; }, "Total",
     "Upstream", "0 %", "45 %", 0, 45, false, nullptr},
    {"Fractions round half to even on the bar", "Scarlet", [](auto &s) { s.Total = "44.5"; s.Upstream = "99.5"; },
     "Total", "Upstream", "44{.}5 %", "99{.}5 %", 44, 100, false, nullptr},
    {"Just above 100 fills the bar", "Scarlet", [](auto &s) { s.Total = "100.4"; }, "Total", "Upstream", "100{.}4 %",
     "30 %", 101, 30, false, nullptr},
    {"Lower-case key is an other key", "skynet", [](auto &s) { s.UsedPack = "512"; s.Packs = "3"; }, "Total",
     "Upstream", "12 %", "30 %", 12, 30, false, nullptr},
};

TEST(UsageBars, CaptionsPercentagesBarsAndNotePerProvider) {
    for (const QLocale &locale : kLocales) {
        // Declared outside the inner loop so that one locale holds for a whole pass over the
        // cases.
        testsupport::ScopedLocale scoped(locale);
        for (const auto &c : kCases) {
            core::UsageStats s = Stats();
            c.tweak(s);
            const PowerBars out = ComputePowerBar(s, c.key, English());
            // The same case runs once per locale, so a failure has to name both to be traceable.
            const std::string what = std::string(c.name) + " [" + locale.name().toStdString() + "]";
            EXPECT_EQ(out.row[0].caption, LabelText(c.caption0)) << what;
            // A missing caption is compared as std::nullopt, not as an empty text: the result must
            // say "leave the label alone", as in the Dommel case.
            EXPECT_EQ(out.row[1].caption, c.caption1 ? LabelText(c.caption1) : std::nullopt) << what;
            EXPECT_EQ(out.row[0].percentage, Shown(c.pct0, locale)) << what;
            EXPECT_EQ(out.row[1].percentage, Shown(c.pct1, locale)) << what;
            // No value and the value 0 are different results: a total of -5 must leave the bar
            // where it is, whereas an empty total moves it to 0.
            EXPECT_EQ(out.row[0].value, c.bar0 == kNoMove ? std::nullopt : std::optional<int>(c.bar0)) << what;
            EXPECT_EQ(out.row[1].value, c.bar1 == kNoMove ? std::nullopt : std::optional<int>(c.bar1)) << what;
            EXPECT_TRUE(out.row[0].visible) << what;
            EXPECT_EQ(out.row[1].visible, c.row1Visible) << what;
            // Visibility and text are checked apart, so a hidden note that still carries text
            // fails too.
            EXPECT_EQ(out.noteVisible, c.note != nullptr) << what;
            EXPECT_EQ(out.note, c.note ? QString(c.note) : QString()) << what;
        }
    }
}

// The extra step above 100 is what lets the bar tell a total of exactly 100 from one over the
// limit.
TEST(UsageBars, RangeIsZeroTo101) { EXPECT_EQ(PowerBars::kMaximum, 101); }

} // namespace
