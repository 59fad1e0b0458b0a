/*
 * Checks the tables of recent speeds and the scale derived from them. Samples enter at index 600
 * and move down one place per update; ReturnMax then takes either the largest sample from a start
 * index on, or a line speed chosen in the settings. LinkSpeedKbps supplies the speed for the
 * automatic choice from the adapter records. Speeds may come in as texts or numbers, and both
 * routes must give the same values.
 */
#include "mainwindow/speed_history.h"
#include "base/values.h"
#include "support/printers.h"

#include <gtest/gtest.h>

using namespace mainwindow;

namespace {
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
// Writes the decimal mark as a comma, where the English locale has a point.
const QLocale kDutch(QLocale::Dutch, QLocale::Belgium);
} // namespace

TEST(SpeedHistory, ShiftsAndStoresTheNewestAt600) {
    core::TrafficState t;
    UpgradeGraphTable(t, "1", "2", kEnglish);
    EXPECT_EQ(t.UploadHistory[600], 1);
    EXPECT_EQ(t.DownloadHistory[600], 2);
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(t.UploadHistory[i] + t.DownloadHistory[i], 0) << i;
    UpgradeGraphTable(t, "3", "4,5", kDutch);
    EXPECT_EQ(t.UploadHistory[599], 1);
    EXPECT_EQ(t.DownloadHistory[599], 2);
    EXPECT_EQ(t.DownloadHistory[600], 4.5);
    // More updates than the table has places: the sevens reach index 1, but index 0 stays 0
    // because the shift never writes it.
    for (int i = 0; i < 700; ++i)
        UpgradeGraphTable(t, "7", "7", kEnglish);
    EXPECT_EQ(t.UploadHistory[0], 0);
    EXPECT_EQ(t.UploadHistory[1], 7);
    ClearHistories(t);
    EXPECT_EQ(t.UploadHistory[600], 0);
}

// Choice "0" takes the samples' maximum from the start index on: 586 finds 12.5, 50 also reaches
// the 99, and 595 sees only the 3. Another number is a line speed in Kbps, divided by 8, so 1024
// gives 128. Force ignores that choice and uses the samples. A comma in the choice is read in
// either locale, while the result follows the locale given; a choice that is no number gives 0.
TEST(SpeedHistory, ReturnMaxByScaleChoice) {
    History h{};
    h[590] = 12.5;
    h[600] = 3;
    h[100] = 99;
    struct Case { const char *choice; int start; bool force; QLocale locale; const char *expected; } cases[] = {
        {"0", 586, false, kEnglish, "12.5"},
        {"0", 50, false, kEnglish, "99"},
        {"0", 595, false, kEnglish, "3"},
        {"1024", 586, false, kEnglish, "128"},
        {"1024", 586, true, kEnglish, "12.5"},
        {"14,4", 586, false, kDutch, "1,8"},
        {"14,4", 586, false, kEnglish, "1.8"},
        {"33,6", 586, false, kEnglish, "4.2"},
        {"1e12", 586, false, kEnglish, "125000000000"},
        {"1", 586, false, kEnglish, "12.5"},   // no automatic line speed known: the samples' maximum
        {"fast", 586, false, kEnglish, "0"},
    };
    for (const auto &c : cases) {
        ScaleSettings s;
        s.GraphScaleDownload = c.choice;
        EXPECT_EQ(ReturnMax(h, c.start, false, c.force, s, c.locale), QString(c.expected)) << c.choice;
    }
    History zero{};
    EXPECT_EQ(ReturnMax(zero, 586, false, false, {}, kEnglish), QString("0"));
    ScaleSettings up;
    up.GraphScaleUpload = "512";
    // The third argument selects the upload scale, and a fixed scale needs no samples: 512 / 8 =
    // 64.
    EXPECT_EQ(ReturnMax(zero, 586, true, false, up, kEnglish), QString("64"));
    up.AutoScaleKbps = "2048";
    up.GraphScaleUpload = "1";
    // Choice "1" takes the automatic line speed once it is known: 2048 / 8 = 256.
    EXPECT_EQ(ReturnMax(zero, 586, true, false, up, kEnglish), QString("256"));
    // With samples in Kbps a line speed is already their unit.
    up.NetworkSpeed = true;
    EXPECT_EQ(ReturnMax(zero, 586, true, false, up, kEnglish), QString("2048"));
    up.GraphScaleUpload = "512";
    EXPECT_EQ(ReturnMax(zero, 586, true, false, up, kEnglish), QString("512"));
}

// The third field is the adapter's name and the fifth its speed in bits per second, so 1000000000
// becomes 1000000 Kbps. Zero, negative, unreadable or below 1000 gives an empty text, meaning
// unknown. Without a name to watch, a speed is given only if a single adapter besides the loopback
// remains.
TEST(SpeedHistory, AutomaticLineSpeedIsTheWatchedAdaptersLinkSpeed) {
    const QStringList records = {
        "1;00:00:00:00:00:00;lo;127.0.0.1;0;loopback",
        "2;52:54:00:12:34:56;eth0;192.168.1.5;1000000000;Ethernet",
        "",
        "3;52:54:00:ab:cd:ef;wlan0;;0;Ethernet",
        "4;;ppp0;10.0.0.1;56000;PPP",
        "5;;short;record",
    };
    struct Case { QStringList records; const char *monitor, *kbps; } cases[] = {
        {records, "eth0", "1000000"},
        {records, "ppp0", "56"},
        {records, "wlan0", ""},     // link speed unknown
        {records, "ETH0", ""},      // names match exactly
        {records, "eth9", ""},      // no record
        {records, "short", ""},     // not a whole record
        {records, "", ""},          // all but the loopback: three adapters, no one speed
        {{records[0], records[1]}, "", "1000000"},
        {{records[0], records[3]}, "", ""},
        {{records[0]}, "", ""},
        {{"2;x;eth0;;abc;Ethernet"}, "eth0", ""},
        {{"2;x;eth0;;-1000000;Ethernet"}, "eth0", ""},
        {{"2;x;eth0;;999;Ethernet"}, "eth0", ""},
        {{}, "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LinkSpeedKbps(c.records, c.monitor), QString(c.kbps)) << c.monitor << " " << c.records.join('|').toStdString();
    // Known, the speed makes the scale in the samples' unit; unknown, the samples do.
    History h{};
    h[600] = 40;
    ScaleSettings s;
    s.GraphScaleDownload = "1";
    s.AutoScaleKbps = LinkSpeedKbps(records, "eth0");
    // 1000000 Kbps / 8 = 125000; the sample of 40 plays no part until the speed is unknown.
    EXPECT_EQ(ReturnMax(h, 586, false, false, s, kEnglish), QString("125000"));
    s.NetworkSpeed = true;
    EXPECT_EQ(ReturnMax(h, 586, false, false, s, kEnglish), QString("1000000"));
    s.AutoScaleKbps = LinkSpeedKbps(records, "wlan0");
    EXPECT_EQ(ReturnMax(h, 586, false, false, s, kEnglish), QString("40"));
}

TEST(SpeedHistory, NumbersGoInAsTheirTextsWould) {
    // The tick hands its speeds over as numbers; a missing one leaves the
    // newest entry as the shift left it, as a text that is no number does.
    core::TrafficState byText, byNumber;
    const struct { const char *up, *down; std::optional<double> upValue, downValue; } steps[] = {
        {"1,5", "2", 1.5, 2.0},
        {"", "x", std::nullopt, std::nullopt},
        {"0,01", "-4", 0.01, -4.0},
    };
    for (const auto &s : steps) {
        UpgradeGraphTable(byText, s.up, s.down, kDutch);
        UpgradeGraphTable(byNumber, s.upValue, s.downValue);
        EXPECT_EQ(byNumber.UploadHistory, byText.UploadHistory) << s.up;
        EXPECT_EQ(byNumber.DownloadHistory, byText.DownloadHistory) << s.down;
    }
    // The 2 came in with the first step. The second had no value, so the shift left a copy at 600,
    // which the third moved to 599; storing 0 for a missing value would show here.
    EXPECT_EQ(byNumber.DownloadHistory[599], 2);
}

// ReturnMaxValue takes no locale, yet must equal exactly what the text from ReturnMax reads back
// as in both. It therefore has to round as the text does: 100 / 3 unrounded would fail the
// comparison.
TEST(SpeedHistory, TheMaximumAsANumberIsWhatItsTextReadsBackAs) {
    History h{};
    h[590] = 12.5;
    h[595] = 100.0 / 3;  // the maximum, with more digits than a text keeps
    h[600] = 3;
    for (const char *choice : {"0", "1", "1024", "14,4", "1.23456789012345678", "1e12", "fast"}) {
        for (bool force : {false, true}) {
            for (const QLocale &loc : {kEnglish, kDutch}) {
                ScaleSettings s;
                s.GraphScaleDownload = choice;
                const auto read = vb::ToDouble(ReturnMax(h, 586, false, force, s, loc), loc);
                ASSERT_TRUE(read.has_value());
                EXPECT_EQ(ReturnMaxValue(h, 586, false, force, s), *read) << choice << " " << force;
            }
        }
    }
}
