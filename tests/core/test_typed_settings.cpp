// Reading settings by type: every catalogue row has a typed name of its kind,
// a flag reads as on/off and a number as its value, with the row's default
// for a text the check refuses; typed saves write the text the store keeps.
#include "core/context.h"
#include "core/regkeys.h"
#include "core/settings_catalogue.h"
#include "core/settings_values.h"
#include "platform/registry.h"
#include "support/printers.h"
#include "support/storedump.h"
#include "support/tempenv.h"

#include <QString>
#include <algorithm>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <gtest/gtest.h>

using namespace core;
using testsupport::StoreReader;
using testsupport::TempEnv;

namespace {

constexpr long HKCU = platform::HKEY_CURRENT_USER;

// The type a row is read as: its check decides.
SettingType TypeOfRow(const SettingDef &def) {
    if (def.kind == -1)
        return SettingType::Text;
    if (QLatin1String(def.min) == QLatin1String("0") && QLatin1String(def.max) == QLatin1String("1"))
        return SettingType::Flag;
    return SettingType::Number;
}

const char *TypeName(SettingType type) {
    switch (type) {
    case SettingType::Text: return "text";
    case SettingType::Flag: return "flag";
    case SettingType::Number: return "number";
    }
    return "?";
}

TEST(TypedSettings, EveryCatalogueRowHasOneTypedNameOfItsKind) {
    const auto typed = TypedSettings();
    for (const SettingDef &def : SettingsCatalogue()) {
        const auto count = std::count_if(typed.begin(), typed.end(),
                                         [&](const TypedSettingEntry &e) { return e.field == def.field; });
        ASSERT_EQ(count, 1) << def.name << " in " << (def.section ? def.section : "<stats>");
        const auto entry = std::find_if(typed.begin(), typed.end(),
                                        [&](const TypedSettingEntry &e) { return e.field == def.field; });
        EXPECT_STREQ(TypeName(entry->type), TypeName(TypeOfRow(def)))
            << def.name << " " << def.min << ".." << def.max << " kind " << def.kind;
    }
    for (const TypedSettingEntry &e : typed)
        EXPECT_NE(FindSetting(e.field), nullptr) << "a typed name without a catalogue row";
    EXPECT_EQ(typed.size(), SettingsCatalogue().size());
}

TEST(TypedSettings, DefaultsOfFlagsAndNumbersAreOfTheirType) {
    for (const SettingDef &def : SettingsCatalogue()) {
        const QString value = QString::fromLatin1(def.defaultValue.c_str());
        if (TypeOfRow(def) == SettingType::Flag) {
            EXPECT_TRUE(value == "0" || value == "1") << def.name << " = " << def.defaultValue;
        }
        if (TypeOfRow(def) == SettingType::Number) {
            EXPECT_TRUE(SettingPassesCheck(value, def.min.c_str(), def.max.c_str(), def.kind)) << def.name;
        }
    }
}

// A held text and what a flag reads from it, for a flag that is on by
// default and one that is off by default, and what an exact read gives
// (no default: only "1" and "0" are either).
struct FlagCase {
    const char *text;
    bool whenOnByDefault;
    bool whenOffByDefault;
    std::optional<bool> exact;
};

TEST(TypedSettings, FlagsReadOnlyOneAsOnAndTheDefaultWhenTheCheckRefusesTheText) {
    const FlagCase cases[] = {
        {"1", true, true, true},
        {"0", false, false, false},
        {"", true, false, std::nullopt},      // missing: the default
        {"7", true, false, std::nullopt},     // beyond 0..1: the default
        {"2", true, false, std::nullopt},
        {"y", false, false, std::nullopt},    // "yes" as a one-character flag holds it: its number is 0
        {" ", false, false, std::nullopt},    // " 1" as a one-character flag: a blank, 0
        {"-", false, false, std::nullopt},
        {"x", false, false, std::nullopt},
        {" 1", false, false, std::nullopt},   // passes the check, but is not "1"
        {"1abc", false, false, std::nullopt},
        {"01", false, false, std::nullopt},
    };
    for (const FlagCase &c : cases) {
        SettingsValues s;
        s.TrayBalloon = QString::fromLatin1(c.text);   // on by default
        s.WarningMail = QString::fromLatin1(c.text);   // off by default
        EXPECT_EQ(s.flag(setting::TrayBalloon), c.whenOnByDefault) << '"' << c.text << '"';
        EXPECT_EQ(s.flag(setting::WarningMail), c.whenOffByDefault) << '"' << c.text << '"';
        EXPECT_EQ(s.exactFlag(setting::TrayBalloon), c.exact) << '"' << c.text << '"';
        EXPECT_EQ(s.exactFlag(setting::WarningMail), c.exact) << '"' << c.text << '"';
    }
    // A flag held as its whole text: only "1" itself is on.
    SettingsValues s;
    for (const char *text : {"1abc", "0.5", "yes", "01"}) {
        s.AlwaysOnTop = QString::fromLatin1(text);
        EXPECT_FALSE(s.flag(setting::AlwaysOnTop)) << text;
    }
    s.AlwaysOnTop = "2abc";
    EXPECT_TRUE(s.flag(setting::AlwaysOnTop)) << "beyond 0..1: the default, on";
}

struct NumberCase {
    const char *text;
    int updateTimeMins;   // 30..1440, default 60
    int trayIcon;         // a choice 0..3, default 1
};

TEST(TypedSettings, NumbersReadTheirLeadingNumberWithinTheirRangeElseTheDefault) {
    const NumberCase cases[] = {
        {"45", 45, 1},   {"45x", 45, 1},  {"1440", 1440, 1},  {"30.9", 30, 1}, {"", 60, 1},
        {"20", 60, 1}, {"abc", 60, 0}, {"3", 60, 3}, {"0", 60, 0}, {"4", 60, 1},
        {" 2", 60, 2},
    };
    for (const NumberCase &c : cases) {
        SettingsValues s;
        s.UpdateTimeMins = QString::fromLatin1(c.text);
        s.TrayIcon = QString::fromLatin1(c.text);
        EXPECT_EQ(s.number(setting::UpdateTimeMins), c.updateTimeMins) << '"' << c.text << '"';
        EXPECT_EQ(s.number(setting::TrayIcon), c.trayIcon) << '"' << c.text << '"';
    }
}

TEST(TypedSettings, ChoicesReadOnlyTheExactNumberWithinTheirRange) {
    const struct {
        const char *text;
        std::optional<int> choice;
    } cases[] = {
        {"0", 0}, {"3", 3}, {"4", std::nullopt}, {"x", std::nullopt}, {"", std::nullopt},
        {" 2", std::nullopt}, {"02", std::nullopt}, {"2x", std::nullopt}, {"-1", std::nullopt},
    };
    for (const auto &c : cases) {
        SettingsValues s;
        s.TrayAction = QString::fromLatin1(c.text);
        EXPECT_EQ(s.choice(setting::TrayAction), c.choice) << '"' << c.text << '"';
    }
}

// What one read of a number field gives: its number, its choice and whether
// it is on unless "0".
struct NumberReading {
    int number;
    std::optional<int> choice;
    bool notZero;
    bool operator==(const NumberReading &) const = default;
};

NumberReading ReadTrayIcon(const SettingsValues &s) {
    return {s.number(setting::TrayIcon), s.choice(setting::TrayIcon), s.notZero(setting::TrayIcon)};
}

std::ostream &operator<<(std::ostream &out, const NumberReading &r) {
    return out << r.number << " / " << (r.choice ? std::to_string(*r.choice) : std::string("no choice")) << " / "
               << (r.notZero ? "on" : "off");
}

TEST(TypedSettings, EveryReadFollowsTheTextTheFieldHoldsThen) {
    // One field read again and again, in two sets of values and on another
    // thread, as its text changes (TrayIcon: a choice 0..3, default 1).
    SettingsValues a, b;
    enum Where { InA, InB, InAOnAnotherThread };
    const struct {
        Where where;
        const char *text;
        NumberReading expected;
    } steps[] = {
        {InA, "3", {3, 3, true}},
        {InA, "3", {3, 3, true}},
        {InB, "0", {0, 0, false}},
        {InA, "3", {3, 3, true}},
        {InA, "4", {1, std::nullopt, true}},       // refused: the default, not a choice
        {InAOnAnotherThread, "0", {0, 0, false}},
        {InA, "abc", {0, std::nullopt, true}},     // passes the check as 0, but is not "0"
        {InA, "", {1, std::nullopt, true}},
        {InB, " 2", {2, std::nullopt, true}},
        {InAOnAnotherThread, "2", {2, 2, true}},
        {InA, "0", {0, 0, false}},
        {InB, "0", {0, 0, false}},
    };
    for (const auto &step : steps) {
        SettingsValues &s = step.where == InB ? b : a;
        s.TrayIcon = QString::fromLatin1(step.text);
        NumberReading got{};
        if (step.where == InAOnAnotherThread)
            std::thread([&] { got = ReadTrayIcon(s); }).join();
        else
            got = ReadTrayIcon(s);
        EXPECT_EQ(got, step.expected) << '"' << step.text << '"';
    }
    // A flag too (TrayBalloon: on by default).
    for (const auto &[text, on] : {std::pair{"1", true}, {"0", false}, {"7", true}, {"y", false}, {"1", true}}) {
        a.TrayBalloon = QString::fromLatin1(text);
        EXPECT_EQ(a.flag(setting::TrayBalloon), on) << '"' << text << '"';
        EXPECT_EQ(a.notZero(setting::TrayBalloon), text != std::string("0")) << '"' << text << '"';
    }
}

TEST(TypedSettings, SettingAFieldWritesTheTextTheStoreKeeps) {
    SettingsValues s;
    s.setFlag(setting::ShowFree, false);
    EXPECT_EQ(s.ShowFree, "0");
    s.setFlag(setting::ShowFree, true);
    EXPECT_EQ(s.ShowFree, "1");
    s.setNumber(setting::ShowLast, 7);
    EXPECT_EQ(s.ShowLast, "7");
}

class TypedSettingsStoreTest : public ::testing::Test {
protected:
    TypedSettingsStoreTest() : context(env.registryPath()) {}
    TempEnv env;
    ScopedContext context;
};

TEST_F(TypedSettingsStoreTest, ValuesLoadedFromTheStoreReadByType) {
    SaveSetting("TrayBalloon", "yes", QString(), "-1", HKCU);        // passes the check, held "y": off
    SaveSetting("Dock", "7", QString(), "-1", HKCU);                  // refused: default "1" written back
    SaveSetting("UpdateTimeMins", "45x", QString(), "-1", HKCU);      // passes, read 45
    SaveSetting("Retry", "5", QString(), "-1", HKCU);                 // refused: default 1
    SaveSetting("AlwaysOnTop", "no", QString(), "Disk", HKCU);       // passes, held "n": off
    SaveSetting("AlwaysOnTop", "1abc", QString(), "-1", HKCU);       // the root's, whole text: not "1", off
    LoadSettings();
    const SettingsValues &s = context->settings;
    EXPECT_FALSE(s.flag(setting::TrayBalloon));
    EXPECT_TRUE(s.flag(setting::Dock));
    EXPECT_EQ(s.number(setting::UpdateTimeMins), 45);
    EXPECT_EQ(s.number(setting::Retry), 1);
    EXPECT_FALSE(s.flag(setting::DiskAlwaysOnTop));
    EXPECT_FALSE(ReadFlag(setting::AlwaysOnTop));
    EXPECT_EQ(s.AlwaysOnTop, "1abc");
    EXPECT_EQ(GetRegSetting("Dock", "-1"), "1");
}

TEST_F(TypedSettingsStoreTest, SavesWriteOneOrZeroUnderTheRowsNameAndSection) {
    SaveFlag(setting::DiskAlwaysOnTop, false);     // "AlwaysOnTop" in "Disk", not the root's
    SaveFlag(setting::ReduceNetwork, true);        // the machine hive's "Service"
    SaveNumber(setting::GraphTransparent, 4);      // "Transparent" in "Graph"
    SaveFlag(setting::WarningMail, true);
    const SettingsValues &s = context->settings;
    EXPECT_EQ(s.DiskAlwaysOnTop, "0");
    EXPECT_EQ(s.ReduceNetwork, "1");
    EXPECT_EQ(s.GraphTransparent, "4");
    const testsupport::StoreRows rows = StoreReader(env.registryPath()).rows();
    const testsupport::StoreRows expected = {
        {{"HKCU", "Software\\Vondrel\\Disk", "AlwaysOnTop"}, "0"},
        {{"HKLM", "Software\\Vondrel\\Service\\Settings", "ReduceNetwork"}, "1"},
        {{"HKCU", "Software\\Vondrel\\Graph", "Transparent"}, "4"},
        {{"HKCU", "Software\\Vondrel\\Warning", "WarningMail"}, "1"},
    };
    EXPECT_EQ(rows, expected) << "these four and nothing else";
}

// What the store holds, read as it stands: the root's AlwaysOnTop is on by
// default, yet a missing or odd value is not on, and nothing is written back.
TEST_F(TypedSettingsStoreTest, StoredExactFlagsReadTheStoreAsItStandsAndWriteNothing) {
    EXPECT_EQ(StoredExactFlag(setting::AlwaysOnTop), std::nullopt) << "missing";
    EXPECT_EQ(StoredExactFlag(setting::DiskAlwaysOnTop), std::nullopt) << "missing";
    EXPECT_TRUE(StoreReader(env.registryPath()).rows().empty());
    const struct {
        const char *text;
        std::optional<bool> exact;
    } cases[] = {{"1", true}, {"0", false}, {"11", std::nullopt}, {"", std::nullopt}, {"yes", std::nullopt}};
    for (const auto &c : cases) {
        SaveSetting("AlwaysOnTop", c.text, QString(), "-1", HKCU);
        SaveSetting("AlwaysOnTop", "1", QString(), "Disk", HKCU);
        EXPECT_EQ(StoredExactFlag(setting::AlwaysOnTop), c.exact) << '"' << c.text << '"';
        EXPECT_EQ(StoredExactFlag(setting::DiskAlwaysOnTop), true) << "its own section";
        EXPECT_EQ(GetRegSetting("AlwaysOnTop", "-1"), c.text[0] ? QString::fromLatin1(c.text) : QString(" "));
    }
}

// A two-state menu item turns its flag over: on becomes off, off or any
// other text on, in the field and under the row's name and section.
TEST_F(TypedSettingsStoreTest, TogglingAFlagStoresItsOtherState) {
    const struct {
        const char *from, *to;
    } cases[] = {{"1", "0"}, {"0", "1"}, {"x", "1"}};
    for (const auto &c : cases) {
        context->settings.GraphScale = QString::fromLatin1(c.from);
        ToggleFlag(setting::GraphScale);
        EXPECT_EQ(context->settings.GraphScale, c.to) << c.from;
        EXPECT_EQ(GetRegSetting("GraphScale", "Graph"), c.to) << c.from;
    }
}

} // namespace
