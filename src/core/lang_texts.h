// The shared language text variables: every user-visible text that is not a
// window caption. The active language fills them (src/lang); the rest of the
// program only reads them. All are empty until a language is applied.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace core {

struct LangTexts {
    // Page names of the settings tree; written when the settings section is applied.
    QString TxtNodeAccount;
    QString TxtNodeUpdate;
    QString TxtNodeSettings;
    QString TxtNodeNetwork;
    QString TxtNodeNetworkAdaptor;
    QString TxtNodeVisual;
    QString TxtNodeVisualDUMeter;
    QString TxtNodeMirc;
    QString TxtNodeCommandLine;
    QString TxtNodeTray;
    QString TxtNodeMailChecker;
    QString TxtNodeMailAccounts;
    QString TxtNodeMailActions;
    QString TxtNodeNewsTracker;
    QString TxtNodeNewsSites;
    QString TxtNodeWarning;
    QString TxtNodePremium;
    QString TxtNodePremiumOptions;
    QString TxtNodeDUTray;
    QString TxtNodeDUColors;
    QString TxtNodeDiskMonitor;
    QString TxtNodeSpeedTest;

    // Written when the main section is applied.
    QString TxtStatusUpdating;
    QString TxtEnterLoginPassword;
    QString TxtStatusAccessingServer;
    QString TxtStatusReadingData;
    QString TxtStatusReadingLog;
    QString TxtStatusStatsUpdated;
    QString TxtStatusReadingWebspace;
    QString TxtStatusUpdateFailed;
    QString TxtUnknownLogin;
    QString TxtInvalidPassword;
    QString TxtServerUnreachable;
    QString TxtSiteError;
    QString TxtErrorReadingLog;
    QString TxtErrorUpdatingLog;
    QString TxtInvalidLogin;
    QString TxtTryAgainLater;
    QString TxtYes;
    QString TxtNo;
    QString TxtCheckingForUpdate;
    QString TxtNewVersionAvailable;
    QString TxtStatusReady;
    QString TxtUpdateRestartNotice;
    QString TxtUpdateGathering;
    QString TxtUpdateDownloading;
    QString TxtUpdateExecuting;
    QString TxtUpdateRemoving;
    QString TxtUpdateReplacing;
    QString TxtUpdateFinishing;
    QString TxtUpdateDone;
    QString TxtUpdateOpenFile;    // asks before a downloaded file is opened
    QString TxtUpdateFilesKept;   // the end text; the update folder follows it
    QString TxtErrorFileList;
    QString TxtErrorFileTransfer;
    QString TxtErrorCrc;
    QString TxtErrorNoData;      // the speed test's file stopped coming
    QString TxtNoUpdateScheduled;
    QString TxtNextUpdateIn;
    QString TxtMinutesSuffix;
    QString TxtTotal;
    QString TxtUpstream;
    QString TxtPack;
    QString TxtNetworkTotal;
    QString TxtDownstream;
    QString TxtUsed;
    QString TxtLeft;
    QString TxtSmallbandUntil;
    QString TxtYouHave;
    QString TxtUnusedVolumePacks;
    QString TxtStatisticsUpTo;
    QString TxtFromInfix;
    QString TxtDownstreamScale;
    QString TxtScale;
    QString TxtDotNetRequired;
    QString TxtHideLogs;
    QString TxtShowLogs;
    QString TxtReleaseIp;
    QString TxtRenewIp;
    QString TxtAdapterDisconnect;
    QString TxtColDate;
    QString TxtColTotal;
    QString TxtColUpstream;
    QString TxtColDateTime;
    QString TxtColDuration;
    QString TxtUpload;
    QString TxtDownload;
    QString TxtPeriod;
    QString TxtColMonth;
    QString TxtColFrom;
    QString TxtColTo;
    QString TxtPrice;
    QString TxtDays;
    QString TxtLinkHomePage;
    QString TxtLinkTelenetPortal;
    QString TxtLinkTelenetGames;
    QString TxtLinkMyTelenet;
    QString TxtLinkTelemeter;
    QString TxtLinkNetworkStatus;
    QString TxtLinkWebmail;
    QString TxtLinkMySubscription;
    QString TxtLinkHelpCenter;
    QString TxtLinkScarletHelpdesk;
    QString TxtLinkMyScarlet;
    QString TxtLinkUserbase;
    QString TxtLinkPandoraUserBase;
    QString TxtLinkHelpdesk;
    QString TxtLinkServiceCentre;
    QString TxtLinkPip;
    QString TxtEnterMailAccountName;
    QString TxtEnterMailServer;
    QString TxtEnterPort;
    QString TxtEnterLogin;
    QString TxtEnterPassword;
    QString TxtMyAccount;
    QString TxtEnterValidEmail;
    QString TxtMailYouHave;
    QString TxtMailNewFrom;
    QString TxtMailNewMails;
    QString TxtMailNo;
    QString TxtMailConnecting;
    QString TxtMailUnableToConnect;
    QString TxtMailInvalidLogin;
    QString TxtMailInvalidPassword;
    QString TxtMailTimeout;
    QString TxtUnknownError;
    QString TxtMailConnectionOk;
    QString TxtWarnMailSubject;
    QString TxtWarnMailDear;
    QString TxtWarnMailReason;
    QString TxtWarnMailAccount;
    QString TxtWarnMailExceeds;
    QString TxtWarnMailYouSet;
    QString TxtWarnMailSummary;
    QString TxtWarnMailRegards;
    QString TxtWarnMailGeneratedBy;
    QString TxtWarnMailDownloadAt;
    QString TxtWarnMailIsMoreThan;
    QString TxtWarnMailLimitOf;
    QString TxtWarnMailLimits;
    QString TxtNewsSiteUnavailable;
    QString TxtBlank;
    QString TxtSpeedPressTest;
    QString TxtSpeedGathering;
    QString TxtSpeedEstimating;
    QString TxtSpeedTestingDown;
    QString TxtSpeedTestingUp;
    QString TxtSpeedFile;
    QString TxtSpeedDone;
    QString TxtSpeedError;
    QString TxtSpeedPinging;
    QString TxtSubscriptionOther;
    QString TxtGatheringSubscriptions;
    QString TxtSubscriptionListError;
    QString TxtDisconnectTitle;
    QString TxtDisconnectQuestion;
    QString TxtDisconnectCountdown;
    QString TxtDisconnectCancel;
    // Why the count-down's disconnection was not made: the headline, then
    // the reason (TxtDisconnectNoDevice is followed by the adapter's name).
    QString TxtDisconnectFailed;
    QString TxtDisconnectUnreachable;
    QString TxtDisconnectNoDevice;
    QString TxtDisconnectNoConnection;
    QString TxtDisconnectRefused;
    QString TxtDiskVolume;
    QString TxtDiskFree;
    QString TxtDiskTotal;
    QString TxtDiskUsed;
    QString TxtDiskReadWrite;
    QString TxtDiskMbPerSec;
    QString TxtAllDrives;
    QString TxtEnterFeedName;
    QString TxtEnterFeedLink;
    QString TxtEnterFeedStartTag;
    QString TxtEnterFeedTitleTags;
    QString TxtEnterFeedLinkTags;
    QString TxtMyNewsfeed;
    QString TxtNoTrafficService;
    QString TxtStoreReadOnly;
    QString TxtEveryAdapter;
    QString TxtNoBrowserFound;
    QString TxtAccountTextTooLong;
    QString TxtFolderLinkRefused;

    // TxtStatusAccessingServer, TxtServerUnreachable and TxtSiteError name the
    // provider. The fields above hold them as composed when the language was
    // applied; readers that show them call lang::StatusAccessingServerText(),
    // lang::ServerUnreachableText() and lang::SiteErrorText() (src/lang/apply.h),
    // which compose them from the provider of the moment with these patterns
    // ("%1" stands for the provider's short name).
    QString PatternStatusAccessingServer;
    QString PatternServerUnreachable;
    QString PatternSiteError;

    // Bookkeeping of the language layer (not texts).
    QString AppliedMainLanguage;      // code last applied to the main section, "" before any
    QString AppliedSettingsLanguage;  // code last applied to the settings section
    QList<QPointer<QObject>> BoundWindows; // windows bound to the texts, rebound on every change
};

} // namespace core
