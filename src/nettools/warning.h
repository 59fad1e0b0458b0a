// The usage warnings: which figure is over its limit and due for a warning,
// the warning mail's subject and body, and the procedure that stores the
// warning dates, mails the user and offers to disconnect.
#pragma once

#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "core/usage_stats.h"
#include "nettools/smtp.h"

#include <QList>
#include <QString>
#include <functional>
#include <utility>

namespace nettools {

// Today's date as the warning dates hold it: the short date form of the
// user's locale, of core::ctx().clock's now.
QString WarningToday();

// The repeat rules: mode 0 answers true when lastDate is "" (warn once
// until the figure has been under its limit again), 1 when lastDate is not
// today's date text (at most once a day), 2 always, any other mode never.
bool NeedToWarn(const QString &lastDate, int mode, const QString &today);
bool NeedToWarn(const QString &lastDate, int mode);   // today = WarningToday()

// The outcome of checking the figures against their limits.
struct WarningCheck {
    QString name;         // the provider's short name, or "Traffic Monitor"
    QString lines;        // one line per figure over its limit, each ending in CR LF
    int count = 0;        // figures over their limit and due for a warning
    // Warning dates to store under the statistics section, in order: the
    // value name and its new text (today's date, or "" for a figure under
    // its limit).
    QList<std::pair<QString, QString>> dates;
};

// providerFigures true: the provider's total (WarningTotal, WarningTotalMB,
// UsedTotal, WarningTotalDate) and its upload (WarningUpstream,
// WarningUpstreamMB, UsedUpstream, WarningUpstreamDate), both repeating by
// WarningWarn. false: the local traffic total (WarningNetwork,
// WarningNetworkMB, localTotalMB, WarningNetworkDate), at most once a day.
// A figure is over when the limit's leading number is below the figure's.
// Each line shows the limit as kept with the user's decimal mark (ShownNumber).
// The dates in settings are those before this check.
WarningCheck CheckWarningLimits(bool providerFigures, const core::SettingsValues &settings,
                                const core::UsageStats &stats, const QString &localTotalMB,
                                const core::LangTexts &texts, const QString &today);

// name + TxtWarnMailSubject.
QString WarningMailSubject(const QString &name, const core::LangTexts &texts);

// The mail's body: greeting, the account and its figures over their limit
// (lines as CheckWarningLimits gives them), the account summary, regards and
// the program's signature (its name and version, core::kProgramTitle).
QString WarningMailBody(const QString &login, const QString &lines, const QString &accountSummary,
                        const core::LangTexts &texts);

// The status text of a warning mail that did not go.
QString WarningMailFailureText(const SmtpOutcome &outcome);

// What the warning procedure needs from the main window.
struct WarningCalls {
    // frmMain.AccountSummary(True).
    std::function<QString()> accountSummary;
    // A status text for the main window's status bar.
    std::function<void(const QString &)> status;
    // Opens the disconnect count-down (frmDisconnect.ActivateForm).
    std::function<void()> showDisconnectDialog;
    // frmMain.ConnectionDisconnect.
    std::function<void()> connectionDisconnect;
    // The mail dialogue's time limit.
    int mailLimitMs = kSmtpLimitMs;
};

// The whole warning of the main window (EmailWarning): does nothing while a
// warning runs (core::ctx().app.WarningBusy) or when neither a mail nor a
// disconnection is asked for; otherwise checks the figures, stores the
// warning dates under the statistics section and reloads them, and when a
// figure is due mails the user (WarningMail) and then offers to disconnect
// (WarningDisconnect: the count-down when ShowWarning is "1", else at once).
// A mail that did not go is reported through calls.status and the debug log.
// Returns the mail's outcome (result 0 and no trace when none was sent).
SmtpOutcome EmailWarning(bool providerFigures, const WarningCalls &calls);

} // namespace nettools
