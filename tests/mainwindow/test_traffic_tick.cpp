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

// The service's figures fall within a day when counted readings turn out
// to be misreadings: no traffic that second, and the lower figures shown.
TEST(TrafficTick, FiguresThatFallWithinADayShowNoSpeedAndTheLowerTotals) {
    TickSettings s;
    s.NetworkTotals = 1;
    s.ProviderKey = "Other";
    core::TrafficState t = primed(3 * 1048576.0, 9 * 1048576.0);
    TickResult r = ComputeTrafficTick(t, sample("20261212", 3 * 1048576.0 + 2048, 4 * 1048576.0, 101), s, kDutch);
    ASSERT_TRUE(r.computed);
    EXPECT_EQ(r.DDEDUDown, QString("0"));
    EXPECT_EQ(r.DDEDUUp, QString("2048"));
    EXPECT_EQ(r.DownloadCaption, QString("0 KB/s"));
    EXPECT_EQ(r.ReceivedCaption, QString("4 MB"));
    EXPECT_EQ(t.LocalTotalMB, QString("7"));
    EXPECT_EQ(r.OtherUsedTotal, QString("7"));
    EXPECT_EQ(t.DownloadSpeedValue, std::optional<double>(0.0));
    // Both at once, over two seconds.
    r = ComputeTrafficTick(t, sample("20261212", 1048576, 1048576, 103), s, kDutch);
    EXPECT_EQ(r.DDEDUDown, QString("0"));
    EXPECT_EQ(r.DDEDUUp, QString("0"));
    EXPECT_EQ(r.SentCaption, QString("1 MB"));
    // And rising again from the lower figures.
    r = ComputeTrafficTick(t, sample("20261212", 1048576 + 1024, 1048576 + 4096, 104), s, kDutch);
    EXPECT_EQ(r.DDEDUDown, QString("4096"));
    EXPECT_EQ(r.DDEDUUp, QString("1024"));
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

// The numbers-to-text step on its own: units, rounding halves to even at
// each unit's last shown digit (decimals, whole kilobits, whole KB), and the
// decimal mark of the user's locale with the C library's locale really set
// to it.
class TickTextsUnderLocale : public ::testing::TestWithParam<const char *> {};

TEST_P(TickTextsUnderLocale, UnitsRoundingAndTheDecimalMark) {
    const QLocale locale(QString::fromLatin1(GetParam()));
    testsupport::ScopedLocale scoped(locale);
    const QString mark = locale.decimalPoint();
    // "1.12" written with the locale's mark.
    const auto shown = [&](const char *text) { return QString::fromLatin1(text).replace(u'.', mark); };
    constexpr double MB = 1048576, GB = 1024 * MB;
    const struct Case {
        int totals, speed;
        double upBps, downBps, sent, received;
        const char *dduUp, *sentCaption, *receivedCaption, *upCaption, *downCaption, *localTotal;
    } cases[] = {
        // KB/s with two decimals: 1.125 and 1.375 are halves.
        {1, 0, 1152, 1408, 0, 0, "1152", "0 MB", "0 MB", "1.12 KB/s", "1.38 KB/s", "0"},
        {1, 0, 1536, 10, 0, 0, "1536", "0 MB", "0 MB", "1.5 KB/s", "0.01 KB/s", "0"},
        {1, 0, 5, -4096, 0, 0, "5", "0 MB", "0 MB", "0 KB/s", "-4 KB/s", "0"},
        // Whole kilobits: 7812.5 and 0.5 go down, 7813.5 and 1.5 up.
        {1, 1, 1000000, 1000128, 0, 0, "1000000", "0 MB", "0 MB", "7812 Kbps", "7814 Kbps", "0"},
        {1, 1, 64, 192, 0, 0, "64", "0 MB", "0 MB", "0 Kbps", "2 Kbps", "0"},
        // Whole KB: 1.5 goes up, 2.5 down.
        {0, 0, 0, 0, 1536, 2560, "0", "2 KB", "2 KB", "0 KB/s", "0 KB/s", "0"},
        // MB with two decimals: 1.125 down, 1.375 up; the local total 2.5 down.
        {1, 0, 0, 0, 1.125 * MB, 1.375 * MB, "0", "1.12 MB", "1.38 MB", "0 KB/s", "0 KB/s", "2"},
        {1, 0, 0, 0, 2.5 * MB, 1 * MB, "0", "2.5 MB", "1 MB", "0 KB/s", "0 KB/s", "4"},
        // GB: two decimals up to 1000 GB (0.125 down, 0.375 up), one above
        // (1000.25 down).
        {2, 0, 0, 0, 0.125 * GB, 0.375 * GB, "0", "0.12 GB", "0.38 GB", "0 KB/s", "0 KB/s", "512"},
        {2, 0, 0, 0, 1000 * GB, 1000.25 * GB, "0", "1000 GB", "1000.2 GB", "0 KB/s", "0 KB/s", "2048256"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << GetParam() << " totals " << c.totals << " speed " << c.speed << " up "
                                        << c.upBps << " down " << c.downBps << " sent " << c.sent);
        TickSettings s;
        s.NetworkTotals = c.totals;
        s.NetworkSpeed = c.speed;
        TickNumbers n;
        n.upBps = c.upBps;
        n.downBps = c.downBps;
        n.sent = c.sent;
        n.received = c.received;
        const TickTexts t = TickTextsOf(n, s, locale);
        EXPECT_EQ(t.DDEDUUp, shown(c.dduUp));
        EXPECT_EQ(t.SentCaption.value_or("-"), shown(c.sentCaption));
        EXPECT_EQ(t.ReceivedCaption.value_or("-"), shown(c.receivedCaption));
        EXPECT_EQ(t.UploadCaption.value_or("-"), shown(c.upCaption));
        EXPECT_EQ(t.DownloadCaption.value_or("-"), shown(c.downCaption));
        // The stored speed texts are the captions without their unit.
        EXPECT_EQ(t.UploadSpeed.value_or("-") + (c.speed ? " Kbps" : " KB/s"), shown(c.upCaption));
        EXPECT_EQ(t.LocalTotalMB.value_or("-"), shown(c.localTotal));
    }
    // Unknown units leave their texts; a count that is no number leaves its
    // caption and the local total.
    TickSettings unknown;
    unknown.NetworkTotals = 9;
    unknown.NetworkSpeed = 9;
    TickNumbers n;
    n.sent = 1;
    n.received = 1;
    TickTexts t = TickTextsOf(n, unknown, locale);
    EXPECT_FALSE(t.SentCaption || t.UploadCaption || t.UploadSpeed || t.DownloadSpeed);
    EXPECT_EQ(t.LocalTotalMB.value_or("-"), "0");
    n.received.reset();
    t = TickTextsOf(n, {}, locale);
    EXPECT_TRUE(t.SentCaption.has_value());
    EXPECT_FALSE(t.ReceivedCaption || t.LocalTotalMB);
}

INSTANTIATE_TEST_SUITE_P(Locales, TickTextsUnderLocale, ::testing::Values("en_US", "nl_BE", "fr_BE", "de_DE"));

TEST(TrafficTick, TheSpeedsAreKeptAsNumbersWithTheirTexts) {
    // What the histories take: the number the speed text shows, and the
    // last one while the unit is unknown.
    core::TrafficState t = primed();
    TickSettings s;
    ComputeTrafficTick(t, sample("20261212", 1152, 2560, 101), s, kDutch);
    EXPECT_EQ(t.UploadSpeed, QString("1,12"));
    EXPECT_EQ(t.UploadSpeedValue, 1.12);
    EXPECT_EQ(t.DownloadSpeedValue, 2.5);
    s.NetworkSpeed = 1;
    ComputeTrafficTick(t, sample("20261212", 1152 + 1000000, 2560, 102), s, kDutch);
    EXPECT_EQ(t.UploadSpeed, QString("7812"));
    EXPECT_EQ(t.UploadSpeedValue, 7812);
    s.NetworkSpeed = 9;
    ComputeTrafficTick(t, sample("20261212", 1152 + 2000000, 2560, 103), s, kDutch);
    EXPECT_EQ(t.UploadSpeed, QString("7812"));
    EXPECT_EQ(t.UploadSpeedValue, 7812);
    // No speed computed yet: no number either.
    EXPECT_FALSE(primed().DownloadSpeedValue.has_value());
}
