#pragma once

#include <QString>
#include <optional>

namespace core {

struct SettingsValues;

// How the code reads a stored setting, by its catalogue row: a range 0..1 is a
// flag, any other range a number, the flag-or-text check a text.
enum class SettingType { Text, Flag, Number };

template <SettingType Type> struct TypedSetting {
    QString SettingsValues::*field;
};
using TextSetting = TypedSetting<SettingType::Text>;
using FlagSetting = TypedSetting<SettingType::Flag>;
using NumberSetting = TypedSetting<SettingType::Number>;

// One field per stored setting, named by its value name (filled by LoadSettings).
// Flags hold one character ("0"/"1", or a digit for a choice); numbers and
// colours are decimal text. The code reads a flag or a number through flag()
// and number() with its name from core::setting, never by its text.
struct SettingsValues {
    // A flag: "1" is on, "0" off, any other text the check lets through
    // ("yes") off; a text the check refuses (empty, "7") gives the default.
    bool flag(FlagSetting setting) const;
    // A number or a choice: the leading number of a text that passes the
    // check, else the default.
    int number(NumberSetting setting) const;
    // A choice as stored: its number when the text is exactly that number
    // within the row's range ("2"), no choice for any other text ("7", "x").
    std::optional<int> choice(NumberSetting setting) const;
    // A flag or choice that is on unless it is off: any text the check lets
    // through ("1", "y", " ", "2") but exactly "0" is on; a text the check
    // refuses gives the default's answer. For the places that act on "not 0"
    // (or act only on "0", as !notZero()).
    bool notZero(FlagSetting setting) const;
    bool notZero(NumberSetting setting) const;
    // A flag as the field holds it, without the check: exactly "1" is on,
    // exactly "0" off, any other text ("2", "x", "") neither. For the places
    // that act on the two and leave everything as it is for any other text.
    std::optional<bool> exactFlag(FlagSetting setting) const;
    // Sets the field to the text the store keeps: "1"/"0", the decimal number.
    void setFlag(FlagSetting setting, bool on);
    void setNumber(NumberSetting setting, int value);

    QString Language = "EN";

    // Derived from Provider by LoadSettings (not stored).
    QString Provider;
    QString ProviderKey;
    QString ProviderShortName;

    // Section "Account" (Login, Password, SecureUsername, WebspaceLogin and
    // WebspacePassword are held unscrambled).
    QString Login;
    QString Password;
    QString SecureUsername;
    QString WebspaceLogin;
    QString WebspacePassword;
    QString WebspaceDomain;
    QString Type;

    // Section "Premium".
    QString PremiumLogin;
    QString PremiumPassword;
    QString PremiumSignature;
    QString PremiumSignatureTime;
    QString PremiumHardDiskSignature;
    QString PremiumWinAmpSignature;
    QString PremiumITunesSignature;
    QString PremiumFlashFxpSignature;
    QString PremiumNewsLeecherSignature;
    QString PremiumNewsBinSignature;
    QString PremiumUptimeSignature;
    QString PremiumSyncLog;
    QString FlashFxpPath;
    QString NewsLeecherPath;
    QString UptimeRecord;

    // Root section.
    QString TimeMin;
    QString TimeMax;
    QString TimeLimit;
    QString Retry;
    QString MailStartup;
    QString NewsStartup;
    QString UpdateTimeMins;
    QString ReverseLog;
    QString StartWithWindows;
    QString NetworkSpeed;
    QString NetworkTotals;
    QString DetailsSize;
    QString LogSize;
    QString LogSort;
    QString AutoUpdate;
    QString MinToTray;
    QString Update;
    QString UpdateRetry;
    QString AutoInstall;
    QString Dock;
    QString ShowLogTotal;
    QString UpdateWebSpace;
    QString ProgramTaskbar;
    QString DoubleLimit;
    QString SkynetCompensate;
    QString TrayBalloon;
    QString CloseButtonMinimize;
    QString G15;
    QString TrayIcon;
    QString TrayTextColor;
    QString TrayAction;
    QString TrayUpload;
    QString TrayDouble;
    QString TrafficMonitor;
    QString InternetIP;

    // Section "SpeedTest".
    QString SpeedTestSize;
    QString SpeedTestLastRun;
    QString SpeedTestAuto;
    QString SpeedTestSubscriptionID;
    QString SpeedTestSubscriptionName;

    // Section "Mail".
    QString MailShowPopup;
    QString MailCheck;
    QString MailIcon;
    QString MailSound;
    QString MailIdle;
    QString MailFullScreen;
    QString MailIconAction;
    QString MailPopupAction;
    QString MailSite;
    QString MailProgram;
    QString MailPopupTime;
    QString MailTime;
    QString MailIdleTime;

    // Section "TrafficMonitor" (read and kept; nothing listens because of them).
    QString AllowRemote;
    QString ServerName;
    QString ServerPort;

    // Section "News".
    QString NewsPopupTime;
    QString NewsTime;
    QString NewsIdleTime;
    QString NewsFullScreen;
    QString News;
    QString NewsIdle;
    QString NewsHeadlines;

    // Section "Disk" ("AlwaysOnTop" held in DiskAlwaysOnTop, "Transparent" in
    // DiskTransparent).
    QString DriveList;
    QString DrivePanelShowAll;
    QString DriveTrayIconType;
    QString DiskAlwaysOnTop;
    QString ShowFree;
    QString ShowRW;
    QString ShowSpeed;
    QString ShowTotal;
    QString ShowUsed;
    QString ShowVolumeName;
    QString DiskTransparent;

    // Section "Graph" ("Transparent" held in GraphTransparent).
    QString DUTrayIcon;
    QString TrayHist;
    QString TrayDownstreamColor;
    QString TrayUpstreamColor;
    QString TrayFrameColor;
    QString TrayBackColor;
    QString BackgroundColor;
    QString ScaleColor;
    QString UploadColor;
    QString DownloadColor;
    QString MixedColor;
    QString GraphStyle;
    QString GraphShow;
    QString GraphStats;
    QString GraphScale;
    QString OverHead;
    QString ShowLast;
    QString ShowGridEvery;
    QString GraphBorderStyle;
    QString GraphLockWindow;
    QString GraphWindowStyle;
    QString GraphTransparent;
    QString GraphScaleUpload;
    QString GraphScaleDownload;
    QString ActivateMouseOver;

    // Section "Service" (shared with the traffic service).
    QString MonitorAdapter;
    QString ReduceNetwork;
    QString ReduceNetworkStart;
    QString ReduceNetworkStop;
    QString ReduceNetworkValue;

    // Section "Warning"; the three dates live in the statistics section.
    QString WarningMail;
    QString WarningDisconnect;
    QString WarningTotal;
    QString WarningUpstream;
    QString WarningNetwork;
    QString WarningWarn;
    QString WarningTotalMB;
    QString WarningUpstreamMB;
    QString WarningNetworkMB;
    QString WarningTotalDate;
    QString WarningUpstreamDate;
    QString WarningNetworkDate;
    QString ShowWarning;

    // Section "SMTP".
    QString SMTPServer;
    QString SMTPPort;
    QString SMTPEmail;

    // Root values read where they are used (the main window's load and
    // layout), kept here under their value names.
    QString AlwaysOnTop;
    QString DUMeter;
    QString DiskMonitor;
    QString Statistics;
    QString Details;
    QString Network;
    QString WebSpace;
    QString StatusBar;
    QString Buttons;
    QString LogWindowSize;

    // The alert popup's stay-open flag ("1" keeps a popup up).
    QString AlertStayOpen;
};

// Every stored setting of the catalogue with the type the code reads it as
// (a test holds each against its catalogue row).
#define VONDREL_TYPED_SETTINGS(X) \
    /* account */ X(Text, Login) X(Text, Password) X(Text, Provider) X(Text, SecureUsername) X(Text, WebspaceLogin) \
    X(Text, WebspacePassword) X(Text, WebspaceDomain) X(Text, Type) \
    /* premium */ X(Text, PremiumLogin) X(Text, PremiumPassword) X(Flag, PremiumSignature) \
    X(Flag, PremiumSignatureTime) X(Flag, PremiumHardDiskSignature) X(Flag, PremiumWinAmpSignature) \
    X(Flag, PremiumITunesSignature) X(Flag, PremiumFlashFxpSignature) X(Flag, PremiumNewsLeecherSignature) \
    X(Flag, PremiumNewsBinSignature) X(Flag, PremiumUptimeSignature) X(Flag, PremiumSyncLog) X(Text, FlashFxpPath) \
    X(Text, NewsLeecherPath) X(Text, UptimeRecord) \
    /* root */ X(Number, TimeMin) X(Number, TimeMax) X(Flag, TimeLimit) X(Number, Retry) X(Flag, MailStartup) \
    X(Flag, NewsStartup) X(Number, UpdateTimeMins) X(Flag, ReverseLog) X(Flag, StartWithWindows) \
    X(Flag, NetworkSpeed) X(Number, NetworkTotals) X(Flag, DetailsSize) X(Flag, LogSize) X(Number, LogSort) \
    X(Flag, AutoUpdate) X(Flag, MinToTray) X(Flag, Update) X(Flag, UpdateRetry) X(Flag, AutoInstall) X(Flag, Dock) \
    X(Flag, ShowLogTotal) X(Flag, UpdateWebSpace) X(Flag, ProgramTaskbar) X(Flag, DoubleLimit) \
    X(Flag, SkynetCompensate) X(Flag, TrayBalloon) X(Flag, CloseButtonMinimize) X(Flag, G15) X(Number, TrayIcon) \
    X(Text, TrayTextColor) X(Number, TrayAction) X(Flag, TrayUpload) X(Flag, TrayDouble) X(Flag, TrafficMonitor) \
    X(Flag, InternetIP) \
    /* speed test */ X(Number, SpeedTestSize) X(Text, SpeedTestLastRun) X(Flag, SpeedTestAuto) \
    X(Number, SpeedTestSubscriptionID) X(Text, SpeedTestSubscriptionName) \
    /* mail */ X(Flag, MailShowPopup) X(Flag, MailCheck) X(Flag, MailIcon) X(Flag, MailSound) X(Flag, MailIdle) \
    X(Flag, MailFullScreen) X(Number, MailIconAction) X(Number, MailPopupAction) X(Text, MailSite) \
    X(Text, MailProgram) X(Number, MailPopupTime) X(Number, MailTime) X(Number, MailIdleTime) \
    /* traffic monitor */ X(Flag, AllowRemote) X(Text, ServerName) X(Text, ServerPort) \
    /* news */ X(Number, NewsPopupTime) X(Number, NewsTime) X(Number, NewsIdleTime) X(Flag, NewsFullScreen) \
    X(Flag, News) X(Flag, NewsIdle) X(Number, NewsHeadlines) \
    /* disk */ X(Text, DriveList) X(Flag, DrivePanelShowAll) X(Number, DriveTrayIconType) X(Flag, DiskAlwaysOnTop) \
    X(Flag, ShowFree) X(Flag, ShowRW) X(Flag, ShowSpeed) X(Flag, ShowTotal) X(Flag, ShowUsed) \
    X(Flag, ShowVolumeName) X(Number, DiskTransparent) \
    /* graph */ X(Number, DUTrayIcon) X(Number, TrayHist) X(Text, TrayDownstreamColor) X(Text, TrayUpstreamColor) \
    X(Text, TrayFrameColor) X(Text, TrayBackColor) X(Text, BackgroundColor) X(Text, ScaleColor) \
    X(Number, UploadColor) X(Number, DownloadColor) X(Number, MixedColor) X(Number, GraphStyle) X(Number, GraphShow) \
    X(Flag, GraphStats) X(Flag, GraphScale) X(Number, OverHead) X(Number, ShowLast) X(Number, ShowGridEvery) \
    X(Flag, GraphBorderStyle) X(Flag, GraphLockWindow) X(Flag, GraphWindowStyle) X(Number, GraphTransparent) \
    X(Text, GraphScaleUpload) X(Text, GraphScaleDownload) X(Flag, ActivateMouseOver) \
    /* service */ X(Text, MonitorAdapter) X(Flag, ReduceNetwork) X(Number, ReduceNetworkStart) \
    X(Number, ReduceNetworkStop) X(Number, ReduceNetworkValue) \
    /* warning */ X(Flag, WarningMail) X(Flag, WarningDisconnect) X(Flag, WarningTotal) X(Flag, WarningUpstream) \
    X(Flag, WarningNetwork) X(Number, WarningWarn) X(Text, WarningTotalMB) X(Text, WarningUpstreamMB) \
    X(Text, WarningNetworkMB) X(Text, WarningTotalDate) X(Text, WarningUpstreamDate) X(Text, WarningNetworkDate) \
    X(Flag, ShowWarning) \
    /* SMTP */ X(Text, SMTPServer) X(Text, SMTPPort) X(Text, SMTPEmail) \
    /* layout */ X(Flag, AlwaysOnTop) X(Flag, DUMeter) X(Flag, DiskMonitor) X(Flag, Statistics) X(Flag, Details) \
    X(Flag, Network) X(Flag, WebSpace) X(Flag, StatusBar) X(Flag, Buttons) X(Number, LogWindowSize)

// The typed names: core::setting::TrayBalloon is read as settings.flag(...).
namespace setting {
#define VONDREL_TYPED_SETTING_NAME(type, name) \
    inline constexpr TypedSetting<SettingType::type> name{&SettingsValues::name};
VONDREL_TYPED_SETTINGS(VONDREL_TYPED_SETTING_NAME)
#undef VONDREL_TYPED_SETTING_NAME
} // namespace setting

} // namespace core
