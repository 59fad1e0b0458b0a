#include "mainwindow/speed_history.h"
#include "support/printers.h"

#include <gtest/gtest.h>

using namespace mainwindow;

namespace {
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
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
    for (int i = 0; i < 700; ++i)
        UpgradeGraphTable(t, "7", "7", kEnglish);
    EXPECT_EQ(t.UploadHistory[0], 0);
    EXPECT_EQ(t.UploadHistory[1], 7);
    ClearHistories(t);
    EXPECT_EQ(t.UploadHistory[600], 0);
}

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
        {"1", 586, false, kEnglish, "0"},      // no automatic line speed known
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
    EXPECT_EQ(ReturnMax(zero, 586, true, false, up, kEnglish), QString("64"));
    up.AutoScaleKbps = "2048";
    up.GraphScaleUpload = "1";
    EXPECT_EQ(ReturnMax(zero, 586, true, false, up, kEnglish), QString("256"));
    // With samples in Kbps a line speed is already their unit.
    up.NetworkSpeed = "1";
    EXPECT_EQ(ReturnMax(zero, 586, true, false, up, kEnglish), QString("2048"));
    up.GraphScaleUpload = "512";
    EXPECT_EQ(ReturnMax(zero, 586, true, false, up, kEnglish), QString("512"));
}
