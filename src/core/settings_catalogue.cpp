/*
 * Holds the table of the program's settings and loads, checks, holds and saves them by its rows. A
 * row ties a stored name and section to a default, a check and a field of SettingsValues;
 * ReadSetting carries one value from the store to that field, and LoadSettings runs the rows step
 * by step before applying their effects. The typed accessors read the held texts, checking them
 * again, while the Save functions write both the store and the field. The account has to be read
 * before the statistics section is chosen, and that section before the warning dates are read.
 */
#include "core/settings_catalogue.h"

#include "base/values.h"
#include "core/context.h"
#include "core/debuglog.h"
#include "core/interfaces.h"
#include "core/names.h"
#include "core/provider_catalogue.h"
#include "core/providers/skynet.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "platform/ownfolder.h"
#include "platform/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <array>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

using H = SettingHeld;
using S = SettingStep;
using F = QString SettingsValues::*;

// The section name that the settings store maps to the program's root key, not to a subkey called
// "-1".
constexpr const char *kRoot = "-1";
constexpr const char *kStats = nullptr;   // the account's statistics section

// A row of the catalogue as written: its texts as literals. The rows are
// built into the catalogue's block of characters and rows of offsets when
// the program is built.
struct SettingSource {
    // A name alone does not identify a row: "AlwaysOnTop" and "Transparent" each occur twice,
    // under different sections and with different fields.
    const char *name;
    const char *section;
    const char *defaultValue;
    // The bounds count for kind 0 only. Rows of kind -1 still carry "0" and "1", but these are not
    // consulted: WarningTotalMB has the default 10240 and passes because its text is longer than
    // one character.
    const char *min;
    const char *max;
    int kind;
    SettingHeld held;
    QString SettingsValues::*field;
    SettingStep step;
};

// clang-format off
constexpr std::array kCatalogueSource{
    // Account (the first four come from the command line in command-line mode).
    SettingSource{"Login", "Account", "", "0", "1", -1, H::Scrambled, &SettingsValues::Login, S::StoredAccount},
    SettingSource{"Password", "Account", "", "0", "1", -1, H::Scrambled, &SettingsValues::Password, S::StoredAccount},
    SettingSource{"Provider", "Account", "Telenet Belgium", "0", "1", -1, H::Text, &SettingsValues::Provider, S::StoredAccount},
    SettingSource{"SecureUsername", "Account", "", "0", "1", -1, H::Scrambled, &SettingsValues::SecureUsername, S::StoredAccount},
    SettingSource{"WebspaceLogin", "Account", "", "0", "1", -1, H::Scrambled, &SettingsValues::WebspaceLogin, S::Account},
    SettingSource{"WebspacePassword", "Account", "", "0", "1", -1, H::Scrambled, &SettingsValues::WebspacePassword, S::Account},
    SettingSource{"WebspaceDomain", "Account", kSkynetWebspaceDomains[0], "0", "1", -1, H::Text, &SettingsValues::WebspaceDomain, S::Account},

    // Premium.
    SettingSource{"PremiumLogin", "Premium", "", "0", "1", -1, H::Scrambled, &SettingsValues::PremiumLogin, S::Premium},
    SettingSource{"PremiumPassword", "Premium", "", "0", "1", -1, H::Scrambled, &SettingsValues::PremiumPassword, S::Premium},
    SettingSource{"PremiumSignature", "Premium", "0", "0", "1", 0, H::Flag, &SettingsValues::PremiumSignature, S::Premium},
    SettingSource{"PremiumSignatureTime", "Premium", "0", "0", "1", 0, H::Flag, &SettingsValues::PremiumSignatureTime, S::Premium},
    SettingSource{"PremiumHardDiskSignature", "Premium", "0", "0", "1", 0, H::Flag, &SettingsValues::PremiumHardDiskSignature, S::Premium},
    SettingSource{"PremiumWinAmpSignature", "Premium", "0", "0", "1", 0, H::Flag, &SettingsValues::PremiumWinAmpSignature, S::Premium},
    SettingSource{"PremiumITunesSignature", "Premium", "0", "0", "1", 0, H::Flag, &SettingsValues::PremiumITunesSignature, S::Premium},
    SettingSource{"PremiumFlashFxpSignature", "Premium", "0", "0", "1", 0, H::Flag, &SettingsValues::PremiumFlashFxpSignature, S::Premium},
    SettingSource{"PremiumNewsLeecherSignature", "Premium", "0", "0", "1", 0, H::Flag, &SettingsValues::PremiumNewsLeecherSignature, S::Premium},
    SettingSource{"PremiumNewsBinSignature", "Premium", "0", "0", "1", 0, H::Flag, &SettingsValues::PremiumNewsBinSignature, S::Premium},
    SettingSource{"PremiumUptimeSignature", "Premium", "0", "0", "1", 0, H::Flag, &SettingsValues::PremiumUptimeSignature, S::Premium},
    SettingSource{"PremiumSyncLog", "Premium", "0", "0", "1", 0, H::Text, &SettingsValues::PremiumSyncLog, S::Premium},
    SettingSource{"FlashFxpPath", "Premium", "C:\\Program Files\\FlashFXP\\Stats.dat", "0", "1", -1, H::Text, &SettingsValues::FlashFxpPath, S::Premium},
    SettingSource{"NewsLeecherPath", "Premium", "C:\\Program Files\\NewsLeecher\\data\\servers\\000000.dat", "0", "1", -1, H::Text, &SettingsValues::NewsLeecherPath, S::Premium},
    SettingSource{"UptimeRecord", "Premium", "0", "0", "1", -1, H::Text, &SettingsValues::UptimeRecord, S::Premium},

    // General: the subscription, the root values from TimeMin to G15, the speed test.
    SettingSource{"Type", "Account", "", "0", "1", -1, H::Text, &SettingsValues::Type, S::General},
    SettingSource{"TimeMin", kRoot, "0", "0", "23", 0, H::Text, &SettingsValues::TimeMin, S::General},
    SettingSource{"TimeMax", kRoot, "23", "0", "23", 0, H::Text, &SettingsValues::TimeMax, S::General},
    SettingSource{"TimeLimit", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::TimeLimit, S::General},
    SettingSource{"Retry", kRoot, "1", "1", "3", 0, H::Text, &SettingsValues::Retry, S::General},
    SettingSource{"MailStartup", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::MailStartup, S::General},
    SettingSource{"NewsStartup", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::NewsStartup, S::General},
    SettingSource{"UpdateTimeMins", kRoot, "60", "30", "1440", 0, H::Text, &SettingsValues::UpdateTimeMins, S::General},
    SettingSource{"ReverseLog", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::ReverseLog, S::General},
    SettingSource{"StartWithWindows", kRoot, "1", "0", "1", 0, H::Flag, &SettingsValues::StartWithWindows, S::General},
    SettingSource{"NetworkSpeed", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::NetworkSpeed, S::General},
    SettingSource{"NetworkTotals", kRoot, "1", "0", "2", 0, H::Flag, &SettingsValues::NetworkTotals, S::General},
    SettingSource{"DetailsSize", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::DetailsSize, S::General},
    SettingSource{"LogSize", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::LogSize, S::General},
    SettingSource{"LogSort", kRoot, "0", "0", "2", 0, H::Flag, &SettingsValues::LogSort, S::General},
    SettingSource{"AutoUpdate", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::AutoUpdate, S::General},
    SettingSource{"MinToTray", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::MinToTray, S::General},
    SettingSource{"Update", kRoot, "1", "0", "1", 0, H::Flag, &SettingsValues::Update, S::General},
    SettingSource{"UpdateRetry", kRoot, "1", "0", "1", 0, H::Flag, &SettingsValues::UpdateRetry, S::General},
    SettingSource{"AutoInstall", kRoot, "1", "0", "1", 0, H::Flag, &SettingsValues::AutoInstall, S::General},
    SettingSource{"Dock", kRoot, "1", "0", "1", 0, H::Flag, &SettingsValues::Dock, S::General},
    SettingSource{"ShowLogTotal", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::ShowLogTotal, S::General},
    SettingSource{"UpdateWebSpace", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::UpdateWebSpace, S::General},
    SettingSource{"ProgramTaskbar", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::ProgramTaskbar, S::General},
    SettingSource{"DoubleLimit", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::DoubleLimit, S::General},
    SettingSource{"SkynetCompensate", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::SkynetCompensate, S::General},
    SettingSource{"TrayBalloon", kRoot, "1", "0", "1", 0, H::Flag, &SettingsValues::TrayBalloon, S::General},
    SettingSource{"CloseButtonMinimize", kRoot, "1", "0", "1", 0, H::Flag, &SettingsValues::CloseButtonMinimize, S::General},
    SettingSource{"G15", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::G15, S::General},
    SettingSource{"SpeedTestSize", "SpeedTest", "2", "0", "3", 0, H::Flag, &SettingsValues::SpeedTestSize, S::General},
    SettingSource{"SpeedTestLastRun", "SpeedTest", "", "0", "1", -1, H::Text, &SettingsValues::SpeedTestLastRun, S::General},
    SettingSource{"SpeedTestAuto", "SpeedTest", "1", "0", "1", 0, H::Text, &SettingsValues::SpeedTestAuto, S::General},
    SettingSource{"SpeedTestSubscriptionID", "SpeedTest", "999", "0", "999", 0, H::Text, &SettingsValues::SpeedTestSubscriptionID, S::General},
    SettingSource{"SpeedTestSubscriptionName", "SpeedTest", "Unknown", "0", "1", -1, H::Text, &SettingsValues::SpeedTestSubscriptionName, S::General},

    // Mail, and the remote traffic-monitor values (kept; nothing listens because of them).
    SettingSource{"MailShowPopup", "Mail", "1", "0", "1", 0, H::Flag, &SettingsValues::MailShowPopup, S::Mail},
    SettingSource{"MailCheck", "Mail", "1", "0", "1", 0, H::Flag, &SettingsValues::MailCheck, S::Mail},
    SettingSource{"MailIcon", "Mail", "1", "0", "1", 0, H::Flag, &SettingsValues::MailIcon, S::Mail},
    SettingSource{"MailSound", "Mail", "1", "0", "1", 0, H::Flag, &SettingsValues::MailSound, S::Mail},
    SettingSource{"MailIdle", "Mail", "1", "0", "1", 0, H::Flag, &SettingsValues::MailIdle, S::Mail},
    SettingSource{"MailFullScreen", "Mail", "1", "0", "1", 0, H::Flag, &SettingsValues::MailFullScreen, S::Mail},
    SettingSource{"MailIconAction", "Mail", "0", "0", "3", 0, H::Flag, &SettingsValues::MailIconAction, S::Mail},
    SettingSource{"MailPopupAction", "Mail", "0", "0", "3", 0, H::Flag, &SettingsValues::MailPopupAction, S::Mail},
    SettingSource{"MailSite", "Mail", "", "0", "1", -1, H::Text, &SettingsValues::MailSite, S::Mail},
    SettingSource{"MailProgram", "Mail", "", "0", "1", -1, H::Text, &SettingsValues::MailProgram, S::Mail},
    SettingSource{"MailPopupTime", "Mail", "15", "1", "60", 0, H::Text, &SettingsValues::MailPopupTime, S::Mail},
    SettingSource{"MailTime", "Mail", "10", "1", "60", 0, H::Text, &SettingsValues::MailTime, S::Mail},
    SettingSource{"MailIdleTime", "Mail", "5", "1", "60", 0, H::Text, &SettingsValues::MailIdleTime, S::Mail},
    SettingSource{"AllowRemote", "TrafficMonitor", "1", "0", "1", 0, H::Text, &SettingsValues::AllowRemote, S::Mail},
    SettingSource{"ServerName", "TrafficMonitor", "", "0", "1", -1, H::Text, &SettingsValues::ServerName, S::Mail},
    SettingSource{"ServerPort", "TrafficMonitor", "", "0", "1", -1, H::Text, &SettingsValues::ServerPort, S::Mail},

    // News, then the disk monitor.
    SettingSource{"NewsPopupTime", "News", "15", "1", "60", 0, H::Text, &SettingsValues::NewsPopupTime, S::News},
    SettingSource{"NewsTime", "News", "10", "1", "60", 0, H::Text, &SettingsValues::NewsTime, S::News},
    SettingSource{"NewsIdleTime", "News", "5", "1", "60", 0, H::Text, &SettingsValues::NewsIdleTime, S::News},
    SettingSource{"NewsFullScreen", "News", "1", "0", "1", 0, H::Flag, &SettingsValues::NewsFullScreen, S::News},
    SettingSource{"News", "News", "1", "0", "1", 0, H::Flag, &SettingsValues::News, S::News},
    SettingSource{"NewsIdle", "News", "1", "0", "1", 0, H::Flag, &SettingsValues::NewsIdle, S::News},
    SettingSource{"NewsHeadlines", "News", "5", "1", "10", 0, H::Text, &SettingsValues::NewsHeadlines, S::News},
    SettingSource{"DriveList", "Disk", "", "0", "1", -1, H::Text, &SettingsValues::DriveList, S::News},
    SettingSource{"DrivePanelShowAll", "Disk", "1", "0", "1", 0, H::Flag, &SettingsValues::DrivePanelShowAll, S::News},
    SettingSource{"DriveTrayIconType", "Disk", "0", "0", "3", 0, H::Flag, &SettingsValues::DriveTrayIconType, S::News},
    SettingSource{"AlwaysOnTop", "Disk", "1", "0", "1", 0, H::Flag, &SettingsValues::DiskAlwaysOnTop, S::News},
    SettingSource{"ShowFree", "Disk", "1", "0", "1", 0, H::Flag, &SettingsValues::ShowFree, S::News},
    SettingSource{"ShowRW", "Disk", "1", "0", "1", 0, H::Flag, &SettingsValues::ShowRW, S::News},
    SettingSource{"ShowSpeed", "Disk", "1", "0", "1", 0, H::Flag, &SettingsValues::ShowSpeed, S::News},
    SettingSource{"ShowTotal", "Disk", "1", "0", "1", 0, H::Flag, &SettingsValues::ShowTotal, S::News},
    SettingSource{"ShowUsed", "Disk", "1", "0", "1", 0, H::Flag, &SettingsValues::ShowUsed, S::News},
    SettingSource{"ShowVolumeName", "Disk", "1", "0", "1", 0, H::Flag, &SettingsValues::ShowVolumeName, S::News},

    // Graph and tray icons.
    SettingSource{"TrayIcon", kRoot, "1", "0", "3", 0, H::Flag, &SettingsValues::TrayIcon, S::Graph},
    SettingSource{"DUTrayIcon", "Graph", "0", "0", "3", 0, H::Flag, &SettingsValues::DUTrayIcon, S::Graph},
    SettingSource{"TrayHist", "Graph", "2", "0", "2", 0, H::Flag, &SettingsValues::TrayHist, S::Graph},
    SettingSource{"TrayDownstreamColor", "Graph", "16711680", "0", "1", -1, H::Text, &SettingsValues::TrayDownstreamColor, S::Graph},
    SettingSource{"TrayUpstreamColor", "Graph", "255", "0", "1", -1, H::Text, &SettingsValues::TrayUpstreamColor, S::Graph},
    SettingSource{"TrayFrameColor", "Graph", "0", "0", "1", -1, H::Text, &SettingsValues::TrayFrameColor, S::Graph},
    SettingSource{"TrayBackColor", "Graph", "16777215", "0", "1", -1, H::Text, &SettingsValues::TrayBackColor, S::Graph},
    SettingSource{"BackgroundColor", "Graph", "15918041", "0", "1", -1, H::Text, &SettingsValues::BackgroundColor, S::Graph},
    SettingSource{"ScaleColor", "Graph", "16748945", "0", "1", -1, H::Text, &SettingsValues::ScaleColor, S::Graph},
    SettingSource{"UploadColor", "Graph", "1", "0", "3", 0, H::Flag, &SettingsValues::UploadColor, S::Graph},
    SettingSource{"DownloadColor", "Graph", "2", "0", "3", 0, H::Flag, &SettingsValues::DownloadColor, S::Graph},
    SettingSource{"MixedColor", "Graph", "3", "0", "3", 0, H::Flag, &SettingsValues::MixedColor, S::Graph},
    SettingSource{"GraphStyle", "Graph", "2", "0", "2", 0, H::Flag, &SettingsValues::GraphStyle, S::Graph},
    SettingSource{"GraphShow", "Graph", "3", "0", "3", 0, H::Flag, &SettingsValues::GraphShow, S::Graph},
    SettingSource{"GraphStats", "Graph", "0", "0", "1", 0, H::Flag, &SettingsValues::GraphStats, S::Graph},
    SettingSource{"GraphScale", "Graph", "0", "0", "1", 0, H::Flag, &SettingsValues::GraphScale, S::Graph},
    SettingSource{"OverHead", "Graph", "1", "0", "3", 0, H::Text, &SettingsValues::OverHead, S::Graph},
    SettingSource{"ShowLast", "Graph", "2", "0", "9", 0, H::Text, &SettingsValues::ShowLast, S::Graph},
    SettingSource{"ShowGridEvery", "Graph", "3", "0", "4", 0, H::Text, &SettingsValues::ShowGridEvery, S::Graph},
    SettingSource{"GraphBorderStyle", "Graph", "1", "0", "1", 0, H::Flag, &SettingsValues::GraphBorderStyle, S::Graph},
    SettingSource{"GraphLockWindow", "Graph", "0", "0", "1", 0, H::Flag, &SettingsValues::GraphLockWindow, S::Graph},
    SettingSource{"GraphWindowStyle", "Graph", "1", "0", "1", 0, H::Text, &SettingsValues::GraphWindowStyle, S::Graph},
    SettingSource{"Transparent", "Graph", "0", "0", "10", 0, H::Text, &SettingsValues::GraphTransparent, S::Graph},
    SettingSource{"GraphScaleUpload", "Graph", "0", "0", "1", -1, H::Text, &SettingsValues::GraphScaleUpload, S::Graph},
    SettingSource{"GraphScaleDownload", "Graph", "0", "0", "1", -1, H::Text, &SettingsValues::GraphScaleDownload, S::Graph},
    SettingSource{"ActivateMouseOver", "Graph", "0", "0", "1", 0, H::Text, &SettingsValues::ActivateMouseOver, S::Graph},
    SettingSource{"TrayTextColor", kRoot, "&H0", "0", "1", -1, H::Text, &SettingsValues::TrayTextColor, S::Graph},
    SettingSource{"TrayAction", kRoot, "0", "0", "3", 0, H::Flag, &SettingsValues::TrayAction, S::Graph},
    SettingSource{"TrayUpload", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::TrayUpload, S::Graph},
    SettingSource{"TrayDouble", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::TrayDouble, S::Graph},

    // Network (the "Service" values are shared with the traffic service).
    SettingSource{"MonitorAdapter", "Service", "", "0", "1", -1, H::Text, &SettingsValues::MonitorAdapter, S::Network},
    SettingSource{"TrafficMonitor", kRoot, "1", "0", "1", 0, H::Flag, &SettingsValues::TrafficMonitor, S::Network},
    SettingSource{"InternetIP", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::InternetIP, S::Network},
    SettingSource{"ReduceNetwork", "Service", "0", "0", "1", 0, H::Flag, &SettingsValues::ReduceNetwork, S::Network},
    SettingSource{"ReduceNetworkStart", "Service", "0", "0", "23", 0, H::Text, &SettingsValues::ReduceNetworkStart, S::Network},
    SettingSource{"ReduceNetworkStop", "Service", "10", "0", "23", 0, H::Text, &SettingsValues::ReduceNetworkStop, S::Network},
    SettingSource{"ReduceNetworkValue", "Service", "50", "1", "100", 0, H::Text, &SettingsValues::ReduceNetworkValue, S::Network},

    // Warnings (the dates per account) and the mail server.
    SettingSource{"WarningMail", "Warning", "0", "0", "1", 0, H::Flag, &SettingsValues::WarningMail, S::Warning},
    SettingSource{"WarningDisconnect", "Warning", "0", "0", "1", 0, H::Flag, &SettingsValues::WarningDisconnect, S::Warning},
    SettingSource{"WarningTotal", "Warning", "0", "0", "1", 0, H::Flag, &SettingsValues::WarningTotal, S::Warning},
    SettingSource{"WarningUpstream", "Warning", "0", "0", "1", 0, H::Flag, &SettingsValues::WarningUpstream, S::Warning},
    SettingSource{"WarningNetwork", "Warning", "0", "0", "1", 0, H::Flag, &SettingsValues::WarningNetwork, S::Warning},
    SettingSource{"Warningwarn", "Warning", "0", "0", "2", 0, H::Flag, &SettingsValues::WarningWarn, S::Warning},
    SettingSource{"WarningTotalMB", "Warning", "10240", "0", "1", -1, H::Text, &SettingsValues::WarningTotalMB, S::Warning},
    SettingSource{"WarningUpstreamMB", "Warning", "1536", "0", "1", -1, H::Text, &SettingsValues::WarningUpstreamMB, S::Warning},
    SettingSource{"WarningNetworkMB", "Warning", "1000", "0", "1", -1, H::Text, &SettingsValues::WarningNetworkMB, S::Warning},
    SettingSource{"WarningTotalDate", kStats, "", "0", "1", -1, H::Text, &SettingsValues::WarningTotalDate, S::Warning},
    SettingSource{"WarningUpstreamDate", kStats, "", "0", "1", -1, H::Text, &SettingsValues::WarningUpstreamDate, S::Warning},
    SettingSource{"WarningNetworkDate", kStats, "", "0", "1", -1, H::Text, &SettingsValues::WarningNetworkDate, S::Warning},
    SettingSource{"ShowWarning", "Warning", "1", "0", "1", 0, H::Flag, &SettingsValues::ShowWarning, S::Warning},
    SettingSource{"SMTPServer", "SMTP", "", "0", "1", -1, H::Text, &SettingsValues::SMTPServer, S::Warning},
    SettingSource{"SMTPPort", "SMTP", "25", "0", "1", -1, H::Text, &SettingsValues::SMTPPort, S::Warning},
    SettingSource{"SMTPEmail", "SMTP", "", "0", "1", -1, H::Text, &SettingsValues::SMTPEmail, S::Warning},

    // Read where they are used: the main window's load and layout, the disk window.
    SettingSource{"AlwaysOnTop", kRoot, "1", "0", "1", 0, H::Text, &SettingsValues::AlwaysOnTop, S::Elsewhere},
    SettingSource{"DUMeter", kRoot, "0", "0", "1", 0, H::Text, &SettingsValues::DUMeter, S::Elsewhere},
    SettingSource{"DiskMonitor", kRoot, "0", "0", "1", 0, H::Text, &SettingsValues::DiskMonitor, S::Elsewhere},
    SettingSource{"Statistics", kRoot, "1", "0", "1", 0, H::Text, &SettingsValues::Statistics, S::Elsewhere},
    SettingSource{"Details", kRoot, "1", "0", "1", 0, H::Text, &SettingsValues::Details, S::Elsewhere},
    SettingSource{"Network", kRoot, "1", "0", "1", 0, H::Text, &SettingsValues::Network, S::Elsewhere},
    SettingSource{"WebSpace", kRoot, "0", "0", "1", 0, H::Text, &SettingsValues::WebSpace, S::Elsewhere},
    SettingSource{"StatusBar", kRoot, "1", "0", "1", 0, H::Text, &SettingsValues::StatusBar, S::Elsewhere},
    SettingSource{"Buttons", kRoot, "1", "0", "1", 0, H::Text, &SettingsValues::Buttons, S::Elsewhere},
    SettingSource{"LogWindowSize", kRoot, "2", "0", "4", 0, H::Text, &SettingsValues::LogWindowSize, S::Elsewhere},
    SettingSource{"Transparent", "Disk", "0", "0", "10", 0, H::Text, &SettingsValues::DiskTransparent, S::Elsewhere},
};
// clang-format on

constexpr auto kConvert = [](const SettingSource &s, auto put) {
    // Each text goes through put, which the table builder supplies, while the number, the enums
    // and the field pointer are copied as they are. A null section has to stay recognisable after
    // this, because SettingSection tests for it to choose the account's own section.
    return SettingDef{put(s.name), put(s.section), put(s.defaultValue), put(s.min), put(s.max), s.kind, s.held,
                      s.field, s.step};
};
// The source and the converter are given twice: once to work out how many characters the block
// needs, which is a template argument, and once to build it. Both calls must get the same pair, or
// the size would not belong to the contents.
constexpr auto kBuilt = base::BuildTextTable<SettingTextTag, base::TextTableChars<SettingTextTag>(
                                                                 kCatalogueSource, kConvert)>(kCatalogueSource, kConvert);
// The rows live as long as the program, so the SettingDef pointers that FindSetting gives out can
// be kept.
constexpr const auto &kCatalogue = kBuilt.rows;

void Trace(const QString &text, bool separatorBefore = false) { WriteDebugLog(text, false, separatorBefore); }

// The passwords of the other accounts are kept out of the debug log as the
// account password is.
void RegisterSecrets(const SettingsValues &s) {
    // Has to follow the Account and Premium steps, which put the unscrambled passwords into these
    // two fields. Called earlier, it would register whatever the fields held before the load.
    for (const QString *secret : {&s.WebspacePassword, &s.PremiumPassword})
        if (!secret->isEmpty())
            RegisterDebugSecret(*secret);
}

// Reads the step's rows in table order. A row without a section needs StatsSection to be set by
// then, so such rows belong to a step that LoadSettings runs after choosing it, as the Warning
// rows do.
void ReadStep(SettingStep step) {
    for (const SettingDef &def : kCatalogue)
        if (def.step == step)
            ReadSetting(def);
}

// The account's statistics section: the login's own key, or the shared one
// for the local provider ("Other") and an empty login. The login is encoded so that it names one
// key below "Account" and nothing else.
QString StatsSectionFor(const SettingsValues &s) {
    // Depends on Provider and Login being final. LoadSettings clears a login that is too long
    // before it calls this, so such an account ends up in the shared section and not under a
    // cut-off name.
    if (!IsLocalProviderListName(s.Provider) && !s.Login.isEmpty())
        return QStringLiteral("Account\\") + EncodeName(s.Login);
    return QStringLiteral("Account\\DUMeter");
}

// The program path gets its quoting and escaping in DesktopExecArgument and must not be put into
// the Exec line raw. The single arg call replaces %1 in the template only, so percent signs within
// the path are left as they were prepared.
QString DesktopEntryText(const QString &program) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Vondrel\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(DesktopExecArgument(program));
}

QString ProgramPath() {
    // The file path is only known once an application object exists. Without one the result is
    // empty, and LoadSettings then leaves the autostart entry alone instead of writing one that
    // starts nothing.
    if (!QCoreApplication::instance())
        return QString();
    return QCoreApplication::applicationFilePath();
}

} // namespace

// Resolves an offset from a row to its text in the built block. The offsets mean something only
// together with this block.
const char *SettingTextTag::At(std::uint32_t offset) { return kBuilt.block.chars + offset; }

std::span<const SettingDef> SettingsCatalogue() { return kCatalogue; }

// With an empty section the first row of that name wins, so the order of the table decides:
// "AlwaysOnTop" then gives the Disk row, which stands before the root one. Pass a section, "-1"
// for the root, where a name occurs twice.
const SettingDef *FindSetting(const QString &name, const QString &section) {
    for (const SettingDef &def : kCatalogue) {
        if (name.compare(QLatin1String(def.name), Qt::CaseInsensitive) != 0)
            continue;
        // A row of the statistics section compares as an empty text, so a section that is given
        // never matches it. WarningTotalDate is therefore found by its name with an empty section.
        if (section.isEmpty() || section.compare(def.section ? QString::fromLatin1(def.section.c_str()) : QString(),
                                                 Qt::CaseInsensitive) == 0)
            return &def;
    }
    return nullptr;
}

// The field pointer also tells apart rows that share a name, as AlwaysOnTop and DiskAlwaysOnTop
// do. The result is null for a field that is computed and not stored, such as ProviderKey, so
// callers have to test it.
const SettingDef *FindSetting(QString SettingsValues::*field) {
    for (const SettingDef &def : kCatalogue)
        if (def.field == field)
            return &def;
    return nullptr;
}

std::span<const TypedSettingEntry> TypedSettings() {
// The list macro calls this one for each typed setting with its type and its name, so the table
// follows the list without being written out again. It is undefined right afterwards to keep the
// name out of the rest of the code.
#define VONDREL_TYPED_SETTING_ENTRY(type, name) TypedSettingEntry{SettingType::type, &SettingsValues::name},
    // Static, because the returned span only points at the array and would dangle if the array
    // ended with the call.
    static constexpr TypedSettingEntry kTyped[] = {VONDREL_TYPED_SETTINGS(VONDREL_TYPED_SETTING_ENTRY)};
#undef VONDREL_TYPED_SETTING_ENTRY
    return kTyped;
}

namespace {

// What a typed read makes of a field's text: the text when it passes its
// row's check, else the row's default, and that text's leading number.
struct TypedReading {
    QString text;              // the field's text it was made from
    // The text to go by: the field's own text if it passed, otherwise the row's default. The field
    // itself is not corrected.
    QString checked;
    int number = 0;
    bool exactNumber = false;  // text is exactly the decimal of number
};

// For UpdateTimeMins, with bounds 30 to 1440 and default 60, the text "5" fails, so checked is
// "60" and number is 60. The text "90x" passes with number 90. In both cases exactNumber is false,
// because it compares the number with the text as given and not with the checked one. A field
// without a row is taken as it stands.
TypedReading MakeTypedReading(const SettingDef *def, const QString &text) {
    TypedReading r;
    r.text = text;
    r.checked = !def || SettingPassesCheck(text, QString::fromLatin1(def->min.c_str()), QString::fromLatin1(def->max.c_str()), def->kind)
                    ? text
                    : QString::fromLatin1(def->defaultValue.c_str());
    r.number = static_cast<int>(vb::Val(r.checked));
    r.exactNumber = QString::number(r.number) == text;
    return r;
}

// The reading of a field's text. It depends on the row and the text alone, so
// the last one of each field is kept (per thread) and made again only when
// the text changed: the one-second tick reads the same few settings every
// time, and each read would otherwise look its row up in the catalogue and
// parse the row's bounds anew.
const TypedReading &TypedReadingOf(const SettingsValues &s, QString SettingsValues::*field) {
    // The row is kept beside the reading, null included, so the catalogue is searched once per
    // field and thread even if the text changes often.
    struct Kept {
        const SettingDef *def = nullptr;
        TypedReading reading;
    };
    // Being per thread, the cache needs no lock of its own; it does nothing to guard the settings
    // it reads. The function returns a reference into this hash, and a later insertion can move
    // its entries, so use the result up before asking for another field.
    thread_local QHash<qptrdiff, Kept> kept;
    const QString &text = s.*field;
    // The field's place in the values names its row in any copy of them.
    const qptrdiff place = reinterpret_cast<const char *>(&text) - reinterpret_cast<const char *>(&s);
    const auto found = kept.constFind(place);
    if (found == kept.constEnd()) {
        const SettingDef *def = FindSetting(field);
        return kept.insert(place, Kept{def, MakeTypedReading(def, text)})->reading;
    }
    // Comparing the text is what notices a change. Code may assign to a field directly without
    // telling the cache, and copies of the settings with different texts can share one entry,
    // which is then made anew whenever they alternate.
    if (found->reading.text == text)
        return found->reading;
    Kept &changed = kept[place];
    changed.reading = MakeTypedReading(changed.def, text);
    return changed.reading;
}

QString StoredFlagText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// Accepts exactly "1" and "0". An empty text, "2" or "1 " gives no value, so a caller can tell a
// clear answer from an unclear one instead of getting a default.
std::optional<bool> ExactFlagOf(const QString &text) {
    if (text == StoredFlagText(true))
        return true;
    if (text == StoredFlagText(false))
        return false;
    return std::nullopt;
}

// Writes the store first and then the field in memory, so both agree for the next typed read. The
// hive passed here applies to ordinary sections; SaveSetting sends the "Service" section to the
// machine hive whatever it is given. A field without a row is changed in memory only.
void SaveTypedText(QString SettingsValues::*field, const QString &text) {
    if (const SettingDef *def = FindSetting(field))
        SaveSetting(QString::fromLatin1(def->name.c_str()), text, QString(), SettingSection(*def), platform::HKEY_CURRENT_USER);
    ctx().settings.*field = text;
}

} // namespace

// Goes by the checked text, so an unusable one falls back to its row's default: an empty Dock
// reads as on because its default is 1, and an empty ReverseLog reads as off.
bool SettingsValues::flag(FlagSetting setting) const {
    return TypedReadingOf(*this, setting.field).checked == QLatin1String("1");
}

int SettingsValues::number(NumberSetting setting) const {
    // The check keeps the leading number within its row's range, so it fits.
    return TypedReadingOf(*this, setting.field).number;
}

// Gives a number only if the text is its plain decimal form. For TrayAction, with bounds 0 to 3
// and default 0, "2" gives 2, while "7" and "02" give no value; number() would answer 0 and 2 for
// these. Use it where an odd text must not be taken for one of the choices.
std::optional<int> SettingsValues::choice(NumberSetting setting) const {
    const TypedReading &r = TypedReadingOf(*this, setting.field);
    if (r.exactNumber)
        return r.number;
    return std::nullopt;
}

// Differs from flag() for settings with more than two values: a DUTrayIcon of "2" is not "1", yet
// counts as set here. The test is on text, so only a checked text of exactly "0" gives false.
bool SettingsValues::notZero(FlagSetting setting) const {
    return TypedReadingOf(*this, setting.field).checked != StoredFlagText(false);
}

bool SettingsValues::notZero(NumberSetting setting) const {
    return TypedReadingOf(*this, setting.field).checked != StoredFlagText(false);
}

// Looks at the field's raw text with no row check and no default, unlike flag().
std::optional<bool> SettingsValues::exactFlag(FlagSetting setting) const { return ExactFlagOf(this->*setting.field); }

// Changes the field in these values only. SaveFlag is the one that also writes the store.
void SettingsValues::setFlag(FlagSetting setting, bool on) { this->*setting.field = StoredFlagText(on); }

void SettingsValues::setNumber(NumberSetting setting, int value) { this->*setting.field = QString::number(value); }

// Fetches the setting from the store before answering, so a change made there since the last load
// counts. Through ReadSetting it also updates the field and writes the default back if the stored
// text fails its check.
bool ReadFlag(FlagSetting setting) {
    if (const SettingDef *def = FindSetting(setting.field))
        ReadSetting(*def);
    return ctx().settings.flag(setting);
}

// Looks at the store without side effects: no default is written back and the field in memory
// stays as it is. A value that was never stored gives no answer here, whereas ReadFlag would
// create it.
std::optional<bool> StoredExactFlag(FlagSetting setting) {
    const SettingDef *def = FindSetting(setting.field);
    if (!def)
        return std::nullopt;
    return ExactFlagOf(GetRegSetting(QString::fromLatin1(def->name.c_str()), SettingSection(*def)));
}

// A held text that is neither "0" nor "1" counts as off, so the first toggle stores "1". The state
// comes from memory and not from a fresh read of the store.
void ToggleFlag(FlagSetting setting) { SaveFlag(setting, !ctx().settings.exactFlag(setting).value_or(false)); }

void SaveFlag(FlagSetting setting, bool on) { SaveTypedText(setting.field, StoredFlagText(on)); }

void SaveNumber(NumberSetting setting, int value) { SaveTypedText(setting.field, QString::number(value)); }

// A null section means the account's statistics section, which LoadSettings chooses from the
// provider and login. Before that has happened, such a row would be read or saved under whatever
// StatsSection holds at the time.
QString SettingSection(const SettingDef &def) {
    return def.section ? QString::fromLatin1(def.section.c_str()) : ctx().app.StatsSection;
}

QString ReadSetting(const SettingDef &def) {
    // A missing or failing text comes back as the row's default, which GetSetting has then also
    // stored. The empty fallback is for a read that yields no value at all.
    const QString text = GetSetting(QString::fromLatin1(def.name.c_str()), QString::fromLatin1(def.defaultValue.c_str()),
                                    QString::fromLatin1(def.min.c_str()), QString::fromLatin1(def.max.c_str()), def.kind,
                                    SettingSection(def))
                             .value_or(QString());
    QString held;
    // A Flag keeps its first character only, which suits rows whose values are single digits. Rows
    // that reach two digits, such as Transparent with its maximum of 10, are held as Text, because
    // 10 would otherwise be cut to 1. Scrambled texts are turned back here, so the field holds
    // them readable while the store keeps the scrambled form.
    switch (def.held) {
    case SettingHeld::Flag: held = text.left(1); break;
    case SettingHeld::Text: held = text; break;
    case SettingHeld::Scrambled: held = ScrambleString(text); break;
    }
    ctx().settings.*(def.field) = held;
    return held;
}

// An unknown name gives an empty text, and so does a known setting whose value is empty; use
// FindSetting to tell the two apart.
QString LoadSetting(const QString &name, const QString &section) {
    const SettingDef *def = FindSetting(name, section);
    return def ? ReadSetting(*def) : QString();
}

QString AutostartFilePath() {
    // A relative XDG_CONFIG_HOME is ignored as if it were unset, since it would make the entry's
    // place depend on the current directory.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    // Writing and removing both go by this one name. If it changed, an entry written under the old
    // name would stay behind, and switching autostart off would no longer find it.
    return config + QStringLiteral("/autostart/pellor.desktop");
}

// Two escapings are applied, and their order matters. The path /opt/a$b first becomes "/opt/a\$b"
// in quotes, and the second pass then doubles the backslash, giving "/opt/a\\$b". A desktop
// reading the entry undoes them the other way round: the file's string escapes first, the Exec
// quoting after that.
QString DesktopExecArgument(const QString &program) {
    // Quoting of the Exec line: inside double quotes, '"', '`', '$' and '\'
    // are escaped with a backslash; a field code character '%' is doubled.
    QString quoted;
    quoted.reserve(program.size() + 8);
    quoted += QLatin1Char('"');
    for (QChar c : program) {
        // Either case adds one character before the original, which is appended below. So 100%
        // becomes 100%% and is not read as a field code, and one backslash becomes two here and
        // four after the second pass.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // The entry file's own string escapes apply on top.
    QString escaped;
    escaped.reserve(quoted.size() + 8);
    // Runs over the quoted text, so the backslashes added above are doubled as well. Line breaks
    // and tabs become visible escapes; a raw line break in a path would end the Exec line and
    // start another entry line.
    for (QChar c : quoted) {
        switch (c.unicode()) {
        case '\\': escaped += QStringLiteral("\\\\"); break;
        case '\n': escaped += QStringLiteral("\\n"); break;
        case '\t': escaped += QStringLiteral("\\t"); break;
        case '\r': escaped += QStringLiteral("\\r"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

// Returns whether the entry is now in the wanted state, which includes finding nothing to do. The
// program path matters only when enabling; LoadSettings passes an empty one to disable.
bool ApplyAutostart(bool enabled, const QString &program) {
    const QFileInfo entry(AutostartFilePath());
    const QString name = entry.fileName();
    // The autostart folder is reached without following a link, and the
    // entry is written or removed in it by name, a link there replaced or
    // removed itself.
    struct stat st {};
    if (!enabled) {
        platform::OwnFolder folder = platform::OwnFolder::openPath(entry.absolutePath(), nullptr, false);
        // A folder that cannot be opened counts as success only if nothing is there, because then
        // there can be no entry either. The exists test follows links and says no for a dangling
        // one, so the link itself is asked about separately.
        if (!folder.isOpen())
            return !QFileInfo::exists(entry.absolutePath()) && !QFileInfo(entry.absolutePath()).isSymLink();
        // An entry that is already absent is success; otherwise the outcome is that of the
        // removal.
        return !folder.statAt(name, &st) || folder.remove(name);
    }
    const platform::OwnFolder folder = platform::OwnFolder::openPath(entry.absolutePath(), nullptr);
    if (!folder.isOpen())
        return false;
    const QByteArray text = DesktopEntryText(program).toUtf8();
    // Compares before writing, so that a load with an unchanged entry leaves the file untouched.
    // Only a regular file is opened for this; anything else under that name goes straight on to
    // the replacement below.
    if (folder.statAt(name, &st) && S_ISREG(st.st_mode)) {
        const int fd = folder.openFile(name, O_RDONLY, 0600);
        if (fd >= 0) {
            QFile current;
            const bool same = current.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) &&
                              current.readAll() == text;
            // With AutoCloseHandle the QFile closes the descriptor itself, but only after a
            // successful open. If open failed, the descriptor still belongs to this code and would
            // leak without this close.
            if (!current.isOpen())
                ::close(fd);
            if (same)
                return true;
        }
    }
    // Reached when the entry is missing, differs, is not a regular file or could not be read. The
    // result tells whether the replacement worked.
    return folder.replaceFile(name, text, 0644);
}

// Runs in three stages: the store is read into the settings, the autostart entry is brought into
// line, and the windows, timers and menus are told through SettingsEffects. Later steps use fields
// set by earlier ones, so the order is part of the logic. It can run again while the program is
// up, which is why docking is compared with its present state first.
void LoadSettings() {
    Context &c = ctx();
    SettingsValues &s = c.settings;
    const bool commandLine = c.app.CommandLineMode;

    // Steps 1 to 4 only read the store and write back what is missing: one
    // transaction instead of one per value.
    c.registry().inOneWrite([&] {
        // 1. The account.
        Trace(QStringLiteral("START Load Settings"), true);
        Trace(QStringLiteral("--- Account Info..."));
        // In command-line mode the login, password, provider and secure user name have already
        // been given. Reading their rows would overwrite them with the stored account.
        if (!commandLine)
            ReadStep(SettingStep::StoredAccount);
        ReadStep(SettingStep::Account);
        for (QString *text : {&s.Login, &s.Password}) {
            // The text is cleared in memory only; the stored value stays as it is. This must come
            // before the statistics section is chosen, because the login becomes part of that
            // section's name.
            if (AccountTextTooLong(*text)) {
                Trace(QStringLiteral("--- A login or password longer than %1 characters is not used")
                          .arg(kMaxAccountTextLength));
                text->clear();
            }
        }

        // 2. The account on the program's own server.
        Trace(QStringLiteral("--- Premium Info..."));
        ReadStep(SettingStep::Premium);
        // Placed right after the step that reads the second of the two passwords, so both are
        // registered before the remaining steps write to the log.
        RegisterSecrets(s);

        // 3. The statistics section, used by the warning dates below.
        Trace(QStringLiteral("--- Account Path..."));
        // The three warning dates have no section of their own and are read from this one in the
        // Warning step. Moved below that step, this line would leave them with the previous
        // account's dates.
        c.app.StatsSection = StatsSectionFor(s);

        // 4. Everything else.
        Trace(QStringLiteral("--- General Settings..."));
        ReadStep(SettingStep::General);
        Trace(QStringLiteral("--- Mail Settings..."));
        ReadStep(SettingStep::Mail);
        Trace(QStringLiteral("--- News Settings..."));
        ReadStep(SettingStep::News);
        Trace(QStringLiteral("--- Graph Settings..."));
        ReadStep(SettingStep::Graph);
        Trace(QStringLiteral("--- Network Settings..."));
        ReadStep(SettingStep::Network);
        Trace(QStringLiteral("--- Warning Settings..."));
        ReadStep(SettingStep::Warning);
        Trace(QStringLiteral("--- News Settings..."));
        LoadSetting(QStringLiteral("News"), QStringLiteral("News"));
        LoadSetting(QStringLiteral("NewsIdle"), QStringLiteral("News"));
    });

    // 5. Start with the desktop session.
    Trace(QStringLiteral("--- Autostart Settings..."));
    // "1" writes the entry and "0" removes it; any other text leaves the
    // user's entry as it is.
    if (const std::optional<bool> autostart = s.exactFlag(setting::StartWithWindows)) {
        // Disabling needs no program path. Enabling is skipped if the path is unknown, which
        // leaves an existing entry as it was.
        if (!*autostart)
            ApplyAutostart(false, QString());
        else if (const QString program = ProgramPath(); !program.isEmpty())
            ApplyAutostart(true, program);
    }

    // Can be null, and then the settings are still loaded in full but nothing is applied to
    // windows, timers or menus. Each later use therefore tests it, and a new one has to do the
    // same.
    SettingsEffects *fx = c.settingsEffects;
    static const char *const kDockedForms[] = {"frmMain", "frmDiskInfo", "frmGraph"};

    // 6. Edge docking.
    Trace(QStringLiteral("--- Docking Settings..."));
    if (fx) {
        // Hooks or unhooks only when the wanted state differs from the present one. Loading the
        // settings twice with Dock on would otherwise hook the three forms a second time.
        const bool dock = s.flag(setting::Dock);
        if (dock && !fx->Docked()) {
            for (const char *form : kDockedForms)
                fx->DockingHook(QString::fromLatin1(form));
        } else if (!dock && fx->Docked()) {
            for (const char *form : kDockedForms)
                fx->DockingUnhook(QString::fromLatin1(form));
        }
    }

    // 7. The taskbar button.
    Trace(QStringLiteral("--- Taskbar Settings..."));
    if (fx)
        fx->SetProgramTaskbar(s.flag(setting::ProgramTaskbar));

    // 8. Speed tray icon, provider key, player and download-tool timers.
    if (!commandLine) {
        if (fx)
            fx->UpdateSpeedTrayIcon(s.notZero(setting::DUTrayIcon) ? 0 : 2);
        // Turns the provider's list name into its key, on which the steps below rely. A name that
        // is not in the list leaves the previous key in place, and in command-line mode the key is
        // not touched here at all.
        if (const ProviderEntry *p = ProviderByListName(s.Provider))
            s.ProviderKey = QString::fromLatin1(p->key);
        if (fx) {
            fx->SetTimerEnabled(QStringLiteral("tmrWinAmp"), s.notZero(setting::PremiumWinAmpSignature) ||
                                                                 s.notZero(setting::PremiumITunesSignature));
            fx->SetTimerEnabled(QStringLiteral("tmrFlashFxP"), s.notZero(setting::PremiumFlashFxpSignature));
        }
    }

    // 9. Short name and the usage log.
    if (const ProviderEntry *p = ProviderByKey(s.ProviderKey)) {
        s.ProviderShortName = QString::fromLatin1(p->shortName);
        // Overrides the tray icon setting for providers such as Speedlinq and XS4All, whose
        // descriptors set programTrayIcon. Only the field changes, so the user's stored choice
        // returns with another provider. It has to come after the Graph step, which would
        // otherwise read the stored value over it.
        if (p->programTrayIcon)
            s.TrayIcon = QStringLiteral("0");
        if (p->local && fx)
            fx->LoadTrafficMonitorLog();
    }
    // A local provider's log comes from the traffic monitor, loaded just above; any other key has
    // its own log loaded by name.
    if (!IsLocalProviderKey(s.ProviderKey) && fx)
        fx->LoadProviderLog(s.ProviderKey);

    // 10. Provider menus.
    Trace(QStringLiteral("--- Provider Menu Settings..."));
    if (fx) {
        // Waits until the provider key and short name have been settled above.
        fx->SetProviderMenu(QStringLiteral("frmMain"));
        fx->SetProviderMenu(QStringLiteral("FrmSysTray"));
    }

    // 11. Disk monitor.
    Trace(QStringLiteral("--- Disk Monitor Settings..."));
    Trace(QStringLiteral("------ SetDriveShowProperties..."));
    if (fx)
        fx->SetDriveShowProperties();
    Trace(QStringLiteral("------ FillHardDiskActivityInfo..."));
    if (fx)
        fx->FillHardDiskActivityInfo();
    Trace(QStringLiteral("------ FillHardDiskVolumeInfo..."));
    if (fx)
        fx->FillHardDiskVolumeInfo();
    Trace(QStringLiteral("------ UpdateHardDiskTrayList..."));
    if (fx) {
        // Has to come before the count, which decides about the timers. With no disk icon both
        // disk timers are switched off, and from one icon on they run.
        fx->UpdateHardDiskTrayList();
        const bool anyDiskIcon = fx->DiskTrayFormCount() >= 1;
        fx->SetTimerEnabled(QStringLiteral("tmrDiskActivity"), anyDiskIcon);
        fx->SetTimerEnabled(QStringLiteral("tmrDiskVolume"), anyDiskIcon);
    }

    Trace(QStringLiteral("END Load Settings"));
}

} // namespace core
