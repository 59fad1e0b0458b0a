#pragma once

#include <QString>

namespace core {

// One field per stored setting, named by its value name (filled by LoadSettings).
// Flags hold one character ("0"/"1", or a digit for a choice); numbers and
// colours are decimal text.
struct SettingsValues {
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

} // namespace core
