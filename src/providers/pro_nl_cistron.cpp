/*
 * Reads one month of traffic from the user centre with two page requests made directly through the
 * frame's Inet control: the sign-on, then the month's table. The table is cleaned, split into
 * lines and sorted into day rows, which go to the account log, and a total row, which supplies the
 * figures. The total row is also the proof that the table came: without it the fetch fails before
 * a figure is set or the log is finished.
 */
#include "providers/pro_nl_cistron.h"

#include "base/values.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "platform/inet.h"
#include "providers/account_log.h"
#include "providers/dispatch.h"
#include "providers/frame.h"
#include "providers/month_pages.h"
#include "providers/page_helpers.h"

namespace providers {

namespace {

const QString kUserCentre = QStringLiteral("CistronUserCentre");
const QString kLogKey = QStringLiteral("Cistron");
const QString kDebugName = QStringLiteral("Cistron");
constexpr int kRequestTimeoutSeconds = 60;

struct Pack {
    const char *type;
    const char *limit;
};
// Limits in MB, found by the exact type name held in the settings; "Cistron 512" has 10240, which
// is 10 times 1024.
const Pack kPacks[] = {
    {"Cistron 512", "10240"},
    {"Cistron 1024", "20480"},
    {"Cistron 2048", "35840"},
    {"Cistron MAXX", "102400"},
};

// One page of the user centre, fetched once.
QString openPage(const QString &pathAndQuery) {
    // Without the control the page comes back empty, which the caller reports like a server that
    // did not answer.
    platform::InetControl *inet = Frame().Inet;
    if (!inet)
        return QString();
    return inet->OpenURL(core::HostUrl(kUserCentre, pathAndQuery, QStringLiteral("http")));
}

// A GB cell in whole MB.
QString megabytes(const QString &cell) { return vb::InvariantText(vb::Round(vb::Val(cell) * 1024)); }

} // namespace

QString CistronPackLimit(const QString &type) {
    for (const Pack &pack : kPacks)
        if (type == QLatin1String(pack.type))
            return QString::fromLatin1(pack.limit);
    // Empty stands for an unknown type and tells the caller to keep the limit it has.
    return QString();
}

QString CistronCleanHtml(QString &text) {
    // Line feeds are left in place here, because CistronGetUsage splits the table into rows at
    // them. Tabs turn into blanks first so that the last step can shrink mixed runs to one.
    ReplaceUntilGone(text, QStringLiteral("\t"), QStringLiteral(" "));
    ReplaceUntilGone(text, QStringLiteral("&nbsp;"), QString());
    ReplaceUntilGone(text, QStringLiteral("  "), QStringLiteral(" "));
    return text;
}

void CistronGetUsage(const QString &month) {
    RunEntry([&month] {
        core::Context &c = core::ctx();
        core::UsageStats &s = c.stats;
        // Set before the first page is opened, so that it applies to both requests.
        if (platform::InetControl *inet = Frame().Inet)
            inet->RequestTimeout = kRequestTimeoutSeconds;

        c.PageBuffer = openPage(QStringLiteral("/usercentral.cgi?action=login&verify=1&login=") +
                                FormEncode(c.settings.Login) + QStringLiteral("&password=") +
                                FormEncode(c.settings.Password));
        LogStep(kDebugName, 1);
        if (c.PageBuffer.trimmed().isEmpty()) {
            FailUnreachable();
            return;
        }
        if (vb::InStr(c.PageBuffer, QStringLiteral("wachtwoord fout")) > 0) {
            ShowStatus(c.texts.TxtInvalidLogin);
            c.app.FetchOK = false;
            return;
        }
        ShowStatus(c.texts.TxtStatusReadingLog);

        // A copy, because month is const and TakeCurrentMonth works on its argument.
        QString asked = month;
        TakeCurrentMonth(asked);
        const int monthNumber = MonthNumber(asked);
        // The query wants year and two-digit month run together: March 2005 is sent as "200503".
        c.PageBuffer = openPage(QStringLiteral("/usercentral.cgi?action=dsltraf&maand=") +
                                QString::number(AskedYear(monthNumber)) + TwoDigits(monthNumber));
        LogStep(kDebugName, 2);

        QString page = StripTags(c.PageBuffer, QStringLiteral("/tr,/td"));
        c.PageBuffer = CistronCleanHtml(page);
        ScratchBox box;
        box->setText(QString(c.PageBuffer).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
        const int lines = GetTextBoxLineCount(*box).toInt();

        AccountLog log;
        std::optional<QStringList> totalRow;
        QString lastDate;
        bool anyDay = false;
        for (int i = 1; i <= lines; ++i) {
            const QString line = GetTextBoxLine(*box, i);
            if (line.size() < 2)
                continue;
            QStringList cells = line.split(QLatin1Char('|'));
            // Exactly four bars make a table row. The text before the first bar lands in cells[0]
            // and is not used; the date is in cells[1], and the heading row is known by "datum"
            // there.
            if (cells.size() != 5 || vb::InStr(cells[1], QStringLiteral("datum")) > 0)
                continue;
            // Done before the total row is told apart, so that the total and the days are both in
            // MB.
            for (int k = 2; k <= 4; ++k)
                cells[k] = megabytes(cells[k]);
            if (vb::InStr(cells[1], QStringLiteral("total")) > 0) {
                totalRow = cells;
                // Leaves the total out of the day rows, where it would appear as one more day and
                // overwrite lastDate.
                continue;
            }
            lastDate = cells[1];
            anyDay = true;
            log.AddRow({cells[1].trimmed(), cells[2], cells[3], cells[4]});
        }

        // A page without its total row (a refused or empty page, a table
        // that did not come) is no reading of zero traffic.
        if (!totalRow) {
            FailUnreachable();
            return;
        }
        s.UsedTotal = (*totalRow)[4];
        s.UsedUpstream = (*totalRow)[2];
        const QString limit = CistronPackLimit(c.settings.Type);
        // An unknown type keeps the saved limit, and the percentage below is then worked out
        // against that one, so this has to come first.
        if (!limit.isEmpty())
            s.MaxTotal = limit;
        if (const std::optional<QString> total = Percentage(s.UsedTotal, s.MaxTotal))
            s.Total = *total;
        // A month with a total but no day rows keeps the earlier date.
        if (anyDay)
            s.Date = lastDate;
        c.app.FetchOK = true;
        log.Finish(kLogKey);
    });
}

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kCistronModule;
// The fetch takes the month asked for, so it fills the second function slot and the one without a
// month stays null.
const ProviderDispatch kCistronModule = {"Cistron", "CistronGetUsage", MonthUse::Month,
                                         true,      nullptr,           &CistronGetUsage};

} // namespace providers
