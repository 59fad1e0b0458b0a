#include "core/traffic_state.h"
#include "base/values.h"
#include "mainwindow/traffic_tick.h"
#include "support/printers.h"
#include "support/tempenv.h"

#include <gtest/gtest.h>

using namespace mainwindow;

namespace {
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kDutch(QLocale::Dutch, QLocale::Belgium);

QString sample(const char *marker, double sent, double received, double stamp) {
    return QStringLiteral("%1;%2;%3;%4").arg(marker).arg(sent, 0, 'f', 0).arg(received, 0, 'f', 0).arg(stamp);
}

// A state primed with a first sample at time stamp 100.
core::TrafficState primed(double sent = 0, double received = 0) {
    core::TrafficState t;
    AcceptTrafficSample(t, sample("20261212", sent, received, 100), kEnglish);
    return t;
}
} // namespace

TEST(TrafficTick, TheFirstSampleOnlyPrimes) {
    core::TrafficState t;
    TickResult r = ComputeTrafficTick(t, sample("20261212", 1000, 2000, 100), {}, kEnglish);
    EXPECT_FALSE(r.computed);
    EXPECT_EQ(t.ServiceTimeStamp, 100);
    EXPECT_EQ(t.ServiceBytesSent, QString("1000"));
    r = ComputeTrafficTick(t, sample("20261212", 1000 + 2048, 2000 + 4096, 101), {}, kEnglish);
    ASSERT_TRUE(r.computed);
    EXPECT_EQ(r.DDEDUUp, QString("2048"));
    EXPECT_EQ(r.DDEDUDown, QString("4096"));
    EXPECT_EQ(r.UploadCaption, QString("2 KB/s"));
    EXPECT_EQ(r.DownloadCaption, QString("4 KB/s"));
}

TEST(TrafficTick, TimeStepsRoundHalfToEven) {
    struct Case { double step; bool computed; const char *down; } cases[] = {
        {1.5, true, "3072"},   // dt 2: 6144 bytes over 2 s
        {0.4, false, ""},      // dt 0: nothing computed
        {0.5, false, ""},      // dt 0 (half to even)
        {2.5, true, "3072"},   // dt 2
        {0, false, ""},
    };
    for (const auto &c : cases) {
        core::TrafficState t = primed();
        TickResult r = ComputeTrafficTick(t, sample("20261212", 0, 6144, 100 + c.step), {}, kEnglish);
        EXPECT_EQ(r.computed, c.computed) << c.step;
        if (c.computed) {
            EXPECT_EQ(r.DDEDUDown, QString(c.down)) << c.step;
        }
        // The new byte counts are stored either way.
        EXPECT_EQ(t.ServiceBytesReceived, QString("6144")) << c.step;
    }
}

TEST(TrafficTick, AStillTimeStampChangesNothingVisibleButStoresTheCounts) {
    core::TrafficState t = primed(0, 0);
    TickResult r = ComputeTrafficTick(t, sample("20261212", 500, 500, 100), {}, kEnglish);
    EXPECT_FALSE(r.computed);
    EXPECT_FALSE(r.DownloadCaption.has_value());
    r = ComputeTrafficTick(t, sample("20261212", 500 + 1024, 500 + 1024, 101), {}, kEnglish);
    EXPECT_EQ(r.DDEDUDown, QString("1024"));
}

TEST(TrafficTick, KbpsRoundsTheExactHalfToEven) {
    core::TrafficState t = primed();
    TickSettings s;
    s.NetworkSpeed = 1;
    TickResult r = ComputeTrafficTick(t, sample("20261212", 0, 1000000, 101), s, kEnglish);
    EXPECT_EQ(r.DownloadCaption, QString("7812 Kbps"));
    EXPECT_EQ(t.DownloadSpeed, QString("7812"));
}

TEST(TrafficTick, SpeedAndTotalUnits) {
    // 1.5 MB received within one second.
    struct Case { int totals; int speed; QLocale locale; const char *received; const char *down; } cases[] = {
        {0, 0, kEnglish, "1536 KB", "1536 KB/s"},
        {1, 0, kEnglish, "1.5 MB", "1536 KB/s"},
        {1, 1, kDutch, "1,5 MB", "12288 Kbps"},
        {2, 0, kEnglish, "0 GB", "1536 KB/s"},
    };
    for (const auto &c : cases) {
        core::TrafficState t = primed();
        TickSettings s;
        s.NetworkTotals = c.totals;
        s.NetworkSpeed = c.speed;
        TickResult r = ComputeTrafficTick(t, sample("20261212", 0, 1572864, 101), s, c.locale);
        EXPECT_EQ(r.ReceivedCaption.value_or("-"), QString(c.received)) << c.totals;
        EXPECT_EQ(r.DownloadCaption.value_or("-"), QString(c.down)) << c.speed;
    }
    // Unknown units leave the labels as they are.
    core::TrafficState t = primed();
    TickSettings s;
    s.NetworkTotals = 9;
    s.NetworkSpeed = 9;
    TickResult r = ComputeTrafficTick(t, sample("20261212", 0, 1572864, 101), s, kEnglish);
    EXPECT_TRUE(r.computed);
    EXPECT_FALSE(r.ReceivedCaption.has_value());
    EXPECT_FALSE(r.DownloadCaption.has_value());
}

TEST(TrafficTick, GigabyteTotalsKeepTheirDecimalsInEveryLocale) {
    for (const QLocale &loc : {kEnglish, kDutch}) {
        testsupport::ScopedLocale scoped(loc);
        core::TrafficState t = primed();
        TickSettings s;
        s.NetworkTotals = 2;
        TickResult r = ComputeTrafficTick(t, sample("20261212", 0, 1.5 * 1024 * 1048576.0, 101), s, loc);
        EXPECT_EQ(r.ReceivedCaption.value_or("-"), loc == kDutch ? QString("1,5 GB") : QString("1.5 GB"));
    }
}

TEST(TrafficTick, MalformedSamplesAreIgnored) {
    struct Case { const char *value; } cases[] = {{""}, {"20261212;1;2"}, {"20261212"}, {";;;"}};
    for (const auto &c : cases) {
        core::TrafficState t = primed(10, 20);
        TickResult r = ComputeTrafficTick(t, c.value, {}, kEnglish);
        EXPECT_FALSE(r.computed) << c.value;
        EXPECT_EQ(t.ServiceBytesSent, QString(c.value == QString(";;;") ? "" : "10")) << c.value;
    }
    // Five fields: accepted, the fifth ignored.
    core::TrafficState t = primed();
    TickResult r = ComputeTrafficTick(t, "20261212;1024;2048;101;extra", {}, kEnglish);
    EXPECT_TRUE(r.computed);
    EXPECT_EQ(r.DDEDUDown, QString("2048"));
}

TEST(TrafficTick, LettersInAFieldLeaveWhatDependsOnIt) {
    core::TrafficState t = primed(0, 0);
    TickResult r = ComputeTrafficTick(t, "20261212;abc;2048;101", {}, kEnglish);
    ASSERT_TRUE(r.computed);
    EXPECT_EQ(r.DDEDUDown, QString("2048"));
    EXPECT_EQ(r.DDEDUUp, QString("0"));
    EXPECT_FALSE(r.SentCaption.has_value());
    // A time stamp of letters keeps the old one: nothing moves.
    core::TrafficState u = primed(0, 0);
    r = ComputeTrafficTick(u, "20261212;1;2;later", {}, kEnglish);
    EXPECT_FALSE(r.computed);
    EXPECT_EQ(u.ServiceTimeStamp, 100);
}

TEST(TrafficTick, AJumpBeyondSixteenBitsOfSecondsComputesNothing) {
    core::TrafficState t = primed();
    EXPECT_FALSE(ComputeTrafficTick(t, sample("20261212", 1, 1, 100 + 40000), {}, kEnglish).computed);
    core::TrafficState u = primed();
    EXPECT_TRUE(ComputeTrafficTick(u, sample("20261212", 1, 1, 100 + 32767), {}, kEnglish).computed);
}

TEST(TrafficTick, ANewDayPrimesInsteadOfShowingANegativeSpeed) {
    core::TrafficState t = primed(5000000, 9000000);
    TickResult r = ComputeTrafficTick(t, sample("20261213", 10, 20, 101), {}, kEnglish);
    EXPECT_TRUE(r.markerChanged);
    EXPECT_FALSE(r.computed);
    r = ComputeTrafficTick(t, sample("20261213", 10 + 1024, 20 + 1024, 102), {}, kEnglish);
    EXPECT_TRUE(r.computed);
    EXPECT_FALSE(r.markerChanged);
    EXPECT_EQ(r.DDEDUDown, QString("1024"));
}

TEST(TrafficTick, FallingCountersGiveANegativeSpeedWithinADay) {
    core::TrafficState t = primed(4096, 4096);
    TickResult r = ComputeTrafficTick(t, sample("20261212", 0, 0, 101), {}, kEnglish);
    EXPECT_EQ(r.DDEDUDown, QString("-4096"));
}

TEST(TrafficTick, TheProviderOtherCountsLocalTraffic) {
    core::TrafficState t = primed();
    t.PeriodStartTotal = "100";
    t.PeriodStartUpstream = "10";
    TickSettings s;
    s.ProviderKey = "Other";
    TickResult r = ComputeTrafficTick(t, sample("20261212", 3 * 1048576.0, 5 * 1048576.0, 101), s, kDutch);
    EXPECT_EQ(t.LocalTotalMB, QString("8"));
    EXPECT_EQ(r.OtherUsedTotal, QString("108"));
    EXPECT_EQ(r.OtherUsedUpstream, QString("13"));
    s.ProviderKey = "Telenet";
    core::TrafficState u = primed();
    EXPECT_FALSE(ComputeTrafficTick(u, sample("20261212", 1, 1, 101), s, kEnglish).OtherUsedTotal.has_value());
}

TEST(TrafficTick, ServiceNumbersReadAsTheLocaleConversionReadsThem) {
    // Plain digits are read directly; every text reads as the locale-aware
    // conversion reads it, under a real English and Dutch C library locale.
    const struct {
        const char *text;
        std::optional<double> plain; // the number of a text of plain digits
    } cases[] = {
        {"0", 0.0},
        {"7", 7.0},
        {"123456789012345", 123456789012345.0},
        {"-4096", -4096.0},
        {"000042", 42.0},
        {"1234567890123456", std::nullopt}, // sixteen digits: the locale's way
        {"", std::nullopt},
        {"-", std::nullopt},
        {"abc", std::nullopt},
        {"12a", std::nullopt},
        {" 12 ", std::nullopt},
        {"+12", std::nullopt},
        {"1.5", std::nullopt},
        {"1,5", std::nullopt},
        {"1.234,5", std::nullopt},
        {"&H10", std::nullopt},
        {"\xd9\xa3", std::nullopt}, // ARABIC-INDIC DIGIT THREE
    };
    for (const QLocale &loc : {kEnglish, kDutch}) {
        testsupport::ScopedLocale scoped(loc);
        for (const auto &c : cases) {
            const QString text = QString::fromUtf8(c.text);
            SCOPED_TRACE(loc.name().toStdString() + " \"" + c.text + "\"");
            const std::optional<double> read = ServiceNumber(text, loc);
            EXPECT_EQ(read, vb::ToDouble(text, loc));
            if (c.plain) {
                EXPECT_EQ(read, c.plain);
            }
        }
    }
}
