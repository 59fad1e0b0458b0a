/*
 * Compares the used traffic with the user's limits and, when one is newly exceeded, mails a
 * warning, ends the connection or does both. EmailWarning drives it: CheckWarningLimits gathers
 * the text lines, the dates to store and the count of warnings due, the dates are saved and read
 * back, and only a count above 0 leads to the mail and the disconnect. The stored dates are the
 * memory between calls that keeps a warning from repeating, and WarningBusy in the shared context
 * keeps calls from overlapping.
 */
#include "nettools/warning.h"

#include "base/values.h"
#include "core/context.h"
#include "core/debuglog.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "core/version.h"
#include "platform/registry.h"

#include <QLocale>

namespace nettools {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kOn = QStringLiteral("1");
const QString kOff = QStringLiteral("0");

// One figure against its limit. The line shows the limit as kept, with the
// user's decimal mark, as the summary below it shows the figures.
void checkFigure(WarningCheck &check, bool on, const QString &limitMB, const QString &figure,
                 const QString &dateName, const QString &lastDate, int mode, const QString &caption,
                 const core::LangTexts &texts, const QString &today) {
    // Only a figure above its limit counts: with a limit of 1000, 1000 passes and 1000.5 does not.
    if (on && vb::Val(limitMB) < vb::Val(figure)) {
        check.dates.append({dateName, today});
        check.lines +=
            caption + texts.TxtWarnMailIsMoreThan + vb::ShownNumber(limitMB) + QStringLiteral(" MB") + kCrLf;
        // The line is added even if no warning is due for this figure, so a mail set off by one
        // figure also lists the others found over their limits.
        if (NeedToWarn(lastDate, mode, today))
            ++check.count;
    } else {
        // An empty date resets the memory, so that in mode 0 the next excess warns again.
        check.dates.append({dateName, QString()});
    }
}

} // namespace

QString WarningToday() {
    core::Clock *clock = core::ctx().clock;
    const QDateTime now = clock ? clock->now() : QDateTime::currentDateTime();
    // The date is kept and compared as text in the user's short format; a changed locale format
    // therefore reads as a different day.
    return QLocale().toString(now.date(), QLocale::ShortFormat);
}

// Mode 0 warns once until the date is cleared, mode 1 once a day and mode 2 at every check; any
// other mode, such as -1, never warns.
bool NeedToWarn(const QString &lastDate, int mode, const QString &today) {
    if (mode == 0)
        return lastDate.isEmpty();
    if (mode == 1)
        return lastDate != today;
    return mode == 2;
}

bool NeedToWarn(const QString &lastDate, int mode) { return NeedToWarn(lastDate, mode, WarningToday()); }

WarningCheck CheckWarningLimits(bool providerFigures, const core::SettingsValues &settings,
                                const core::UsageStats &stats, const QString &localTotalMB,
                                const core::LangTexts &texts, const QString &today) {
    WarningCheck check;
    // A stored rule that names none of the three never mails.
    const int warnMode = settings.choice(core::setting::WarningWarn).value_or(-1);
    if (providerFigures) {
        check.name = settings.ProviderShortName;
        // A provider figure that is switched off is skipped and its stored date stays as it is,
        // whereas the network figure below passes its flag on and has its date cleared.
        if (settings.flag(core::setting::WarningTotal))
            checkFigure(check, true, settings.WarningTotalMB, stats.UsedTotal,
                        QStringLiteral("WarningTotalDate"), settings.WarningTotalDate, warnMode,
                        texts.TxtTotal, texts, today);
        if (settings.flag(core::setting::WarningUpstream))
            checkFigure(check, true, settings.WarningUpstreamMB, stats.UsedUpstream,
                        QStringLiteral("WarningUpstreamDate"), settings.WarningUpstreamDate, warnMode,
                        texts.TxtUpstream, texts, today);
    } else {
        check.name = QStringLiteral("Traffic Monitor");
        // The mode is fixed at 1 here, so local traffic warns at most once a day whatever
        // WarningWarn says.
        checkFigure(check, settings.flag(core::setting::WarningNetwork), settings.WarningNetworkMB, localTotalMB,
                    QStringLiteral("WarningNetworkDate"), settings.WarningNetworkDate, 1, texts.TxtNetworkTotal,
                    texts, today);
    }
    return check;
}

QString WarningMailSubject(const QString &name, const core::LangTexts &texts) {
    return name + texts.TxtWarnMailSubject;
}

QString WarningMailBody(const QString &login, const QString &lines, const QString &accountSummary,
                        const core::LangTexts &texts) {
    // Each of the lines already ends in CR LF, so the one added after them makes a blank line
    // before the summary.
    return texts.TxtWarnMailDear + kCrLf + kCrLf + texts.TxtWarnMailReason + login + texts.TxtWarnMailExceeds + kCrLf +
           lines + kCrLf + texts.TxtWarnMailSummary + kCrLf + kCrLf + accountSummary + kCrLf + kCrLf +
           texts.TxtWarnMailRegards + kCrLf + kCrLf + QStringLiteral("Vondrel") + kCrLf + kCrLf +
           QStringLiteral("-") + kCrLf + texts.TxtWarnMailGeneratedBy + QString::fromLatin1(core::kProgramTitle) +
           texts.TxtWarnMailDownloadAt;
}

QString WarningMailFailureText(const SmtpOutcome &outcome) {
    return QStringLiteral("Warning mail not sent: %1").arg(outcome.failure);
}

SmtpOutcome EmailWarning(bool providerFigures, const WarningCalls &calls) {
    core::Context &c = core::ctx();
    SmtpOutcome outcome;
    // SendMail serves events while it waits, so a second call can arrive before the first has
    // ended; it leaves with an untouched outcome, whose result is 0 and whose failure is empty.
    if (c.app.WarningBusy)
        return outcome;
    core::SettingsValues &s = c.settings;
    // Nothing to do only when both are "0"; each acts for any other text.
    if (!s.notZero(core::setting::WarningMail) && !s.notZero(core::setting::WarningDisconnect))
        return outcome;
    c.app.WarningBusy = true;

    const WarningCheck check =
        CheckWarningLimits(providerFigures, s, c.stats, c.traffic.LocalTotalMB, c.texts, WarningToday());
    const QString section = c.app.StatsSection;
    for (const auto &[name, value] : check.dates)
        core::SaveSetting(name, value, QString(), section, platform::HKEY_CURRENT_USER);

    // The dates as stored (an empty one reads back empty).
    const auto reload = [&section](const QString &name) {
        return core::GetSetting(name, QString(), kOff, kOn, -1, section).value_or(QString());
    };
    // The reload must follow CheckWarningLimits: with today's date already in the settings, modes
    // 0 and 1 would count no warning.
    s.WarningTotalDate = reload(QStringLiteral("WarningTotalDate"));
    s.WarningUpstreamDate = reload(QStringLiteral("WarningUpstreamDate"));
    s.WarningNetworkDate = reload(QStringLiteral("WarningNetworkDate"));

    // From here on every way out has to clear WarningBusy, or later calls would return at once.
    if (check.count == 0) {
        c.app.WarningBusy = false;
        return outcome;
    }

    if (s.notZero(core::setting::WarningMail)) {
        const QString summary = calls.accountSummary ? calls.accountSummary() : QString();
        const QString subject = WarningMailSubject(check.name, c.texts);
        const QString body = WarningMailBody(s.Login, check.lines, summary, c.texts);
        // The user's own address is sender, recipient and reply address alike. The call returns
        // only after the dialogue has ended, so outcome is complete below.
        SendMail(s.SMTPServer, s.SMTPPort, s.SMTPEmail, s.SMTPEmail, QStringLiteral("Vondrel"), s.SMTPEmail,
                 s.SMTPEmail, subject, body, &outcome, calls.mailLimitMs);
        if (outcome.result != 1) {
            const QString text = WarningMailFailureText(outcome);
            if (calls.status)
                calls.status(text);
            core::WriteDebugLogLines(QStringList{text} + outcome.trace);
        }
        c.app.WarningBusy = false;
    }

    // At least one of the two blocks runs, because the early return above has handled the case of
    // both being "0"; that is why clearing the flag inside them is enough.
    if (s.notZero(core::setting::WarningDisconnect)) {
        // With ShowWarning on, the choice is left to the dialog; if no dialog callback is given,
        // nothing is disconnected.
        if (s.flag(core::setting::ShowWarning)) {
            if (calls.showDisconnectDialog)
                calls.showDisconnectDialog();
        } else if (calls.connectionDisconnect) {
            calls.connectionDisconnect();
        }
        c.app.WarningBusy = false;
    }
    return outcome;
}

} // namespace nettools
