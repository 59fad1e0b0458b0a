// The account's usage statistics in the store: defaults of a new account,
// checks, the reset before a fetch, the save after one, and the separation
// of the accounts' sections.
#include "core/context.h"
#include "core/regkeys.h"
#include "core/settings_catalogue.h"
#include "core/usage_stats_store.h"
#include "platform/registry.h"
#include "support/printers.h"
#include "support/storedump.h"
#include "support/tempenv.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace core;
using testsupport::StoreReader;
using testsupport::StoreRows;
using testsupport::TempEnv;

namespace {

// The root that store() writes under. section() looks for the same root by its text, "HKCU".
constexpr long HKCU = platform::HKEY_CURRENT_USER;

// Runs each test on a store and context of its own, since gtest builds a new fixture per test.
// Tests put raw values in with store(), choose the account with useAccount(), and then call
// LoadStats() themselves before they look at stats(). What was saved is checked apart from that,
// through section() or GetRegSetting().
class UsageStatsTest : public ::testing::Test {
protected:
    UsageStatsTest() : context(env.registryPath()) {}

    // Writes to the store only. The figures in stats() follow when LoadStats() is next called.
    void store(const QString &name, const QString &value, const QString &section) {
        SaveSetting(name, value, QString(), section, HKCU);
    }
    // LoadSettings() has to come last, as it takes up the provider and login just stored. The
    // login goes in as ScrambleString() gives it, not as plain text.
    void useAccount(const QString &provider, const QString &login) {
        store("Provider", provider, "Account");
        store("Login", ScrambleString(login), "Account");
        LoadSettings();
    }
    // The rows of one key, by value name.
    std::map<QString, QString> section(const QString &statsSection) {
        // Read from the store's file by a reader of its own, so the result doesn't depend on what
        // the context holds in memory. The key must match in full, so rows of deeper keys are left
        // out.
        std::map<QString, QString> out;
        for (const auto &[where, data] : StoreReader(env.registryPath()).rows())
            if (std::get<0>(where) == "HKCU" && std::get<1>(where) == "Software\\Vondrel\\" + statsSection)
                out[std::get<2>(where)] = data;
        // The map is a copy. Asking it for a missing name with [] gives an empty string, which
        // fails the comparison in the test.
        return out;
    }
    UsageStats &stats() { return context->stats; }

    // Must stay declared before context: members are built in this order, and context takes its
    // path from env. They are destroyed in reverse, so the context goes before the environment it
    // uses.
    TempEnv env;
    ScopedContext context;
};

// The rows as stored, not as loaded: an empty SmallDate is kept as a single space. The map is
// compared whole, so a value added to the account's section needs a row here too.
const std::map<QString, QString> kNewAccount{
    {"Total", "0"},          {"Upstream", "0"},       {"Downstream", "0"},     {"Pack", "0"},
    {"UsedTotal", "0"},      {"UsedUpstream", "0"},   {"UsedDownstream", "0"}, {"UsedPack", "0"},
    {"MaxTotal", "10240"},   {"MaxUpstream", "1536"}, {"MaxDownstream", "10240"}, {"MaxPack", "5120"},
    {"Date", "1/1/2000"},    {"SmallDate", " "},      {"Packs", "0"},          {"LogTotal", "0"},
    {"Price", "0"},          {"SiteDate", "Unknown"}, {"SiteURL", "Unknown"},  {"SiteMax", "50"},
    {"SiteUsed", "0"},       {"Period", "31"},        {"PeriodDay", "1"},      {"PeriodPercentage", "0"},
};

TEST_F(UsageStatsTest, NewLoginGetsItsOwnSectionWithDefaults) {
    useAccount("Telenet Belgium", "jan");
    ASSERT_EQ(context->app.StatsSection, "Account\\jan");
    LoadStats();
    std::map<QString, QString> rows = section("Account\\jan");
    // The warning dates of the account live here as well.
    for (const char *date : {"WarningTotalDate", "WarningUpstreamDate", "WarningNetworkDate"})
        EXPECT_EQ(rows.erase(date), 1u) << date;
    // Comparing whole maps catches an unexpected extra row as well as a missing or wrong one.
    EXPECT_EQ(rows, kNewAccount);
    EXPECT_EQ(stats().Date, "1/1/2000");
    EXPECT_EQ(stats().MaxTotal, "10240");
    EXPECT_EQ(stats().SmallDate, "");
    EXPECT_EQ(stats().SiteMax, "50");
}

TEST_F(UsageStatsTest, ChecksReplaceInvalidFiguresByTheirDefaults) {
    useAccount("Telenet Belgium", "jan");
    // Each case gives the text put in the store, the text expected after loading, and the field it
    // lands in. The limits are tried on either side: 99999 stays, 100000 falls back to 0, and a
    // Period of 0 or 32 becomes 31.
    const struct {
        const char *name;
        const char *stored;
        const char *loaded;
        QString UsageStats::*field;
    } cases[] = {
        {"Total", "abc", "abc", &UsageStats::Total},           // no leading number counts as 0
        {"Total", "100000", "0", &UsageStats::Total},
        {"Upstream", "99999", "99999", &UsageStats::Upstream},
        {"Period", "0", "31", &UsageStats::Period},
        {"Period", "32", "31", &UsageStats::Period},
        {"PeriodDay", "15", "15", &UsageStats::PeriodDay},
        {"PeriodPercentage", "101", "0", &UsageStats::PeriodPercentage},
        {"Packs", "1000", "0", &UsageStats::Packs},
        {"SiteMax", "30001", "50", &UsageStats::SiteMax},
        {"SiteUsed", "-1", "0", &UsageStats::SiteUsed},
        {"UsedTotal", "7", "7", &UsageStats::UsedTotal},        // a volume of one digit is a figure
        {"UsedUpstream", "2", "2", &UsageStats::UsedUpstream},
        {"UsedDownstream", "9", "9", &UsageStats::UsedDownstream},
        {"UsedPack", "5", "5", &UsageStats::UsedPack},
        {"LogTotal", "3", "3", &UsageStats::LogTotal},
        {"UsedTotal", "x", "0", &UsageStats::UsedTotal},        // one character that is no digit is no figure
        {"Price", "7", "0", &UsageStats::Price},                // other texts keep the rule
        {"SiteDate", "x", "Unknown", &UsageStats::SiteDate},
        {"UsedTotal", "1234.56", "1234.56", &UsageStats::UsedTotal},
        {"MaxTotal", "1", "1", &UsageStats::MaxTotal},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString("%1 = %2").arg(c.name, c.stored).toStdString());
        store(c.name, c.stored, "Account\\jan");
        LoadStats();
        EXPECT_EQ(stats().*(c.field), c.loaded);
        // The replacement must reach the store too, not just memory. This also keeps one case's
        // bad value from lingering into the next.
        EXPECT_EQ(GetRegSetting(c.name, "Account\\jan"), c.loaded);
    }
}

TEST_F(UsageStatsTest, ResetChangesExactlyTheFieldsAFetchFills) {
    useAccount("Telenet Belgium", "jan");
    LoadStats();
    int n = 0;
    // Every field gets a marker of its own (v1, v2 and so on), so a field left alone can't be
    // mistaken for one that was reset.
    for (const UsageStatDef &def : UsageStatsCatalogue())
        stats().*(def.field) = QString("v%1").arg(++n);
    const UsageStats before = stats();
    StoreReader reader(env.registryPath());
    // Taken before the reset and compared after it by the same reader, to show that ResetStats()
    // changes memory and writes nothing.
    const long long version = reader.dataVersion();

    ResetStats();

    // These aren't the defaults of a new account: MaxUpstream becomes 10240 instead of 1536, and
    // Date becomes Unknown instead of 1/1/2000. Catalogue fields missing from this list, such as
    // MaxDownstream or Period, must keep their markers.
    const std::map<QString, QString> reset{
        {"Date", "Unknown"}, {"MaxTotal", "10240"}, {"MaxUpstream", "10240"}, {"Packs", "0"},
        {"SmallDate", ""},   {"UsedPack", "0"},     {"Pack", "0"},            {"UsedTotal", "0"},
        {"Total", "0"},      {"UsedUpstream", "0"}, {"Upstream", "0"},        {"Price", "0"},
    };
    for (const UsageStatDef &def : UsageStatsCatalogue()) {
        SCOPED_TRACE(def.name);
        const auto it = reset.find(def.name);
        EXPECT_EQ(stats().*(def.field), it != reset.end() ? it->second : before.*(def.field));
    }
    EXPECT_EQ(reader.dataVersion(), version);
}

TEST_F(UsageStatsTest, FiguresRoundTripPerLoginAndSurviveASwitchToOther) {
    useAccount("Telenet Belgium", "jan");
    LoadStats();
    {
        // Figures are the program's own: written in the invariant form under
        // any locale and read back the same under another.
        testsupport::ScopedLocale dutch(QLocale(QLocale::Dutch, QLocale::Belgium));
        stats().UsedTotal = "12345.67";
        stats().MaxTotal = "30720";
        stats().Total = "40";
        stats().Date = "14/03/2024 10:15";
        stats().SiteUsed = "12";
        SaveStats();
        // Needed besides SaveStats() for SiteUsed to be there after the switch, as the usage save
        // leaves the web space figures out.
        SaveWebspaceStats();
    }

    // The login is still jan, yet this provider uses the DUMeter section, so jan's own figures
    // must be neither loaded nor overwritten.
    useAccount("Other", "jan");
    EXPECT_EQ(context->app.StatsSection, "Account\\DUMeter");
    LoadStats();
    EXPECT_EQ(stats().UsedTotal, "0");
    EXPECT_EQ(stats().MaxTotal, "10240");
    EXPECT_EQ(section("Account\\jan")["UsedTotal"], "12345.67");

    // Back under the locale from before the block, so figures saved under the Dutch one are now
    // read under another.
    useAccount("Telenet Belgium", "jan");
    LoadStats();
    EXPECT_EQ(stats().UsedTotal, "12345.67");
    EXPECT_EQ(stats().MaxTotal, "30720");
    EXPECT_EQ(stats().Total, "40");
    EXPECT_EQ(stats().Date, "14/03/2024 10:15");
    EXPECT_EQ(stats().SiteUsed, "12");

    // A second login has its own figures.
    useAccount("Telenet Belgium", "piet");
    LoadStats();
    EXPECT_EQ(stats().UsedTotal, "0");
    EXPECT_EQ(section("Account\\jan")["UsedTotal"], "12345.67");
}

TEST_F(UsageStatsTest, UsageSaveLeavesTheWebspaceFiguresAlone) {
    useAccount("Skynet Belgium", "jan");
    LoadStats();
    stats().SiteUsed = "99";
    stats().Price = "12.5";
    stats().SmallDate = "";
    SaveStats();
    // Still the default, although memory holds 99 by now.
    EXPECT_EQ(GetRegSetting("SiteUsed", "Account\\jan"), "0");
    EXPECT_EQ(GetRegSetting("Price", "Account\\jan"), "12.5");
    EXPECT_EQ(GetRegSetting("SmallDate", "Account\\jan"), " ");
    SaveWebspaceStats();
    EXPECT_EQ(GetRegSetting("SiteUsed", "Account\\jan"), "99");
}

TEST_F(UsageStatsTest, ALoginCannotReachAnotherAccountsSection) {
    // Some of these would meet if only part of the text were escaped: turning the slash of a/b
    // into %2F while leaving percent signs alone would give the same name as a%2Fb. The null
    // character is appended as a QChar because a plain literal would end there.
    const QString logins[] = {
        "..\\jan", "../jan", "jan\\..\\piet", "..", "%2E%2E", QString("jan") + QChar(0) + "x", "a/b", "a%2Fb",
        "jan\\", ".hidden",
    };
    // Figures of the accounts that a crafted login might aim at.
    useAccount("Telenet Belgium", "jan");
    LoadStats();
    stats().UsedTotal = "111";
    SaveStats();
    useAccount("Telenet Belgium", "piet");
    LoadStats();
    stats().UsedTotal = "222";
    SaveStats();

    QSet<QString> sections;
    for (const QString &login : logins) {
        SCOPED_TRACE(login.toStdString());
        useAccount("Telenet Belgium", login);
        const QString statsSection = context->app.StatsSection;
        ASSERT_TRUE(statsSection.startsWith("Account\\"));
        // Drops the 8 characters of "Account\" to leave the account's own part.
        const QString own = statsSection.mid(8);
        EXPECT_FALSE(own.contains('\\'));
        EXPECT_FALSE(own.contains('/'));
        EXPECT_FALSE(own.startsWith('.'));
        EXPECT_FALSE(own.contains(QChar(0)));
        EXPECT_FALSE(sections.contains(own)) << "two logins share " << own.toStdString();
        sections.insert(own);
        LoadStats();
        // A new section starts at 0. Finding 111, 222 or 999 here would mean that the login landed
        // in a section already in use.
        EXPECT_EQ(stats().UsedTotal, "0");
        stats().UsedTotal = "999";
        SaveStats();
    }
    EXPECT_EQ(section("Account\\jan")["UsedTotal"], "111");
    EXPECT_EQ(section("Account\\piet")["UsedTotal"], "222");
    // Nothing was written beside the accounts' own sections.
    for (const auto &[where, data] : StoreReader(env.registryPath()).rows()) {
        const QString key = std::get<1>(where);
        if (key.startsWith("Software\\Vondrel\\Account\\")) {
            // 25 is the length of "Software\Vondrel\Account\". Another backslash after it would
            // mean a key nested below an account's section.
            EXPECT_FALSE(key.mid(25).contains('\\')) << key.toStdString();
        }
        EXPECT_FALSE(std::get<2>(where) == "UsedTotal" && !key.startsWith("Software\\Vondrel\\Account\\"))
            << key.toStdString();
    }
}

} // namespace
