// The up time line: its time form, /proc/uptime and /etc/os-release read
// from fixture trees, and the longest run kept in a real store.
#include "disk_fixture.h"

#include "core/regkeys.h"
#include "core/settings_values.h"
#include "platform/registry.h"
#include "stats/uptime.h"

#include <gtest/gtest.h>

using disktest::DiskMachine;
using stats::CUpTime;

namespace {

// Holds both keys, so a reader that took NAME for PRETTY_NAME would show the shorter text.
const QByteArray kDebian = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n";

// Reads the store directly and not through the settings, so a test can tell a saved record from
// one changed in memory only. Empty when the value is absent.
std::optional<QString> StoredRecord() {
    return core::ctx().registry().getString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Premium", "UptimeRecord");
}

} // namespace

TEST(Uptime, TickToStringShowsEachUnitWhenItOrTheOneAboveIsNotZero) {
    // 3600 s gives "01h 00m ": the minutes show because the hours aren't zero, the seconds are
    // left out because minutes and seconds both are, and the blank after the minutes stays. In
    // 86430 s the minutes are the unit left out, between "00h" and "30s".
    const struct {
        int32_t seconds;
        const char *text;
    } cases[] = {
        {0, ""},
        {5, "05s"},
        {60, "01m 00s"},
        {3600, "01h 00m "},
        {86400, "1d 00h "},
        {86430, "1d 00h 30s"},
        {90061, "1d 01h 01m 01s"},
        {183845, "2d 03h 04m 05s"},
        {2147483647, "24855d 03h 14m 07s"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        const int32_t before = c.seconds;
        // Passed as a variable, so that a change made to it through a reference would be noticed.
        int32_t arg = c.seconds;
        EXPECT_EQ(CUpTime::TickToString(arg), QString::fromLatin1(c.text));
        EXPECT_EQ(arg, before);
    }
}

TEST(Uptime, CaptureReadsTheWholeSecondsOfProcUptimeAndLeavesAFailedReadAlone) {
    // The count must fit a signed 32-bit number: 2147483647.50 passes once its fraction is
    // dropped, and 2147483648 is refused. Letters before the dot spoil the whole number.
    const struct {
        const char *name;
        std::optional<QByteArray> content;   // nullopt: no file
        std::optional<int32_t> total;
    } cases[] = {
        {"fraction dropped", QByteArray("183845.99 1.00\n"), 183845},
        {"no fraction", QByteArray("59 12"), 59},
        {"just booted", QByteArray("0.01 0.00\n"), 0},
        {"largest 32-bit count", QByteArray("2147483647.50 1.00\n"), 2147483647},
        {"beyond 32 bits", QByteArray("2147483648.00 1.00\n"), std::nullopt},
        {"garbage", QByteArray("abc def\n"), std::nullopt},
        {"number then letters", QByteArray("12x.5 1.00\n"), std::nullopt},
        {"negative", QByteArray("-5.00 1.00\n"), std::nullopt},
        {"empty", QByteArray(""), std::nullopt},
        {"missing", std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DiskMachine m;
        if (c.content)
            m.write("proc/uptime", *c.content);
        CUpTime uptime;
        uptime.setComputerName("box");
        // Just after boot the total is 0 and the text empty, the same as after a failed read. Only
        // the return value tells the two apart.
        EXPECT_EQ(uptime.Capture(), c.total.has_value());
        EXPECT_EQ(uptime.Total(), c.total.value_or(0));
        EXPECT_EQ(uptime.Uptime(), c.total ? CUpTime::TickToString(*c.total) : QString());
        EXPECT_EQ(uptime.ComputerName(), "box");
    }
}

TEST(Uptime, SystemNameIsPrettyNameUnquotedAsOsReleaseWritesIt) {
    // In double quotes a backslash is dropped before a quote, a dollar sign or another backslash,
    // but stays before n. Adjoining quoted pieces form one word, so 'It''s' gives "Its".
    const struct {
        const char *name;
        QByteArray text;
        const char *pretty;
    } cases[] = {
        {"double quotes", kDebian, "Debian GNU/Linux 12 (bookworm)"},
        {"single quotes", "PRETTY_NAME='Fedora Linux 39 (Workstation Edition)'\n", "Fedora Linux 39 (Workstation Edition)"},
        {"bare word", "PRETTY_NAME=Alpine\n", "Alpine"},
        {"escaped blank", "PRETTY_NAME=Arch\\ Linux\n", "Arch Linux"},
        {"escapes in double quotes", "PRETTY_NAME=\"Say \\\"hi\\\" \\$HOME \\\\ \\n\"\n", "Say \"hi\" $HOME \\ \\n"},
        {"quote inside single quotes", "PRETTY_NAME='It''s \"it\"'\n", "Its \"it\""},
        {"CR LF and comment", "# PRETTY_NAME=\"Wrong\"\r\nPRETTY_NAME=\"Ubuntu 22.04.3 LTS\"\r\n", "Ubuntu 22.04.3 LTS"},
        {"later line wins", "PRETTY_NAME=\"First\"\nPRETTY_NAME=\"Second\"\n", "Second"},
        {"accents", "PRETTY_NAME=\"Linüx Édition\"\n", "Linüx Édition"},
        {"none", "NAME=\"Debian GNU/Linux\"\n", ""},
        {"indented key is another key", "XPRETTY_NAME=\"x\"\n", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stats::OsReleasePrettyName(c.text), QString::fromUtf8(c.pretty));
        DiskMachine m;
        m.write("etc/os-release", c.text);
        // The same text is read again through the fixture tree, where an empty name must become
        // "Linux".
        EXPECT_EQ(stats::GetWindowsName(), *c.pretty ? QString::fromUtf8(c.pretty) : QStringLiteral("Linux"));
    }
    // First there is no os-release file at all, then one whose name is empty.
    DiskMachine m;
    EXPECT_EQ(stats::GetWindowsName(), "Linux");
    m.write("etc/os-release", "PRETTY_NAME=\"\"\n");
    EXPECT_EQ(stats::GetWindowsName(), "Linux");
}

TEST(Uptime, SummaryKeepsTheLongestRunAndSavesItOnlyWhenBeaten) {
    // Values are compared as numbers: "183845.0" equals the present run, so it stays as written. A
    // stored value that is no number, or doesn't fit 32 bits, counts as beaten and is replaced.
    // The 200000 s record is 2 days and 27200 s, hence "2d 07h 33m 20s".
    const struct {
        const char *name;
        std::optional<QString> stored;       // the store's value before
        std::optional<QString> storedAfter;  // nullopt: still absent
        const char *record;                  // the record shown
    } cases[] = {
        {"below", QString("100"), QString("183845"), "2d 03h 04m 05s"},
        {"equal, written otherwise", QString("183845.0"), QString("183845.0"), "2d 03h 04m 05s"},
        {"above", QString("200000"), QString("200000"), "2d 07h 33m 20s"},
        {"not a number", QString("abc"), QString("183845"), "2d 03h 04m 05s"},
        {"beyond 32 bits", QString("99999999999"), QString("183845"), "2d 03h 04m 05s"},
        {"none yet", std::nullopt, QString("183845"), "2d 03h 04m 05s"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DiskMachine m;
        m.write("proc/uptime", "183845.99 1.00\n");
        m.write("etc/os-release", kDebian);
        if (c.stored)
            core::SaveRegSetting("UptimeRecord", *c.stored, "Premium");
        // The record lives both in the store and in the settings in memory, so both are set before
        // the call and both are checked after it.
        core::ctx().settings.UptimeRecord = c.stored.value_or("0");
        EXPECT_EQ(stats::UptimeSummary(), QStringLiteral("Debian GNU/Linux 12 (bookworm) / Uptime: 2d 03h 04m 05s / "
                                                         "Record: ") +
                                              QString::fromLatin1(c.record));
        EXPECT_EQ(StoredRecord(), c.storedAfter);
        EXPECT_EQ(core::ctx().settings.UptimeRecord, c.storedAfter.value_or(QString()));
    }
}

TEST(Uptime, SummaryWithoutAnUptimeNamesTheSystemAndLeavesTheRecord) {
    // The empty entry stands for a missing file, so an unreadable and an absent up time are both
    // covered.
    for (const QByteArray &content : {QByteArray("garbage"), QByteArray()}) {
        DiskMachine m;
        m.write("etc/os-release", kDebian);
        if (!content.isEmpty())
            m.write("proc/uptime", content);
        // A record of 5 s is easily beaten, so any saving despite the missing up time would show.
        core::SaveRegSetting("UptimeRecord", "5", "Premium");
        core::ctx().settings.UptimeRecord = "5";
        EXPECT_EQ(stats::UptimeSummary(), "Debian GNU/Linux 12 (bookworm) / Uptime info not found");
        EXPECT_EQ(StoredRecord(), QString("5"));
        EXPECT_EQ(core::ctx().settings.UptimeRecord, "5");
    }
}
