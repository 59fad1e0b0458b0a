// Loading the settings: the defaults of a first start, the checks of every
// value, the provider derivation, the statistics section, the autostart entry,
// the effects on windows and timers, and the trace lines.
#include "core/context.h"
#include "core/debuglog.h"
#include "core/interfaces.h"
#include "core/provider_catalogue.h"
#include "core/regkeys.h"
#include "core/settings_catalogue.h"
#include "core/settings_values.h"
#include "platform/registry.h"
#include "support/printers.h"
#include "support/storedump.h"
#include "support/tempenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace core;
using testsupport::StoreReader;
using testsupport::StoreRows;
using testsupport::TempEnv;

namespace {

constexpr long HKCU = platform::HKEY_CURRENT_USER;

// Records every effect call in order.
class RecordingEffects : public SettingsEffects {
public:
    // A test sets the starting state here; the hook and unhook calls below then change it as a
    // real window would.
    bool docked = false;
    // Answered as the number of disk tray forms. In the tests below 0 switches the two disk timers
    // off and 1 switches them on.
    int diskForms = 0;
    // One text per call with its arguments, so a single list comparison checks the calls, their
    // arguments and their order.
    QStringList calls;

    // Queries such as this one are not recorded; the list holds just the calls that do something.
    bool Docked() const override { return docked; }
    // The state flips at the first form, while the expected lists still name three forms. The
    // loader therefore has to decide from the state before the first hook, not ask again for each
    // form.
    void DockingHook(const QString &form) override {
        calls << "DockingHook " + form;
        docked = true;
    }
    void DockingUnhook(const QString &form) override {
        calls << "DockingUnhook " + form;
        docked = false;
    }
    // The bool is formatted as a number, so the recorded text ends in 0 or 1.
    void SetProgramTaskbar(bool shown) override { calls << QString("SetProgramTaskbar %1").arg(shown); }
    void UpdateSpeedTrayIcon(int action) override { calls << QString("UpdateSpeedTrayIcon %1").arg(action); }
    // The timer's name leads the text, as in "tmrWinAmp 0", which lets a test look for one timer
    // by prefix.
    void SetTimerEnabled(const QString &timer, bool enabled) override {
        calls << QString("%1 %2").arg(timer).arg(enabled);
    }
    void LoadTrafficMonitorLog() override { calls << "LoadTrafficMonitorLog"; }
    void LoadProviderLog(const QString &key) override { calls << "LoadProviderLog " + key; }
    void SetProviderMenu(const QString &form) override { calls << "SetProviderMenu " + form; }
    void SetDriveShowProperties() override { calls << "SetDriveShowProperties"; }
    void FillHardDiskActivityInfo() override { calls << "FillHardDiskActivityInfo"; }
    void FillHardDiskVolumeInfo() override { calls << "FillHardDiskVolumeInfo"; }
    void UpdateHardDiskTrayList() override { calls << "UpdateHardDiskTrayList"; }
    int DiskTrayFormCount() const override { return diskForms; }
};

class SettingsCatalogueTest : public ::testing::Test {
protected:
    SettingsCatalogueTest() : context(env.registryPath()) {}

    // The held values belong to the context, so a test that opens another context must look at
    // that one's settings instead.
    SettingsValues &settings() { return context->settings; }
    // Writes the text exactly as given, so a test that needs a scrambled value scrambles it first.
    // An empty text becomes a blank in the store. The user hive passed here does not count for
    // section "Service", which goes to the machine hive.
    void store(const QString &name, const QString &value, const QString &section) {
        SaveSetting(name, value, QString(), section, HKCU);
    }
    // Gives the text in the store, which can differ from the held one: a flag stored as "1x" is
    // held as "1".
    QString stored(const QString &name, const QString &section) { return GetRegSetting(name, section); }
    StoreRows rows() { return StoreReader(env.registryPath()).rows(); }

    // Has to be declared before context, whose construction asks it for the store's path; the
    // order of declaration decides, not the constructor's list.
    TempEnv env;
    ScopedContext context;
};

// One expected store entry. Hive, key and name together form the lookup key in StoreRows.
struct Row {
    const char *hive;
    const char *key;
    const char *name;
    // The text as it lies in the store, so an empty default appears as " ".
    const char *data;
};

// What a first start on an empty store leaves in it; an empty text is stored
// as one blank.
const Row kFirstStart[] = {
    {"HKCU", "Software\\Vondrel\\Account", "Login", " "},
    {"HKCU", "Software\\Vondrel\\Account", "Password", " "},
    {"HKCU", "Software\\Vondrel\\Account", "Provider", "Telenet Belgium"},
    {"HKCU", "Software\\Vondrel\\Account", "SecureUsername", " "},
    {"HKCU", "Software\\Vondrel\\Account", "WebspaceLogin", " "},
    {"HKCU", "Software\\Vondrel\\Account", "WebspacePassword", " "},
    {"HKCU", "Software\\Vondrel\\Account", "WebspaceDomain", "users.skynet.be"},
    {"HKCU", "Software\\Vondrel\\Account", "Type", " "},
    {"HKCU", "Software\\Vondrel\\Premium", "PremiumLogin", " "},
    {"HKCU", "Software\\Vondrel\\Premium", "PremiumPassword", " "},
    {"HKCU", "Software\\Vondrel\\Premium", "PremiumSignature", "0"},
    {"HKCU", "Software\\Vondrel\\Premium", "PremiumSignatureTime", "0"},
    {"HKCU", "Software\\Vondrel\\Premium", "PremiumHardDiskSignature", "0"},
    {"HKCU", "Software\\Vondrel\\Premium", "PremiumWinAmpSignature", "0"},
    {"HKCU", "Software\\Vondrel\\Premium", "PremiumITunesSignature", "0"},
    {"HKCU", "Software\\Vondrel\\Premium", "PremiumFlashFxpSignature", "0"},
    {"HKCU", "Software\\Vondrel\\Premium", "PremiumNewsLeecherSignature", "0"},
    {"HKCU", "Software\\Vondrel\\Premium", "PremiumNewsBinSignature", "0"},
    {"HKCU", "Software\\Vondrel\\Premium", "PremiumUptimeSignature", "0"},
    {"HKCU", "Software\\Vondrel\\Premium", "PremiumSyncLog", "0"},
    {"HKCU", "Software\\Vondrel\\Premium", "FlashFxpPath", "C:\\Program Files\\FlashFXP\\Stats.dat"},
    {"HKCU", "Software\\Vondrel\\Premium", "NewsLeecherPath", "C:\\Program Files\\NewsLeecher\\data\\servers\\000000.dat"},
    {"HKCU", "Software\\Vondrel\\Premium", "UptimeRecord", "0"},
    {"HKCU", "Software\\Vondrel", "TimeMin", "0"},
    {"HKCU", "Software\\Vondrel", "TimeMax", "23"},
    {"HKCU", "Software\\Vondrel", "TimeLimit", "0"},
    {"HKCU", "Software\\Vondrel", "Retry", "1"},
    {"HKCU", "Software\\Vondrel", "MailStartup", "0"},
    {"HKCU", "Software\\Vondrel", "NewsStartup", "0"},
    {"HKCU", "Software\\Vondrel", "UpdateTimeMins", "60"},
    {"HKCU", "Software\\Vondrel", "ReverseLog", "0"},
    {"HKCU", "Software\\Vondrel", "StartWithWindows", "1"},
    {"HKCU", "Software\\Vondrel", "NetworkSpeed", "0"},
    {"HKCU", "Software\\Vondrel", "NetworkTotals", "1"},
    {"HKCU", "Software\\Vondrel", "DetailsSize", "0"},
    {"HKCU", "Software\\Vondrel", "LogSize", "0"},
    {"HKCU", "Software\\Vondrel", "LogSort", "0"},
    {"HKCU", "Software\\Vondrel", "AutoUpdate", "0"},
    {"HKCU", "Software\\Vondrel", "MinToTray", "0"},
    {"HKCU", "Software\\Vondrel", "Update", "1"},
    {"HKCU", "Software\\Vondrel", "UpdateRetry", "1"},
    {"HKCU", "Software\\Vondrel", "AutoInstall", "1"},
    {"HKCU", "Software\\Vondrel", "Dock", "1"},
    {"HKCU", "Software\\Vondrel", "ShowLogTotal", "0"},
    {"HKCU", "Software\\Vondrel", "UpdateWebSpace", "0"},
    {"HKCU", "Software\\Vondrel", "ProgramTaskbar", "0"},
    {"HKCU", "Software\\Vondrel", "DoubleLimit", "0"},
    {"HKCU", "Software\\Vondrel", "SkynetCompensate", "0"},
    {"HKCU", "Software\\Vondrel", "TrayBalloon", "1"},
    {"HKCU", "Software\\Vondrel", "CloseButtonMinimize", "1"},
    {"HKCU", "Software\\Vondrel", "G15", "0"},
    {"HKCU", "Software\\Vondrel", "TrayIcon", "1"},
    {"HKCU", "Software\\Vondrel", "TrayTextColor", "&H0"},
    {"HKCU", "Software\\Vondrel", "TrayAction", "0"},
    {"HKCU", "Software\\Vondrel", "TrayUpload", "0"},
    {"HKCU", "Software\\Vondrel", "TrayDouble", "0"},
    {"HKCU", "Software\\Vondrel", "TrafficMonitor", "1"},
    {"HKCU", "Software\\Vondrel", "InternetIP", "0"},
    {"HKCU", "Software\\Vondrel\\SpeedTest", "SpeedTestSize", "2"},
    {"HKCU", "Software\\Vondrel\\SpeedTest", "SpeedTestLastRun", " "},
    {"HKCU", "Software\\Vondrel\\SpeedTest", "SpeedTestAuto", "1"},
    {"HKCU", "Software\\Vondrel\\SpeedTest", "SpeedTestSubscriptionID", "999"},
    {"HKCU", "Software\\Vondrel\\SpeedTest", "SpeedTestSubscriptionName", "Unknown"},
    {"HKCU", "Software\\Vondrel\\Mail", "MailShowPopup", "1"},
    {"HKCU", "Software\\Vondrel\\Mail", "MailCheck", "1"},
    {"HKCU", "Software\\Vondrel\\Mail", "MailIcon", "1"},
    {"HKCU", "Software\\Vondrel\\Mail", "MailSound", "1"},
    {"HKCU", "Software\\Vondrel\\Mail", "MailIdle", "1"},
    {"HKCU", "Software\\Vondrel\\Mail", "MailFullScreen", "1"},
    {"HKCU", "Software\\Vondrel\\Mail", "MailIconAction", "0"},
    {"HKCU", "Software\\Vondrel\\Mail", "MailPopupAction", "0"},
    {"HKCU", "Software\\Vondrel\\Mail", "MailSite", " "},
    {"HKCU", "Software\\Vondrel\\Mail", "MailProgram", " "},
    {"HKCU", "Software\\Vondrel\\Mail", "MailPopupTime", "15"},
    {"HKCU", "Software\\Vondrel\\Mail", "MailTime", "10"},
    {"HKCU", "Software\\Vondrel\\Mail", "MailIdleTime", "5"},
    {"HKCU", "Software\\Vondrel\\TrafficMonitor", "AllowRemote", "1"},
    {"HKCU", "Software\\Vondrel\\TrafficMonitor", "ServerName", " "},
    {"HKCU", "Software\\Vondrel\\TrafficMonitor", "ServerPort", " "},
    {"HKCU", "Software\\Vondrel\\News", "NewsPopupTime", "15"},
    {"HKCU", "Software\\Vondrel\\News", "NewsTime", "10"},
    {"HKCU", "Software\\Vondrel\\News", "NewsIdleTime", "5"},
    {"HKCU", "Software\\Vondrel\\News", "NewsFullScreen", "1"},
    {"HKCU", "Software\\Vondrel\\News", "News", "1"},
    {"HKCU", "Software\\Vondrel\\News", "NewsIdle", "1"},
    {"HKCU", "Software\\Vondrel\\News", "NewsHeadlines", "5"},
    {"HKCU", "Software\\Vondrel\\Disk", "DriveList", " "},
    {"HKCU", "Software\\Vondrel\\Disk", "DrivePanelShowAll", "1"},
    {"HKCU", "Software\\Vondrel\\Disk", "DriveTrayIconType", "0"},
    {"HKCU", "Software\\Vondrel\\Disk", "AlwaysOnTop", "1"},
    {"HKCU", "Software\\Vondrel\\Disk", "ShowFree", "1"},
    {"HKCU", "Software\\Vondrel\\Disk", "ShowRW", "1"},
    {"HKCU", "Software\\Vondrel\\Disk", "ShowSpeed", "1"},
    {"HKCU", "Software\\Vondrel\\Disk", "ShowTotal", "1"},
    {"HKCU", "Software\\Vondrel\\Disk", "ShowUsed", "1"},
    {"HKCU", "Software\\Vondrel\\Disk", "ShowVolumeName", "1"},
    {"HKCU", "Software\\Vondrel\\Graph", "DUTrayIcon", "0"},
    {"HKCU", "Software\\Vondrel\\Graph", "TrayHist", "2"},
    {"HKCU", "Software\\Vondrel\\Graph", "TrayDownstreamColor", "16711680"},
    {"HKCU", "Software\\Vondrel\\Graph", "TrayUpstreamColor", "255"},
    {"HKCU", "Software\\Vondrel\\Graph", "TrayFrameColor", "0"},
    {"HKCU", "Software\\Vondrel\\Graph", "TrayBackColor", "16777215"},
    {"HKCU", "Software\\Vondrel\\Graph", "BackgroundColor", "15918041"},
    {"HKCU", "Software\\Vondrel\\Graph", "ScaleColor", "16748945"},
    {"HKCU", "Software\\Vondrel\\Graph", "UploadColor", "1"},
    {"HKCU", "Software\\Vondrel\\Graph", "DownloadColor", "2"},
    {"HKCU", "Software\\Vondrel\\Graph", "MixedColor", "3"},
    {"HKCU", "Software\\Vondrel\\Graph", "GraphStyle", "2"},
    {"HKCU", "Software\\Vondrel\\Graph", "GraphShow", "3"},
    {"HKCU", "Software\\Vondrel\\Graph", "GraphStats", "0"},
    {"HKCU", "Software\\Vondrel\\Graph", "GraphScale", "0"},
    {"HKCU", "Software\\Vondrel\\Graph", "OverHead", "1"},
    {"HKCU", "Software\\Vondrel\\Graph", "ShowLast", "2"},
    {"HKCU", "Software\\Vondrel\\Graph", "ShowGridEvery", "3"},
    {"HKCU", "Software\\Vondrel\\Graph", "GraphBorderStyle", "1"},
    {"HKCU", "Software\\Vondrel\\Graph", "GraphLockWindow", "0"},
    {"HKCU", "Software\\Vondrel\\Graph", "GraphWindowStyle", "1"},
    {"HKCU", "Software\\Vondrel\\Graph", "Transparent", "0"},
    {"HKCU", "Software\\Vondrel\\Graph", "GraphScaleUpload", "0"},
    {"HKCU", "Software\\Vondrel\\Graph", "GraphScaleDownload", "0"},
    {"HKCU", "Software\\Vondrel\\Graph", "ActivateMouseOver", "0"},
    {"HKLM", "Software\\Vondrel\\Service\\Settings", "MonitorAdapter", " "},
    {"HKLM", "Software\\Vondrel\\Service\\Settings", "ReduceNetwork", "0"},
    {"HKLM", "Software\\Vondrel\\Service\\Settings", "ReduceNetworkStart", "0"},
    {"HKLM", "Software\\Vondrel\\Service\\Settings", "ReduceNetworkStop", "10"},
    {"HKLM", "Software\\Vondrel\\Service\\Settings", "ReduceNetworkValue", "50"},
    {"HKCU", "Software\\Vondrel\\Warning", "WarningMail", "0"},
    {"HKCU", "Software\\Vondrel\\Warning", "WarningDisconnect", "0"},
    {"HKCU", "Software\\Vondrel\\Warning", "WarningTotal", "0"},
    {"HKCU", "Software\\Vondrel\\Warning", "WarningUpstream", "0"},
    {"HKCU", "Software\\Vondrel\\Warning", "WarningNetwork", "0"},
    {"HKCU", "Software\\Vondrel\\Warning", "Warningwarn", "0"},
    {"HKCU", "Software\\Vondrel\\Warning", "WarningTotalMB", "10240"},
    {"HKCU", "Software\\Vondrel\\Warning", "WarningUpstreamMB", "1536"},
    {"HKCU", "Software\\Vondrel\\Warning", "WarningNetworkMB", "1000"},
    {"HKCU", "Software\\Vondrel\\Warning", "ShowWarning", "1"},
    {"HKCU", "Software\\Vondrel\\Account\\DUMeter", "WarningTotalDate", " "},
    {"HKCU", "Software\\Vondrel\\Account\\DUMeter", "WarningUpstreamDate", " "},
    {"HKCU", "Software\\Vondrel\\Account\\DUMeter", "WarningNetworkDate", " "},
    {"HKCU", "Software\\Vondrel\\SMTP", "SMTPServer", " "},
    {"HKCU", "Software\\Vondrel\\SMTP", "SMTPPort", "25"},
    {"HKCU", "Software\\Vondrel\\SMTP", "SMTPEmail", " "},
};

// Compares in both directions: a catalogue default that is absent fails in the loop, and a value
// nobody listed is left over at the end and reported.
TEST_F(SettingsCatalogueTest, FirstStartWritesExactlyTheCatalogueDefaults) {
    LoadSettings();
    StoreRows actual = rows();
    for (const Row &row : kFirstStart) {
        SCOPED_TRACE(QString("%1 %2").arg(row.key, row.name).toStdString());
        const auto it = actual.find({row.hive, row.key, row.name});
        // Asserted because the iterator is used on the next line.
        ASSERT_NE(it, actual.end());
        EXPECT_EQ(it->second, QString(row.data));
        // Found entries are taken out, so what remains after the loop is what should not be there.
        actual.erase(it);
    }
    for (const auto &[where, data] : actual)
        ADD_FAILURE() << "unexpected value " << std::get<1>(where).toStdString() << " "
                      << std::get<2>(where).toStdString() << " = " << data.toStdString();
}

TEST_F(SettingsCatalogueTest, FirstStartHoldsTheDefaultsInMemory) {
    LoadSettings();
    const SettingsValues &s = settings();
    EXPECT_EQ(s.Provider, "Telenet Belgium");
    // Key and short name are not stored values; they are derived from the provider name during
    // loading.
    EXPECT_EQ(s.ProviderKey, "Telenet");
    EXPECT_EQ(s.ProviderShortName, "Telenet");
    // The store holds a blank for this setting, but the held text is empty.
    EXPECT_EQ(s.Login, "");
    EXPECT_EQ(s.WebspaceDomain, WebspaceDomains().first());
    EXPECT_EQ(s.UpdateTimeMins, "60");
    EXPECT_EQ(s.TrayIcon, "1");
    EXPECT_EQ(s.DiskAlwaysOnTop, "1");
    EXPECT_EQ(s.GraphTransparent, "0");
    EXPECT_EQ(s.WarningWarn, "0");
    EXPECT_EQ(s.SMTPPort, "25");
    EXPECT_EQ(s.AutoInstall, "1");
    // There is no login yet, so the statistics go to the shared section instead of one named after
    // the account.
    EXPECT_EQ(context->app.StatsSection, "Account\\DUMeter");
}

// A load writes only to fill in or correct a value. Once the defaults are in place, a second load
// has nothing to write.
TEST_F(SettingsCatalogueTest, SecondStartWritesNothing) {
    LoadSettings();
    const StoreRows before = rows();
    // Opened before the second load and used for both version numbers. The version is compared as
    // well as the rows, because rows alone cannot show a value that was rewritten with the same
    // text.
    StoreReader reader(env.registryPath());
    const long long version = reader.dataVersion();
    LoadSettings();
    EXPECT_EQ(reader.dataVersion(), version);
    EXPECT_EQ(rows(), before);
}

// Checks the catalogue itself: no two definitions share a place in the store or a field in memory.
TEST_F(SettingsCatalogueTest, EveryValueHasAFieldAndOneDefinition) {
    QSet<QString> seen;
    std::vector<QString SettingsValues::*> fields;
    for (const SettingDef &def : SettingsCatalogue()) {
        // Lower case, because the store finds names in whatever case they are written, so two
        // spellings would be one value. The section is part of the text: "AlwaysOnTop" exists both
        // under "-1" and under "Disk". An unset section stands for the statistics section, which
        // is known only once provider and login are loaded.
        const QString where = QString("%1|%2").arg(def.section ? def.section.c_str() : "<stats>", def.name.c_str()).toLower();
        EXPECT_FALSE(seen.contains(where)) << where.toStdString();
        seen.insert(where);
        // Two definitions with one field would overwrite each other, and the later one loaded
        // would win. Pointers to members have no ordering, hence the linear search.
        EXPECT_EQ(std::find(fields.begin(), fields.end(), def.field), fields.end()) << def.name;
        fields.push_back(def.field);
        // GetSetting answers nothing for other kinds, so such a definition would not get a value.
        EXPECT_TRUE(def.kind == 0 || def.kind == -1) << def.name;
    }
}

// Stored text -> held value and the text left in the store.
struct CheckCase {
    const char *name;
    const char *section;
    // An empty text means that nothing is stored before loading, not that an empty text is stored.
    QString stored;
    // Held and stored text are listed apart because a flag is shortened in memory only, and an
    // empty default is held as "" but stored as a blank.
    QString held;
    QString storedAfter;
    // Points at the field in SettingsValues that the loader should fill for this name and section.
    QString SettingsValues::*field;
};

// Covers range checks, flags and free texts with one start per case. The check looks at the whole
// stored text, and a flag is cut to its first character only afterwards. So "1x" passes as 1 and
// is held as "1", while "10" fails a flag's range and brings back the default instead of turning
// into "1".
TEST_F(SettingsCatalogueTest, RangesAndKindsReplaceInvalidValuesByTheirDefaults) {
    // Letters read as 0. That is below the 30 that "UpdateTimeMins" needs, so its default returns,
    // but inside the range of "TimeMin", which therefore keeps all thirty letters.
    const QString letters30 = "abcdefghijklmnopqrstuvwxyzabcd";
    // Far above the range, and too long for a usual integer; the default "999" has to come back.
    const QString digits30 = "123456789012345678901234567890";
    // The "Transparent" rows show a range that goes to 10: "10" is held whole and "11" falls back
    // to "0". A single "x" for "MailSite" fails the text check, so its empty default is held as ""
    // and stored as a blank.
    const CheckCase cases[] = {
        // numeric ranges
        {"Retry", "-1", "5", "1", "1", &SettingsValues::Retry},
        {"Retry", "-1", "3", "3", "3", &SettingsValues::Retry},
        {"UpdateTimeMins", "-1", "15", "60", "60", &SettingsValues::UpdateTimeMins},
        {"UpdateTimeMins", "-1", "45x", "45x", "45x", &SettingsValues::UpdateTimeMins},
        {"UpdateTimeMins", "-1", letters30, "60", "60", &SettingsValues::UpdateTimeMins},
        {"UpdateTimeMins", "-1", "1441", "60", "60", &SettingsValues::UpdateTimeMins},
        {"TimeMin", "-1", letters30, letters30, letters30, &SettingsValues::TimeMin},
        {"TimeMax", "-1", "24", "23", "23", &SettingsValues::TimeMax},
        {"SpeedTestSubscriptionID", "SpeedTest", digits30, "999", "999", &SettingsValues::SpeedTestSubscriptionID},
        {"ReduceNetworkValue", "Service", "0", "50", "50", &SettingsValues::ReduceNetworkValue},
        {"Transparent", "Graph", "10", "10", "10", &SettingsValues::GraphTransparent},
        {"Transparent", "Graph", "11", "0", "0", &SettingsValues::GraphTransparent},
        // flags keep their first character
        {"TimeLimit", "-1", "1x", "1", "1x", &SettingsValues::TimeLimit},
        {"TimeLimit", "-1", "10", "0", "0", &SettingsValues::TimeLimit},
        {"Dock", "-1", "10", "1", "1", &SettingsValues::Dock},
        {"Dock", "-1", "0.5", "0", "0.5", &SettingsValues::Dock},
        {"LogSort", "-1", "-1", "0", "0", &SettingsValues::LogSort},
        {"NetworkTotals", "-1", "2", "2", "2", &SettingsValues::NetworkTotals},
        {"TrayIcon", "-1", "4", "1", "1", &SettingsValues::TrayIcon},
        {"TrayIcon", "-1", "3", "3", "3", &SettingsValues::TrayIcon},
        {"AlwaysOnTop", "Disk", "0", "0", "0", &SettingsValues::DiskAlwaysOnTop},
        {"ReduceNetwork", "Service", "7", "0", "0", &SettingsValues::ReduceNetwork},
        // texts: "0", "1" or two characters and more
        {"TrayTextColor", "-1", "2", "&H0", "&H0", &SettingsValues::TrayTextColor},
        {"TrayTextColor", "-1", "&HFF", "&HFF", "&HFF", &SettingsValues::TrayTextColor},
        {"UptimeRecord", "Premium", "5", "0", "0", &SettingsValues::UptimeRecord},
        {"MailSite", "Mail", "ab", "ab", "ab", &SettingsValues::MailSite},
        {"MailSite", "Mail", "x", "", " ", &SettingsValues::MailSite},
        {"SMTPPort", "SMTP", "", "25", "25", &SettingsValues::SMTPPort},
        {"WarningTotalMB", "Warning", "1", "1", "1", &SettingsValues::WarningTotalMB},
        {"MonitorAdapter", "Service", "eth0", "eth0", "eth0", &SettingsValues::MonitorAdapter},
    };
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(QString("%1 stored '%2'").arg(c.name, c.stored).toStdString());
        // An own environment and context per case, so that a default written back in one case is
        // not found by the next. The context again has to follow the environment whose path it
        // uses.
        TempEnv caseEnv;
        ScopedContext caseContext(caseEnv.registryPath());
        // Saving an empty text would store a blank, which is a different case from a value that is
        // absent.
        if (!c.stored.isEmpty())
            SaveSetting(c.name, c.stored, QString(), c.section, HKCU);
        LoadSettings();
        EXPECT_EQ(caseContext->settings.*(c.field), c.held);
        // Read after loading, because loading is what corrects the store.
        EXPECT_EQ(GetRegSetting(c.name, c.section), c.storedAfter);
    }
}

TEST_F(SettingsCatalogueTest, FlagsKeepTheirFirstCharacterAndNumbersTheirWholeText) {
    // Values with a numeric range that are held whole; every other one with a
    // range is a flag.
    const QSet<QString> heldWhole{
        "TimeMin",       "TimeMax",       "Retry",           "UpdateTimeMins",     "PremiumSyncLog",
        "SpeedTestAuto", "SpeedTestSubscriptionID", "MailPopupTime", "MailTime",    "MailIdleTime",
        "AllowRemote",   "NewsPopupTime", "NewsTime",        "NewsIdleTime",       "NewsHeadlines",
        "OverHead",      "ShowLast",      "ShowGridEvery",   "GraphWindowStyle",   "Transparent",
        "ActivateMouseOver", "ReduceNetworkStart", "ReduceNetworkStop", "ReduceNetworkValue",
    };
    // A leading number inside the range followed by letters passes the check.
    for (const SettingDef &def : SettingsCatalogue())
        if (def.kind == 0 && def.step != SettingStep::Elsewhere)
            store(def.name.c_str(), QString(def.min.c_str()) + "zz", def.section.c_str());
    // One load handles the prepared values together. "UpdateTimeMins" for instance was stored as
    // "30zz", which reads as 30 and so sits on the lower end of its range.
    LoadSettings();
    for (const SettingDef &def : SettingsCatalogue()) {
        // Texts have no numeric range to build a value from, and settings read elsewhere are not
        // loaded by LoadSettings, so neither was stored above.
        if (def.kind != 0 || def.step == SettingStep::Elsewhere)
            continue;
        SCOPED_TRACE(def.name);
        const QString text = QString(def.min) + "zz";
        // "30zz" stays whole for a number such as "UpdateTimeMins", while "0zz" becomes "0" for a
        // flag. A new ranged setting that is held whole must be added to the set above or this
        // line fails.
        EXPECT_EQ(settings().*(def.field), heldWhole.contains(def.name.c_str()) ? text : text.left(1));
    }
}

TEST_F(SettingsCatalogueTest, ServiceValuesLiveInTheMachineHive) {
    // The helper passes the user hive, but the section name alone sends the value to the machine
    // hive.
    store("ReduceNetworkStop", "5", "Service");
    LoadSettings();
    EXPECT_EQ(settings().ReduceNetworkStop, "5");
    EXPECT_EQ(rows().count({"HKLM", "Software\\Vondrel\\Service\\Settings", "ReduceNetworkStop"}), 1u);
    // This is the key the value would get if "Service" were treated like the other sections,
    // without the "Settings" level.
    EXPECT_EQ(rows().count({"HKCU", "Software\\Vondrel\\Service", "ReduceNetworkStop"}), 0u);
}

TEST_F(SettingsCatalogueTest, WarningRepeatSavedInOneCaseIsReadInTheOther) {
    // Saved with a capital W in the middle, while the first-start table above lists the setting as
    // "Warningwarn".
    store("WarningWarn", "2", "Warning");
    LoadSettings();
    EXPECT_EQ(settings().WarningWarn, "2");
    int rowsNamed = 0;
    // Counts names without regard to letter case, so a second value written by the load under the
    // other spelling would be found.
    for (const auto &[where, data] : rows())
        if (std::get<2>(where).compare("warningwarn", Qt::CaseInsensitive) == 0) {
            ++rowsNamed;
            // Also fails if the value survived but was reset to its default "0".
            EXPECT_EQ(data, "2");
        }
    EXPECT_EQ(rowsNamed, 1);
}

TEST_F(SettingsCatalogueTest, ScrambledValuesAreHeldInTheClear) {
    // ">" is the mask of the first position, so the scrambled password
    // starts with a NUL character.
    const QString password = ">pa\"ss&w=rd";
    // The first character equals its mask, and ">" ^ ">" is 0. Asserted because the rest of the
    // test is about a stored text that begins with NUL; with another built-in key that would no
    // longer hold.
    ASSERT_EQ(ScrambleString(password).at(0), QChar(0));
    store("Password", ScrambleString(password), "Account");
    store("Login", ScrambleString("jan.peeters"), "Account");
    store("WebspacePassword", ScrambleString("web secret"), "Account");
    store("PremiumLogin", ScrambleString("premium-user"), "Premium");
    LoadSettings();
    // A load that stopped at the first NUL would give an empty password here.
    EXPECT_EQ(settings().Password, password);
    EXPECT_EQ(settings().Login, "jan.peeters");
    EXPECT_EQ(settings().WebspacePassword, "web secret");
    EXPECT_EQ(settings().PremiumLogin, "premium-user");
    // Loading unscrambles in memory only; the store must keep the scrambled form, or the next load
    // would scramble a clear text.
    EXPECT_EQ(stored("Password", "Account"), ScrambleString(password));
}

// Some settings are in the catalogue but belong to other callers, and a full load must not create
// them with their defaults.
TEST_F(SettingsCatalogueTest, ValuesReadElsewhereAreNotTouchedByLoadSettings) {
    LoadSettings();
    const StoreRows r = rows();
    EXPECT_EQ(r.count({"HKCU", "Software\\Vondrel", "LogWindowSize"}), 0u);
    // The names are checked per section: "Transparent" under "Graph" and "AlwaysOnTop" under
    // "Disk" are written by a first start, while these two namesakes are not.
    EXPECT_EQ(r.count({"HKCU", "Software\\Vondrel\\Disk", "Transparent"}), 0u);
    EXPECT_EQ(r.count({"HKCU", "Software\\Vondrel", "AlwaysOnTop"}), 0u);
}

// LoadSetting fetches a single value: it returns the text, fills the field and corrects the store,
// and the three checks in the loop take these one by one.
TEST_F(SettingsCatalogueTest, ValuesReadElsewhereUseTheirOwnDefaultsAndRanges) {
    struct {
        const char *name;
        const char *section;
        // An empty text means the row stores nothing and expects the default.
        const char *stored;
        const char *held;
        QString SettingsValues::*field;
    } const cases[] = {
        {"LogWindowSize", "-1", "7", "2", &SettingsValues::LogWindowSize},
        {"LogWindowSize", "-1", "4", "4", &SettingsValues::LogWindowSize},
        {"Transparent", "Disk", "11", "0", &SettingsValues::DiskTransparent},
        {"Transparent", "Disk", "4", "4", &SettingsValues::DiskTransparent},
        {"AlwaysOnTop", "-1", "2", "1", &SettingsValues::AlwaysOnTop},
        {"DUMeter", "-1", "", "0", &SettingsValues::DUMeter},
        {"DiskMonitor", "-1", "1", "1", &SettingsValues::DiskMonitor},
    };
    // The rows share one context and one store. A later row for the same name replaces the earlier
    // one, and the last "Transparent" row leaves the 4 that the end of the test relies on.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.stored)
            store(c.name, c.stored, c.section);
        EXPECT_EQ(LoadSetting(c.name, c.section), c.held);
        EXPECT_EQ(settings().*(c.field), c.held);
        EXPECT_EQ(stored(c.name, c.section), c.held);
    }
    // The disk window's level and the graph window's level are separate values.
    store("Transparent", "7", "Graph");
    LoadSettings();
    EXPECT_EQ(settings().GraphTransparent, "7");
    // Still the 4 from the table: a full load filled the graph window's field and left the disk
    // window's field alone.
    EXPECT_EQ(settings().DiskTransparent, "4");
}

TEST_F(SettingsCatalogueTest, EveryProviderNameGivesItsKeyAndShortName) {
    // Key and short name need a table, as they do not follow from the name by a simple rule:
    // "XS4All Netherlands" gives "Xs4allnl" and "Xs4All". The two Chello entries share a short
    // name and differ only in their key.
    const struct {
        const char *name, *key, *shortName;
    } table[] = {
        {"Telenet Belgium", "Telenet", "Telenet"},       {"Scarlet Belgium", "Scarlet", "Scarlet"},
        {"Skynet Belgium", "Skynet", "Skynet"},          {"Tele2 Belgium", "Tele2", "Tele2"},
        {"Dommel Belgium", "Dommel", "Dommel"},          {"Mobistar Belgium", "Mobistar", "Mobistar"},
        {"FullADSL Belgium", "Fulladsl", "FullADSL"},    {"dxADSL Belgium", "Dxadsl", "dxADSL"},
        {"FreedomNet Belgium", "Freedomnet", "FreedomNet"}, {"SurfADSL Belgium", "Surfadsl", "SurfADSL"},
        {"BelCenter Belgium", "Belcenter", "BelCenter"}, {"Yabu Belgium", "Yabu", "Yabu"},
        {"EDPnet Belgium", "Edpnet", "EDPnet"},          {"Euphony Belgium", "Euphony", "Euphony"},
        {"Chello Belgium", "Chello", "Chello"},          {"Cistron Netherlands", "Cistron", "Cistron"},
        {"XS4All Netherlands", "Xs4allnl", "Xs4All"},    {"Speedlinq Netherlands", "Speedlinq", "Speedlinq"},
        {"HCCnet Netherlands", "Hccnet", "HCCnet"},      {"Solcon Netherlands", "Solcon", "Solcon"},
        {"Filternet Netherlands", "Filternet", "Filternet"}, {"Tiscali Netherlands", "Tiscalinl", "Tiscali"},
        {"Zeelandnet Netherlands", "Zeelandnet", "Zeelandnet"}, {"Caiway Netherlands", "Caiway", "Caiway"},
        {"TU Delft Netherlands", "Tudelft", "TU Delft"}, {"HetNet Netherlands", "Hetnet", "HetNet"},
        {"Chello Netherlands", "Chellonl", "Chello"},    {"Other", "Other", "Vondrel"},
    };
    // Guards the length of the table, so that a row lost in an edit does not go unnoticed.
    ASSERT_EQ(std::size(table), 28u);
    // For these provider keys a stored tray icon of "2" is held as "0"; with the other keys it
    // stays "2".
    const QSet<QString> programIcon{"Xs4allnl", "Speedlinq", "Hccnet", "Other"};
    for (const auto &p : table) {
        SCOPED_TRACE(p.name);
        store("Provider", p.name, "Account");
        store("TrayIcon", "2", "-1");
        LoadSettings();
        EXPECT_EQ(settings().ProviderKey, p.key);
        EXPECT_EQ(settings().ProviderShortName, p.shortName);
        EXPECT_EQ(settings().TrayIcon, programIcon.contains(p.key) ? "0" : "2");
        // The change to "0" is made in memory only, so the user's choice is still in the store
        // when another provider is picked.
        EXPECT_EQ(stored("TrayIcon", "-1"), "2");
    }
}

TEST_F(SettingsCatalogueTest, ProviderNamesCompareWithLetterCase) {
    // A name in other letter case is not in the list: the key and short name
    // derived before stay.
    store("Provider", "EDPnet Belgium", "Account");
    LoadSettings();
    // Starts from a known provider other than the default, so that a kept key can be told from one
    // that was reset or cleared.
    ASSERT_EQ(settings().ProviderKey, "Edpnet");
    // Wrong case in several forms, plus a name that differs by one trailing space: the comparison
    // is exact.
    for (const char *name : {"edpnet belgium", "TELENET BELGIUM", "Telenet belgium", "other", "Telenet Belgium "}) {
        SCOPED_TRACE(name);
        store("Provider", name, "Account");
        LoadSettings();
        // An unknown name changes neither the key nor the short name, so both still belong to the
        // provider loaded before.
        EXPECT_EQ(settings().ProviderKey, "Edpnet");
        EXPECT_EQ(settings().ProviderShortName, "EDPnet");
    }
    // A key in other letter case gives no short name either.
    EXPECT_EQ(ProviderByKey("edpnet"), nullptr);
    EXPECT_EQ(ProviderByKey("OTHER"), nullptr);
}

TEST_F(SettingsCatalogueTest, UnknownProviderOnAFreshStartLeavesKeyAndShortNameEmpty) {
    store("Provider", "Proximus Belgium", "Account");
    LoadSettings();
    // Nothing was loaded earlier in this context, so there is no former key to keep and both
    // derived texts stay empty. The unknown name itself is held as it was stored.
    EXPECT_EQ(settings().ProviderKey, "");
    EXPECT_EQ(settings().ProviderShortName, "");
    EXPECT_EQ(settings().Provider, "Proximus Belgium");
}

TEST_F(SettingsCatalogueTest, StatisticsSectionFollowsProviderAndLogin) {
    // "Other" uses the shared section even with a login, and so does an empty login. A backslash
    // in a login would open a further key level, so "a\b" becomes "a%5Cb". In "../x" the leading
    // dot and the slash are encoded, and the second dot stays.
    const struct {
        const char *provider;
        const char *login;
        const char *section;
    } cases[] = {
        {"Telenet Belgium", "jan", "Account\\jan"},
        {"Other", "jan", "Account\\DUMeter"},
        {"Telenet Belgium", "", "Account\\DUMeter"},
        {"Telenet Belgium", "a\\b", "Account\\a%5Cb"},
        {"Telenet Belgium", "../x", "Account\\%2E.%2Fx"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.login);
        // Both values are stored for each row, since provider and login decide the section
        // together and the rows share one store.
        store("Provider", c.provider, "Account");
        // The login is kept scrambled; an empty one scrambles to an empty text and is stored as a
        // blank.
        store("Login", ScrambleString(c.login), "Account");
        LoadSettings();
        EXPECT_EQ(context->app.StatsSection, c.section);
    }
}

// The section depends on provider and login, so the loader has to settle the account before it can
// read these dates.
TEST_F(SettingsCatalogueTest, WarningDatesAreReadFromTheAccountsOwnSection) {
    store("Login", ScrambleString("jan"), "Account");
    store("WarningTotalDate", "12/03/2024", "Account\\jan");
    // A different date in the shared section, so that reading from the wrong place cannot pass.
    store("WarningTotalDate", "01/01/2020", "Account\\DUMeter");
    LoadSettings();
    EXPECT_EQ(settings().WarningTotalDate, "12/03/2024");
    // The login "jan" remains stored; changing the provider alone moves the statistics to the
    // shared section and brings up the other date.
    store("Provider", "Other", "Account");
    LoadSettings();
    EXPECT_EQ(settings().WarningTotalDate, "01/01/2020");
}

TEST_F(SettingsCatalogueTest, CommandLineModeKeepsTheGivenAccount) {
    RecordingEffects fx;
    context->settingsEffects = &fx;
    // Must be set before loading, together with the three account values below, because the loader
    // then takes login, password and provider key from memory.
    context->app.CommandLineMode = true;
    settings().Login = "cmd-login";
    settings().Password = "cmd-pass";
    settings().ProviderKey = "Skynet";
    // Stored account data that contradicts the given one, so that a read from the store would be
    // seen at once.
    store("Login", ScrambleString("stored-login"), "Account");
    store("Provider", "Other", "Account");
    store("DUTrayIcon", "1", "Graph");
    LoadSettings();
    EXPECT_EQ(settings().Login, "cmd-login");
    EXPECT_EQ(settings().Password, "cmd-pass");
    EXPECT_EQ(settings().ProviderKey, "Skynet");
    // The short name was not given, so it is still derived, from the given key and not from the
    // stored provider.
    EXPECT_EQ(settings().ProviderShortName, "Skynet");
    EXPECT_EQ(context->app.StatsSection, "Account\\cmd-login");
    // These calls do occur in a normal load, as the two effects tests below show; in this mode the
    // speed icon and the two signature timers are left alone.
    for (const QString &call : fx.calls) {
        EXPECT_FALSE(call.startsWith("UpdateSpeedTrayIcon")) << call.toStdString();
        EXPECT_FALSE(call.startsWith("tmrWinAmp")) << call.toStdString();
        EXPECT_FALSE(call.startsWith("tmrFlashFxP")) << call.toStdString();
    }
    // The provider's log is still loaded, with the given key.
    EXPECT_TRUE(fx.calls.contains("LoadProviderLog Skynet"));
    // The stored account is neither read nor created.
    const StoreRows r = rows();
    // A normal load would have created this value and the next one as blanks, as the first-start
    // table shows.
    EXPECT_EQ(r.count({"HKCU", "Software\\Vondrel\\Account", "Password"}), 0u);
    EXPECT_EQ(r.count({"HKCU", "Software\\Vondrel\\Account", "SecureUsername"}), 0u);
}

// The fake starts undocked and "Dock" defaults to "1", so the hooks come first. With no disk tray
// form both disk timers are switched off, and with a known provider its own log is loaded.
TEST_F(SettingsCatalogueTest, EffectsRunInOrderWithTheDefaults) {
    RecordingEffects fx;
    context->settingsEffects = &fx;
    LoadSettings();
    // The order is part of the expectation: moving a step in the loader fails this test even if
    // the same calls are made.
    const QStringList expected{
        "DockingHook frmMain",
        "DockingHook frmDiskInfo",
        "DockingHook frmGraph",
        "SetProgramTaskbar 0",
        "UpdateSpeedTrayIcon 2",
        "tmrWinAmp 0",
        "tmrFlashFxP 0",
        "LoadProviderLog Telenet",
        "SetProviderMenu frmMain",
        "SetProviderMenu FrmSysTray",
        "SetDriveShowProperties",
        "FillHardDiskActivityInfo",
        "FillHardDiskVolumeInfo",
        "UpdateHardDiskTrayList",
        "tmrDiskActivity 0",
        "tmrDiskVolume 0",
    };
    EXPECT_EQ(fx.calls, expected);
}

TEST_F(SettingsCatalogueTest, EffectsFollowTheStoredSettings) {
    RecordingEffects fx;
    // Starts docked while "Dock" is stored as "0" below, which is what brings out the unhook
    // calls.
    fx.docked = true;
    fx.diskForms = 1;
    context->settingsEffects = &fx;
    store("Dock", "0", "-1");
    store("ProgramTaskbar", "1", "-1");
    // The icon setting and the action are not the same number: "3" here leads to action 0, while
    // the default "0" led to action 2.
    store("DUTrayIcon", "3", "Graph");
    // The iTunes signature alone is enough to start tmrWinAmp; the WinAmp signature keeps its
    // default "0".
    store("PremiumITunesSignature", "1", "Premium");
    store("PremiumFlashFxpSignature", "1", "Premium");
    // With this provider the traffic monitor's log is loaded in place of a provider log.
    store("Provider", "Other", "Account");
    LoadSettings();
    const QStringList expected{
        "DockingUnhook frmMain",
        "DockingUnhook frmDiskInfo",
        "DockingUnhook frmGraph",
        "SetProgramTaskbar 1",
        "UpdateSpeedTrayIcon 0",
        "tmrWinAmp 1",
        "tmrFlashFxP 1",
        "LoadTrafficMonitorLog",
        "SetProviderMenu frmMain",
        "SetProviderMenu FrmSysTray",
        "SetDriveShowProperties",
        "FillHardDiskActivityInfo",
        "FillHardDiskVolumeInfo",
        "UpdateHardDiskTrayList",
        "tmrDiskActivity 1",
        "tmrDiskVolume 1",
    };
    EXPECT_EQ(fx.calls, expected);

    // Docking already in the state asked for: no hook or unhook.
    fx.calls.clear();
    // The fake was left undocked by the first load and "Dock" is still "0", so wish and state
    // agree.
    LoadSettings();
    EXPECT_FALSE(fx.calls.join(";").contains("Docking"));
    fx.calls.clear();
    store("Dock", "1", "-1");
    // Sets the state by hand to match the new wish, the opposite of the case before: docked and
    // wanted docked.
    fx.docked = true;
    LoadSettings();
    // "Docking" is part of both the hook and the unhook text, so one search in the joined list
    // covers the two.
    EXPECT_FALSE(fx.calls.join(";").contains("Docking"));
}

// Reads back one Exec argument by the desktop-entry rules: first the entry
// file's string escapes, then the quoting of the Exec key.
QString UnquoteExec(const QString &value, bool *ok) {
    // Two layers are taken off one after the other, outer one first. A backslash in a path is
    // doubled by the quoting and doubled again by the file's escapes, so it arrives here as four,
    // becomes two in this pass and one in the next.
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as an ordinary character.
        if (value[i] == '\\' && i + 1 < value.size()) {
            const QChar n = value[++i];
            // Besides the letters with a meaning of their own, an escaped character stands for
            // itself, which is how a doubled backslash becomes a single one.
            unescaped += n == 'n' ? QChar('\n') : n == 't' ? QChar('\t') : n == 'r' ? QChar('\r') : n == 's' ? QChar(' ') : n;
        } else {
            unescaped += value[i];
        }
    }
    *ok = unescaped.size() >= 2 && unescaped.front() == '"' && unescaped.back() == '"';
    QString arg;
    // Runs between the outer quotes, from the second to the last but one character, and stops as
    // soon as a rule is broken. The returned text is then incomplete and the caller has to look at
    // ok.
    for (qsizetype i = 1; *ok && i + 1 < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (c == '\\') {
            const QChar n = unescaped[++i];
            // Inside the quotes a backslash may precede just these four characters; before another
            // one it makes the value invalid.
            if (QString("\"`$\\").contains(n))
                arg += n;
            else
                *ok = false;
        } else if (c == '%') {
            // A single percent sign starts a field code in an Exec value, so a literal one has to
            // be doubled.
            if (unescaped[++i] == '%')
                arg += '%';
            else
                *ok = false;
        } else if (c == '"' || c == '`' || c == '$') {
            *ok = false;
        } else {
            arg += c;
        }
    }
    return arg;
}

TEST(DesktopExecArgument, QuotesEveryReservedCharacter) {
    // Covers spaces, both kinds of quotes, dollar signs, backticks, a backslash, a percent sign
    // and a line break. The path with a line break also holds a semicolon and a tilde.
    const QString paths[] = {
        "/usr/bin/pellor",
        "/home/jan/My Programs/pellor",
        "/opt/it's \"quoted\"/pellor",
        "/opt/$HOME/`id`/pellor",
        "/opt/back\\slash/100%/pellor",
        "/opt/new\nline;rm -rf ~/pellor",
    };
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QString value = DesktopExecArgument(path);
        // Entry files are read line by line, so a raw line break would end the value and turn the
        // rest of the path into a line of its own.
        EXPECT_FALSE(value.contains('\n'));
        bool ok = false;
        // The reader rejects reserved characters that were left unquoted, so this checks both that
        // the path comes back and, through ok, that it was written by the rules.
        EXPECT_EQ(UnquoteExec(value, &ok), path);
        EXPECT_TRUE(ok);
    }
}

// Gives the value of the first Exec line, or an empty text if the file cannot be opened or has no
// such line; UnquoteExec then reports the empty text as invalid.
QString ExecLine(const QString &file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // Splitting at line breaks is enough because the writer must escape those inside a value. The
    // 5 skipped in the result is the length of "Exec=".
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5));
    return QString();
}

TEST_F(SettingsCatalogueTest, AutostartEntryIsWrittenAndRemovedWithTheSetting) {
    // Lies under the environment's own configuration folder, so the test does not touch the
    // autostart entries of the user running it.
    const QString entry = env.configHome() + "/autostart/pellor.desktop";
    EXPECT_EQ(AutostartFilePath(), entry);
    LoadSettings();   // "StartWithWindows" defaults to "1"
    ASSERT_TRUE(QFile::exists(entry));
    bool ok = false;
    // A load registers the running program, which here is the test program itself.
    EXPECT_EQ(UnquoteExec(ExecLine(entry), &ok), QCoreApplication::applicationFilePath());
    EXPECT_TRUE(ok);

    store("StartWithWindows", "0", "-1");
    LoadSettings();
    // Loading with "0" removes the entry left by the earlier load; it does more than refrain from
    // writing one.
    EXPECT_FALSE(QFile::exists(entry));
    LoadSettings();   // removing a missing entry is fine
    EXPECT_FALSE(QFile::exists(entry));
}

TEST_F(SettingsCatalogueTest, AutostartEntryWithAnOddProgramPathStaysOneArgument) {
    const QString program = "/opt/a b/\"x\"/$y/100%/pellor";
    // Called directly, because a load registers the path of the running program and offers no way
    // to pass an odd one.
    ASSERT_TRUE(ApplyAutostart(true, program));
    bool ok = false;
    EXPECT_EQ(UnquoteExec(ExecLine(AutostartFilePath()), &ok), program);
    EXPECT_TRUE(ok);
}

TEST_F(SettingsCatalogueTest, TraceLinesFollowTheLoadingSteps) {
    ASSERT_TRUE(QDir().mkpath(env.dataFolder()));
    // Switched on in the context by hand before loading, since the lines are to be written during
    // the load.
    context->app.DebugMode = true;
    LoadSettings();
    QFile f(DebugLogPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList entries;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        QString line = QString::fromLatin1(raw).trimmed();
        // Separator lines are reduced to a marker, so their length does not matter. Entries such
        // as "--- Account Info..." are not caught here, because in the file they begin with a
        // quotation mark.
        if (line.startsWith('-')) {
            entries << "<separator>";
            continue;
        }
        // The time stamp differs from run to run and is cut off, along with what follows it.
        const qsizetype time = line.indexOf(" Time: ");
        // Lines of another form are passed over. The text starts after the quotation mark: for
        // "END Load Settings" the time part begins at index 18, so 17 characters are taken from
        // index 1.
        if (line.startsWith('"') && time > 0)
            entries << line.mid(1, time - 1);
    }
    // "--- News Settings..." comes twice, once after the mail settings and once after the
    // warnings. This test installs no effects of its own, and the docking, taskbar and disk lines
    // are expected all the same.
    const QStringList expected{
        "<separator>",
        "START Load Settings",
        "--- Account Info...",
        "--- Premium Info...",
        "--- Account Path...",
        "--- General Settings...",
        "--- Mail Settings...",
        "--- News Settings...",
        "--- Graph Settings...",
        "--- Network Settings...",
        "--- Warning Settings...",
        "--- News Settings...",
        "--- Autostart Settings...",
        "--- Docking Settings...",
        "--- Taskbar Settings...",
        "--- Provider Menu Settings...",
        "--- Disk Monitor Settings...",
        "------ SetDriveShowProperties...",
        "------ FillHardDiskActivityInfo...",
        "------ FillHardDiskVolumeInfo...",
        "------ UpdateHardDiskTrayList...",
        "END Load Settings",
    };
    EXPECT_EQ(entries, expected);
}

TEST_F(SettingsCatalogueTest, OtherAccountPasswordsAreMaskedInTheDebugLog) {
    // Both secrets hold a character with a meaning in web requests, so their plain and their
    // percent-encoded form differ.
    store("WebspacePassword", ScrambleString("web&secret"), "Account");
    store("PremiumPassword", ScrambleString("prem=pass"), "Premium");
    LoadSettings();
    // The secrets come from the loaded settings, so the load has to happen first. One appears here
    // as it is and the other with "=" written as "%3D", and both forms must be hidden.
    const QString masked = MaskSecrets("a web&secret b prem%3Dpass c");
    EXPECT_FALSE(masked.contains("web&secret"));
    EXPECT_FALSE(masked.contains("prem%3Dpass"));
}

} // namespace
