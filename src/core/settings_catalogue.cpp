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

constexpr const char *kRoot = "-1";
constexpr const char *kStats = nullptr;   // the account's statistics section

// clang-format off
const std::array kCatalogue{
    // Account (the first four come from the command line in command-line mode).
    SettingDef{"Login", "Account", "", "0", "1", -1, H::Scrambled, &SettingsValues::Login, S::StoredAccount},
    SettingDef{"Password", "Account", "", "0", "1", -1, H::Scrambled, &SettingsValues::Password, S::StoredAccount},
    SettingDef{"Provider", "Account", "Telenet Belgium", "0", "1", -1, H::Text, &SettingsValues::Provider, S::StoredAccount},
    SettingDef{"SecureUsername", "Account", "", "0", "1", -1, H::Scrambled, &SettingsValues::SecureUsername, S::StoredAccount},
    SettingDef{"WebspaceLogin", "Account", "", "0", "1", -1, H::Scrambled, &SettingsValues::WebspaceLogin, S::Account},
    SettingDef{"WebspacePassword", "Account", "", "0", "1", -1, H::Scrambled, &SettingsValues::WebspacePassword, S::Account},
    SettingDef{"WebspaceDomain", "Account", kSkynetWebspaceDomains[0], "0", "1", -1, H::Text, &SettingsValues::WebspaceDomain, S::Account},

    // Premium.
    SettingDef{"PremiumLogin", "Premium", "", "0", "1", -1, H::Scrambled, &SettingsValues::PremiumLogin, S::Premium},
    SettingDef{"PremiumPassword", "Premium", "", "0", "1", -1, H::Scrambled, &SettingsValues::PremiumPassword, S::Premium},
    SettingDef{"PremiumSignature", "Premium", "0", "0", "1", 0, H::Flag, &SettingsValues::PremiumSignature, S::Premium},
    SettingDef{"PremiumSignatureTime", "Premium", "0", "0", "1", 0, H::Flag, &SettingsValues::PremiumSignatureTime, S::Premium},
    SettingDef{"PremiumHardDiskSignature", "Premium", "0", "0", "1", 0, H::Flag, &SettingsValues::PremiumHardDiskSignature, S::Premium},
    SettingDef{"PremiumWinAmpSignature", "Premium", "0", "0", "1", 0, H::Flag, &SettingsValues::PremiumWinAmpSignature, S::Premium},
    SettingDef{"PremiumITunesSignature", "Premium", "0", "0", "1", 0, H::Flag, &SettingsValues::PremiumITunesSignature, S::Premium},
    SettingDef{"PremiumFlashFxpSignature", "Premium", "0", "0", "1", 0, H::Flag, &SettingsValues::PremiumFlashFxpSignature, S::Premium},
    SettingDef{"PremiumNewsLeecherSignature", "Premium", "0", "0", "1", 0, H::Flag, &SettingsValues::PremiumNewsLeecherSignature, S::Premium},
    SettingDef{"PremiumNewsBinSignature", "Premium", "0", "0", "1", 0, H::Flag, &SettingsValues::PremiumNewsBinSignature, S::Premium},
    SettingDef{"PremiumUptimeSignature", "Premium", "0", "0", "1", 0, H::Flag, &SettingsValues::PremiumUptimeSignature, S::Premium},
    SettingDef{"PremiumSyncLog", "Premium", "0", "0", "1", 0, H::Text, &SettingsValues::PremiumSyncLog, S::Premium},
    SettingDef{"FlashFxpPath", "Premium", "C:\\Program Files\\FlashFXP\\Stats.dat", "0", "1", -1, H::Text, &SettingsValues::FlashFxpPath, S::Premium},
    SettingDef{"NewsLeecherPath", "Premium", "C:\\Program Files\\NewsLeecher\\data\\servers\\000000.dat", "0", "1", -1, H::Text, &SettingsValues::NewsLeecherPath, S::Premium},
    SettingDef{"UptimeRecord", "Premium", "0", "0", "1", -1, H::Text, &SettingsValues::UptimeRecord, S::Premium},

    // General: the subscription, the root values from TimeMin to G15, the speed test.
    SettingDef{"Type", "Account", "", "0", "1", -1, H::Text, &SettingsValues::Type, S::General},
    SettingDef{"TimeMin", kRoot, "0", "0", "23", 0, H::Text, &SettingsValues::TimeMin, S::General},
    SettingDef{"TimeMax", kRoot, "23", "0", "23", 0, H::Text, &SettingsValues::TimeMax, S::General},
    SettingDef{"TimeLimit", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::TimeLimit, S::General},
    SettingDef{"Retry", kRoot, "1", "1", "3", 0, H::Text, &SettingsValues::Retry, S::General},
    SettingDef{"MailStartup", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::MailStartup, S::General},
    SettingDef{"NewsStartup", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::NewsStartup, S::General},
    SettingDef{"UpdateTimeMins", kRoot, "60", "30", "1440", 0, H::Text, &SettingsValues::UpdateTimeMins, S::General},
    SettingDef{"ReverseLog", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::ReverseLog, S::General},
    SettingDef{"StartWithWindows", kRoot, "1", "0", "1", 0, H::Flag, &SettingsValues::StartWithWindows, S::General},
    SettingDef{"NetworkSpeed", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::NetworkSpeed, S::General},
    SettingDef{"NetworkTotals", kRoot, "1", "0", "2", 0, H::Flag, &SettingsValues::NetworkTotals, S::General},
    SettingDef{"DetailsSize", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::DetailsSize, S::General},
    SettingDef{"LogSize", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::LogSize, S::General},
    SettingDef{"LogSort", kRoot, "0", "0", "2", 0, H::Flag, &SettingsValues::LogSort, S::General},
    SettingDef{"AutoUpdate", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::AutoUpdate, S::General},
    SettingDef{"MinToTray", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::MinToTray, S::General},
    SettingDef{"Update", kRoot, "1", "0", "1", 0, H::Flag, &SettingsValues::Update, S::General},
    SettingDef{"UpdateRetry", kRoot, "1", "0", "1", 0, H::Flag, &SettingsValues::UpdateRetry, S::General},
    SettingDef{"AutoInstall", kRoot, "1", "0", "1", 0, H::Flag, &SettingsValues::AutoInstall, S::General},
    SettingDef{"Dock", kRoot, "1", "0", "1", 0, H::Flag, &SettingsValues::Dock, S::General},
    SettingDef{"ShowLogTotal", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::ShowLogTotal, S::General},
    SettingDef{"UpdateWebSpace", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::UpdateWebSpace, S::General},
    SettingDef{"ProgramTaskbar", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::ProgramTaskbar, S::General},
    SettingDef{"DoubleLimit", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::DoubleLimit, S::General},
    SettingDef{"SkynetCompensate", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::SkynetCompensate, S::General},
    SettingDef{"TrayBalloon", kRoot, "1", "0", "1", 0, H::Flag, &SettingsValues::TrayBalloon, S::General},
    SettingDef{"CloseButtonMinimize", kRoot, "1", "0", "1", 0, H::Flag, &SettingsValues::CloseButtonMinimize, S::General},
    SettingDef{"G15", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::G15, S::General},
    SettingDef{"SpeedTestSize", "SpeedTest", "2", "0", "3", 0, H::Flag, &SettingsValues::SpeedTestSize, S::General},
    SettingDef{"SpeedTestLastRun", "SpeedTest", "", "0", "1", -1, H::Text, &SettingsValues::SpeedTestLastRun, S::General},
    SettingDef{"SpeedTestAuto", "SpeedTest", "1", "0", "1", 0, H::Text, &SettingsValues::SpeedTestAuto, S::General},
    SettingDef{"SpeedTestSubscriptionID", "SpeedTest", "999", "0", "999", 0, H::Text, &SettingsValues::SpeedTestSubscriptionID, S::General},
    SettingDef{"SpeedTestSubscriptionName", "SpeedTest", "Unknown", "0", "1", -1, H::Text, &SettingsValues::SpeedTestSubscriptionName, S::General},

    // Mail, and the remote traffic-monitor values (kept; nothing listens because of them).
    SettingDef{"MailShowPopup", "Mail", "1", "0", "1", 0, H::Flag, &SettingsValues::MailShowPopup, S::Mail},
    SettingDef{"MailCheck", "Mail", "1", "0", "1", 0, H::Flag, &SettingsValues::MailCheck, S::Mail},
    SettingDef{"MailIcon", "Mail", "1", "0", "1", 0, H::Flag, &SettingsValues::MailIcon, S::Mail},
    SettingDef{"MailSound", "Mail", "1", "0", "1", 0, H::Flag, &SettingsValues::MailSound, S::Mail},
    SettingDef{"MailIdle", "Mail", "1", "0", "1", 0, H::Flag, &SettingsValues::MailIdle, S::Mail},
    SettingDef{"MailFullScreen", "Mail", "1", "0", "1", 0, H::Flag, &SettingsValues::MailFullScreen, S::Mail},
    SettingDef{"MailIconAction", "Mail", "0", "0", "3", 0, H::Flag, &SettingsValues::MailIconAction, S::Mail},
    SettingDef{"MailPopupAction", "Mail", "0", "0", "3", 0, H::Flag, &SettingsValues::MailPopupAction, S::Mail},
    SettingDef{"MailSite", "Mail", "", "0", "1", -1, H::Text, &SettingsValues::MailSite, S::Mail},
    SettingDef{"MailProgram", "Mail", "", "0", "1", -1, H::Text, &SettingsValues::MailProgram, S::Mail},
    SettingDef{"MailPopupTime", "Mail", "15", "1", "60", 0, H::Text, &SettingsValues::MailPopupTime, S::Mail},
    SettingDef{"MailTime", "Mail", "10", "1", "60", 0, H::Text, &SettingsValues::MailTime, S::Mail},
    SettingDef{"MailIdleTime", "Mail", "5", "1", "60", 0, H::Text, &SettingsValues::MailIdleTime, S::Mail},
    SettingDef{"AllowRemote", "TrafficMonitor", "1", "0", "1", 0, H::Text, &SettingsValues::AllowRemote, S::Mail},
    SettingDef{"ServerName", "TrafficMonitor", "", "0", "1", -1, H::Text, &SettingsValues::ServerName, S::Mail},
    SettingDef{"ServerPort", "TrafficMonitor", "", "0", "1", -1, H::Text, &SettingsValues::ServerPort, S::Mail},

    // News, then the disk monitor.
    SettingDef{"NewsPopupTime", "News", "15", "1", "60", 0, H::Text, &SettingsValues::NewsPopupTime, S::News},
    SettingDef{"NewsTime", "News", "10", "1", "60", 0, H::Text, &SettingsValues::NewsTime, S::News},
    SettingDef{"NewsIdleTime", "News", "5", "1", "60", 0, H::Text, &SettingsValues::NewsIdleTime, S::News},
    SettingDef{"NewsFullScreen", "News", "1", "0", "1", 0, H::Flag, &SettingsValues::NewsFullScreen, S::News},
    SettingDef{"News", "News", "1", "0", "1", 0, H::Flag, &SettingsValues::News, S::News},
    SettingDef{"NewsIdle", "News", "1", "0", "1", 0, H::Flag, &SettingsValues::NewsIdle, S::News},
    SettingDef{"NewsHeadlines", "News", "5", "1", "10", 0, H::Text, &SettingsValues::NewsHeadlines, S::News},
    SettingDef{"DriveList", "Disk", "", "0", "1", -1, H::Text, &SettingsValues::DriveList, S::News},
    SettingDef{"DrivePanelShowAll", "Disk", "1", "0", "1", 0, H::Flag, &SettingsValues::DrivePanelShowAll, S::News},
    SettingDef{"DriveTrayIconType", "Disk", "0", "0", "3", 0, H::Flag, &SettingsValues::DriveTrayIconType, S::News},
    SettingDef{"AlwaysOnTop", "Disk", "1", "0", "1", 0, H::Flag, &SettingsValues::DiskAlwaysOnTop, S::News},
    SettingDef{"ShowFree", "Disk", "1", "0", "1", 0, H::Flag, &SettingsValues::ShowFree, S::News},
    SettingDef{"ShowRW", "Disk", "1", "0", "1", 0, H::Flag, &SettingsValues::ShowRW, S::News},
    SettingDef{"ShowSpeed", "Disk", "1", "0", "1", 0, H::Flag, &SettingsValues::ShowSpeed, S::News},
    SettingDef{"ShowTotal", "Disk", "1", "0", "1", 0, H::Flag, &SettingsValues::ShowTotal, S::News},
    SettingDef{"ShowUsed", "Disk", "1", "0", "1", 0, H::Flag, &SettingsValues::ShowUsed, S::News},
    SettingDef{"ShowVolumeName", "Disk", "1", "0", "1", 0, H::Flag, &SettingsValues::ShowVolumeName, S::News},

    // Graph and tray icons.
    SettingDef{"TrayIcon", kRoot, "1", "0", "3", 0, H::Flag, &SettingsValues::TrayIcon, S::Graph},
    SettingDef{"DUTrayIcon", "Graph", "0", "0", "3", 0, H::Flag, &SettingsValues::DUTrayIcon, S::Graph},
    SettingDef{"TrayHist", "Graph", "2", "0", "2", 0, H::Flag, &SettingsValues::TrayHist, S::Graph},
    SettingDef{"TrayDownstreamColor", "Graph", "16711680", "0", "1", -1, H::Text, &SettingsValues::TrayDownstreamColor, S::Graph},
    SettingDef{"TrayUpstreamColor", "Graph", "255", "0", "1", -1, H::Text, &SettingsValues::TrayUpstreamColor, S::Graph},
    SettingDef{"TrayFrameColor", "Graph", "0", "0", "1", -1, H::Text, &SettingsValues::TrayFrameColor, S::Graph},
    SettingDef{"TrayBackColor", "Graph", "16777215", "0", "1", -1, H::Text, &SettingsValues::TrayBackColor, S::Graph},
    SettingDef{"BackgroundColor", "Graph", "15918041", "0", "1", -1, H::Text, &SettingsValues::BackgroundColor, S::Graph},
    SettingDef{"ScaleColor", "Graph", "16748945", "0", "1", -1, H::Text, &SettingsValues::ScaleColor, S::Graph},
    SettingDef{"UploadColor", "Graph", "1", "0", "3", 0, H::Flag, &SettingsValues::UploadColor, S::Graph},
    SettingDef{"DownloadColor", "Graph", "2", "0", "3", 0, H::Flag, &SettingsValues::DownloadColor, S::Graph},
    SettingDef{"MixedColor", "Graph", "3", "0", "3", 0, H::Flag, &SettingsValues::MixedColor, S::Graph},
    SettingDef{"GraphStyle", "Graph", "2", "0", "2", 0, H::Flag, &SettingsValues::GraphStyle, S::Graph},
    SettingDef{"GraphShow", "Graph", "3", "0", "3", 0, H::Flag, &SettingsValues::GraphShow, S::Graph},
    SettingDef{"GraphStats", "Graph", "0", "0", "1", 0, H::Flag, &SettingsValues::GraphStats, S::Graph},
    SettingDef{"GraphScale", "Graph", "0", "0", "1", 0, H::Flag, &SettingsValues::GraphScale, S::Graph},
    SettingDef{"OverHead", "Graph", "1", "0", "3", 0, H::Text, &SettingsValues::OverHead, S::Graph},
    SettingDef{"ShowLast", "Graph", "2", "0", "9", 0, H::Text, &SettingsValues::ShowLast, S::Graph},
    SettingDef{"ShowGridEvery", "Graph", "3", "0", "4", 0, H::Text, &SettingsValues::ShowGridEvery, S::Graph},
    SettingDef{"GraphBorderStyle", "Graph", "1", "0", "1", 0, H::Flag, &SettingsValues::GraphBorderStyle, S::Graph},
    SettingDef{"GraphLockWindow", "Graph", "0", "0", "1", 0, H::Flag, &SettingsValues::GraphLockWindow, S::Graph},
    SettingDef{"GraphWindowStyle", "Graph", "1", "0", "1", 0, H::Text, &SettingsValues::GraphWindowStyle, S::Graph},
    SettingDef{"Transparent", "Graph", "0", "0", "10", 0, H::Text, &SettingsValues::GraphTransparent, S::Graph},
    SettingDef{"GraphScaleUpload", "Graph", "0", "0", "1", -1, H::Text, &SettingsValues::GraphScaleUpload, S::Graph},
    SettingDef{"GraphScaleDownload", "Graph", "0", "0", "1", -1, H::Text, &SettingsValues::GraphScaleDownload, S::Graph},
    SettingDef{"ActivateMouseOver", "Graph", "0", "0", "1", 0, H::Text, &SettingsValues::ActivateMouseOver, S::Graph},
    SettingDef{"TrayTextColor", kRoot, "&H0", "0", "1", -1, H::Text, &SettingsValues::TrayTextColor, S::Graph},
    SettingDef{"TrayAction", kRoot, "0", "0", "3", 0, H::Flag, &SettingsValues::TrayAction, S::Graph},
    SettingDef{"TrayUpload", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::TrayUpload, S::Graph},
    SettingDef{"TrayDouble", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::TrayDouble, S::Graph},

    // Network (the "Service" values are shared with the traffic service).
    SettingDef{"MonitorAdapter", "Service", "", "0", "1", -1, H::Text, &SettingsValues::MonitorAdapter, S::Network},
    SettingDef{"TrafficMonitor", kRoot, "1", "0", "1", 0, H::Flag, &SettingsValues::TrafficMonitor, S::Network},
    SettingDef{"InternetIP", kRoot, "0", "0", "1", 0, H::Flag, &SettingsValues::InternetIP, S::Network},
    SettingDef{"ReduceNetwork", "Service", "0", "0", "1", 0, H::Flag, &SettingsValues::ReduceNetwork, S::Network},
    SettingDef{"ReduceNetworkStart", "Service", "0", "0", "23", 0, H::Text, &SettingsValues::ReduceNetworkStart, S::Network},
    SettingDef{"ReduceNetworkStop", "Service", "10", "0", "23", 0, H::Text, &SettingsValues::ReduceNetworkStop, S::Network},
    SettingDef{"ReduceNetworkValue", "Service", "50", "1", "100", 0, H::Text, &SettingsValues::ReduceNetworkValue, S::Network},

    // Warnings (the dates per account) and the mail server.
    SettingDef{"WarningMail", "Warning", "0", "0", "1", 0, H::Flag, &SettingsValues::WarningMail, S::Warning},
    SettingDef{"WarningDisconnect", "Warning", "0", "0", "1", 0, H::Flag, &SettingsValues::WarningDisconnect, S::Warning},
    SettingDef{"WarningTotal", "Warning", "0", "0", "1", 0, H::Flag, &SettingsValues::WarningTotal, S::Warning},
    SettingDef{"WarningUpstream", "Warning", "0", "0", "1", 0, H::Flag, &SettingsValues::WarningUpstream, S::Warning},
    SettingDef{"WarningNetwork", "Warning", "0", "0", "1", 0, H::Flag, &SettingsValues::WarningNetwork, S::Warning},
    SettingDef{"Warningwarn", "Warning", "0", "0", "2", 0, H::Flag, &SettingsValues::WarningWarn, S::Warning},
    SettingDef{"WarningTotalMB", "Warning", "10240", "0", "1", -1, H::Text, &SettingsValues::WarningTotalMB, S::Warning},
    SettingDef{"WarningUpstreamMB", "Warning", "1536", "0", "1", -1, H::Text, &SettingsValues::WarningUpstreamMB, S::Warning},
    SettingDef{"WarningNetworkMB", "Warning", "1000", "0", "1", -1, H::Text, &SettingsValues::WarningNetworkMB, S::Warning},
    SettingDef{"WarningTotalDate", kStats, "", "0", "1", -1, H::Text, &SettingsValues::WarningTotalDate, S::Warning},
    SettingDef{"WarningUpstreamDate", kStats, "", "0", "1", -1, H::Text, &SettingsValues::WarningUpstreamDate, S::Warning},
    SettingDef{"WarningNetworkDate", kStats, "", "0", "1", -1, H::Text, &SettingsValues::WarningNetworkDate, S::Warning},
    SettingDef{"ShowWarning", "Warning", "1", "0", "1", 0, H::Flag, &SettingsValues::ShowWarning, S::Warning},
    SettingDef{"SMTPServer", "SMTP", "", "0", "1", -1, H::Text, &SettingsValues::SMTPServer, S::Warning},
    SettingDef{"SMTPPort", "SMTP", "25", "0", "1", -1, H::Text, &SettingsValues::SMTPPort, S::Warning},
    SettingDef{"SMTPEmail", "SMTP", "", "0", "1", -1, H::Text, &SettingsValues::SMTPEmail, S::Warning},

    // Read where they are used: the main window's load and layout, the disk window.
    SettingDef{"AlwaysOnTop", kRoot, "1", "0", "1", 0, H::Text, &SettingsValues::AlwaysOnTop, S::Elsewhere},
    SettingDef{"DUMeter", kRoot, "0", "0", "1", 0, H::Text, &SettingsValues::DUMeter, S::Elsewhere},
    SettingDef{"DiskMonitor", kRoot, "0", "0", "1", 0, H::Text, &SettingsValues::DiskMonitor, S::Elsewhere},
    SettingDef{"Statistics", kRoot, "1", "0", "1", 0, H::Text, &SettingsValues::Statistics, S::Elsewhere},
    SettingDef{"Details", kRoot, "1", "0", "1", 0, H::Text, &SettingsValues::Details, S::Elsewhere},
    SettingDef{"Network", kRoot, "1", "0", "1", 0, H::Text, &SettingsValues::Network, S::Elsewhere},
    SettingDef{"WebSpace", kRoot, "0", "0", "1", 0, H::Text, &SettingsValues::WebSpace, S::Elsewhere},
    SettingDef{"StatusBar", kRoot, "1", "0", "1", 0, H::Text, &SettingsValues::StatusBar, S::Elsewhere},
    SettingDef{"Buttons", kRoot, "1", "0", "1", 0, H::Text, &SettingsValues::Buttons, S::Elsewhere},
    SettingDef{"LogWindowSize", kRoot, "2", "0", "4", 0, H::Text, &SettingsValues::LogWindowSize, S::Elsewhere},
    SettingDef{"Transparent", "Disk", "0", "0", "10", 0, H::Text, &SettingsValues::DiskTransparent, S::Elsewhere},
};
// clang-format on

void Trace(const QString &text, bool separatorBefore = false) { WriteDebugLog(text, false, separatorBefore); }

// The passwords of the other accounts are kept out of the debug log as the
// account password is.
void RegisterSecrets(const SettingsValues &s) {
    for (const QString *secret : {&s.WebspacePassword, &s.PremiumPassword})
        if (!secret->isEmpty())
            RegisterDebugSecret(*secret);
}

void ReadStep(SettingStep step) {
    for (const SettingDef &def : kCatalogue)
        if (def.step == step)
            ReadSetting(def);
}

// The account's statistics section: the login's own key, or the shared one
// for the local provider ("Other") and an empty login. The login is encoded so that it names one
// key below "Account" and nothing else.
QString StatsSectionFor(const SettingsValues &s) {
    if (!IsLocalProviderListName(s.Provider) && !s.Login.isEmpty())
        return QStringLiteral("Account\\") + EncodeName(s.Login);
    return QStringLiteral("Account\\DUMeter");
}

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
    if (!QCoreApplication::instance())
        return QString();
    return QCoreApplication::applicationFilePath();
}

} // namespace

std::span<const SettingDef> SettingsCatalogue() { return kCatalogue; }

const SettingDef *FindSetting(const QString &name, const QString &section) {
    for (const SettingDef &def : kCatalogue) {
        if (name.compare(QLatin1String(def.name), Qt::CaseInsensitive) != 0)
            continue;
        if (section.isEmpty() || section.compare(def.section ? QString::fromLatin1(def.section) : QString(),
                                                 Qt::CaseInsensitive) == 0)
            return &def;
    }
    return nullptr;
}

const SettingDef *FindSetting(QString SettingsValues::*field) {
    for (const SettingDef &def : kCatalogue)
        if (def.field == field)
            return &def;
    return nullptr;
}

std::span<const TypedSettingEntry> TypedSettings() {
#define VONDREL_TYPED_SETTING_ENTRY(type, name) TypedSettingEntry{SettingType::type, &SettingsValues::name},
    static constexpr TypedSettingEntry kTyped[] = {VONDREL_TYPED_SETTINGS(VONDREL_TYPED_SETTING_ENTRY)};
#undef VONDREL_TYPED_SETTING_ENTRY
    return kTyped;
}

namespace {

// What a typed read makes of a field's text: the text when it passes its
// row's check, else the row's default, and that text's leading number.
struct TypedReading {
    QString text;              // the field's text it was made from
    QString checked;
    int number = 0;
    bool exactNumber = false;  // text is exactly the decimal of number
};

TypedReading MakeTypedReading(const SettingDef *def, const QString &text) {
    TypedReading r;
    r.text = text;
    r.checked = !def || SettingPassesCheck(text, QString::fromLatin1(def->min), QString::fromLatin1(def->max), def->kind)
                    ? text
                    : QString::fromLatin1(def->defaultValue);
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
    struct Kept {
        const SettingDef *def = nullptr;
        TypedReading reading;
    };
    thread_local QHash<qptrdiff, Kept> kept;
    const QString &text = s.*field;
    // The field's place in the values names its row in any copy of them.
    const qptrdiff place = reinterpret_cast<const char *>(&text) - reinterpret_cast<const char *>(&s);
    const auto found = kept.constFind(place);
    if (found == kept.constEnd()) {
        const SettingDef *def = FindSetting(field);
        return kept.insert(place, Kept{def, MakeTypedReading(def, text)})->reading;
    }
    if (found->reading.text == text)
        return found->reading;
    Kept &changed = kept[place];
    changed.reading = MakeTypedReading(changed.def, text);
    return changed.reading;
}

QString StoredFlagText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

std::optional<bool> ExactFlagOf(const QString &text) {
    if (text == StoredFlagText(true))
        return true;
    if (text == StoredFlagText(false))
        return false;
    return std::nullopt;
}

void SaveTypedText(QString SettingsValues::*field, const QString &text) {
    if (const SettingDef *def = FindSetting(field))
        SaveSetting(QString::fromLatin1(def->name), text, QString(), SettingSection(*def), platform::HKEY_CURRENT_USER);
    ctx().settings.*field = text;
}

} // namespace

bool SettingsValues::flag(FlagSetting setting) const {
    return TypedReadingOf(*this, setting.field).checked == QLatin1String("1");
}

int SettingsValues::number(NumberSetting setting) const {
    // The check keeps the leading number within its row's range, so it fits.
    return TypedReadingOf(*this, setting.field).number;
}

std::optional<int> SettingsValues::choice(NumberSetting setting) const {
    const TypedReading &r = TypedReadingOf(*this, setting.field);
    if (r.exactNumber)
        return r.number;
    return std::nullopt;
}

bool SettingsValues::notZero(FlagSetting setting) const {
    return TypedReadingOf(*this, setting.field).checked != StoredFlagText(false);
}

bool SettingsValues::notZero(NumberSetting setting) const {
    return TypedReadingOf(*this, setting.field).checked != StoredFlagText(false);
}

std::optional<bool> SettingsValues::exactFlag(FlagSetting setting) const { return ExactFlagOf(this->*setting.field); }

void SettingsValues::setFlag(FlagSetting setting, bool on) { this->*setting.field = StoredFlagText(on); }

void SettingsValues::setNumber(NumberSetting setting, int value) { this->*setting.field = QString::number(value); }

bool ReadFlag(FlagSetting setting) {
    if (const SettingDef *def = FindSetting(setting.field))
        ReadSetting(*def);
    return ctx().settings.flag(setting);
}

std::optional<bool> StoredExactFlag(FlagSetting setting) {
    const SettingDef *def = FindSetting(setting.field);
    if (!def)
        return std::nullopt;
    return ExactFlagOf(GetRegSetting(QString::fromLatin1(def->name), SettingSection(*def)));
}

void ToggleFlag(FlagSetting setting) { SaveFlag(setting, !ctx().settings.exactFlag(setting).value_or(false)); }

void SaveFlag(FlagSetting setting, bool on) { SaveTypedText(setting.field, StoredFlagText(on)); }

void SaveNumber(NumberSetting setting, int value) { SaveTypedText(setting.field, QString::number(value)); }

QString SettingSection(const SettingDef &def) {
    return def.section ? QString::fromLatin1(def.section) : ctx().app.StatsSection;
}

QString ReadSetting(const SettingDef &def) {
    const QString text = GetSetting(QString::fromLatin1(def.name), QString::fromLatin1(def.defaultValue),
                                    QString::fromLatin1(def.min), QString::fromLatin1(def.max), def.kind,
                                    SettingSection(def))
                             .value_or(QString());
    QString held;
    switch (def.held) {
    case SettingHeld::Flag: held = text.left(1); break;
    case SettingHeld::Text: held = text; break;
    case SettingHeld::Scrambled: held = ScrambleString(text); break;
    }
    ctx().settings.*(def.field) = held;
    return held;
}

QString LoadSetting(const QString &name, const QString &section) {
    const SettingDef *def = FindSetting(name, section);
    return def ? ReadSetting(*def) : QString();
}

QString AutostartFilePath() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/pellor.desktop");
}

QString DesktopExecArgument(const QString &program) {
    // Quoting of the Exec line: inside double quotes, '"', '`', '$' and '\'
    // are escaped with a backslash; a field code character '%' is doubled.
    QString quoted;
    quoted.reserve(program.size() + 8);
    quoted += QLatin1Char('"');
    for (QChar c : program) {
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

bool ApplyAutostart(bool enabled, const QString &program) {
    const QFileInfo entry(AutostartFilePath());
    const QString name = entry.fileName();
    // The autostart folder is reached without following a link, and the
    // entry is written or removed in it by name, a link there replaced or
    // removed itself.
    struct stat st {};
    if (!enabled) {
        platform::OwnFolder folder = platform::OwnFolder::openPath(entry.absolutePath(), nullptr, false);
        if (!folder.isOpen())
            return !QFileInfo::exists(entry.absolutePath()) && !QFileInfo(entry.absolutePath()).isSymLink();
        return !folder.statAt(name, &st) || folder.remove(name);
    }
    const platform::OwnFolder folder = platform::OwnFolder::openPath(entry.absolutePath(), nullptr);
    if (!folder.isOpen())
        return false;
    const QByteArray text = DesktopEntryText(program).toUtf8();
    if (folder.statAt(name, &st) && S_ISREG(st.st_mode)) {
        const int fd = folder.openFile(name, O_RDONLY, 0600);
        if (fd >= 0) {
            QFile current;
            const bool same = current.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) &&
                              current.readAll() == text;
            if (!current.isOpen())
                ::close(fd);
            if (same)
                return true;
        }
    }
    return folder.replaceFile(name, text, 0644);
}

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
        if (!commandLine)
            ReadStep(SettingStep::StoredAccount);
        ReadStep(SettingStep::Account);
        for (QString *text : {&s.Login, &s.Password}) {
            if (AccountTextTooLong(*text)) {
                Trace(QStringLiteral("--- A login or password longer than %1 characters is not used")
                          .arg(kMaxAccountTextLength));
                text->clear();
            }
        }

        // 2. The account on the program's own server.
        Trace(QStringLiteral("--- Premium Info..."));
        ReadStep(SettingStep::Premium);
        RegisterSecrets(s);

        // 3. The statistics section, used by the warning dates below.
        Trace(QStringLiteral("--- Account Path..."));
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
        if (!*autostart)
            ApplyAutostart(false, QString());
        else if (const QString program = ProgramPath(); !program.isEmpty())
            ApplyAutostart(true, program);
    }

    SettingsEffects *fx = c.settingsEffects;
    static const char *const kDockedForms[] = {"frmMain", "frmDiskInfo", "frmGraph"};

    // 6. Edge docking.
    Trace(QStringLiteral("--- Docking Settings..."));
    if (fx) {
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
        if (p->programTrayIcon)
            s.TrayIcon = QStringLiteral("0");
        if (p->local && fx)
            fx->LoadTrafficMonitorLog();
    }
    if (!IsLocalProviderKey(s.ProviderKey) && fx)
        fx->LoadProviderLog(s.ProviderKey);

    // 10. Provider menus.
    Trace(QStringLiteral("--- Provider Menu Settings..."));
    if (fx) {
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
        fx->UpdateHardDiskTrayList();
        const bool anyDiskIcon = fx->DiskTrayFormCount() >= 1;
        fx->SetTimerEnabled(QStringLiteral("tmrDiskActivity"), anyDiskIcon);
        fx->SetTimerEnabled(QStringLiteral("tmrDiskVolume"), anyDiskIcon);
    }

    Trace(QStringLiteral("END Load Settings"));
}

} // namespace core
