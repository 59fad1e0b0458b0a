/*
 * Sends the account as Basic authorization with both requests, so there is no separate sign-on.
 * The first reply gives the identifier that the second needs to ask for the month's daily traffic.
 * That table is cleaned into a scratch box; day rows go to the log and the total row is kept
 * aside. Without a total row the fetch fails before the shared statistics are changed. MaxTotal
 * and Total are not set here.
 */
#include "providers/pro_nl_speedlinq.h"

#include "base/values.h"
#include "core/context.h"
#include "core/debuglog.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "core/unixtime.h"
#include "providers/account_log.h"
#include "providers/dispatch.h"
#include "providers/frame.h"
#include "providers/month_pages.h"
#include "providers/page_helpers.h"

namespace providers {

namespace {

const QString kStatisticsService = QStringLiteral("SpeedlinqStatisticsService");
const QString kLogKey = QStringLiteral("Speedlinq");
const QString kDebugName = QStringLiteral("Speedlinq");

QString serviceUrl(const QString &pathAndQuery) {
    return core::HostUrl(kStatisticsService, pathAndQuery, QStringLiteral("http"));
}

// Basic authorization cannot carry a login holding ":".
bool loginFits(const QString &login) { return !login.contains(QLatin1Char(':')); }

} // namespace

// The pair is joined with ":" and encoded as UTF-8 in Base64: login "a" and password "b" give
// "Basic YTpi". SpeedlinqGetUsage cuts off the first six characters, "Basic ", to register the
// bare token, so the prefix length matters there.
QString SpeedlinqAuthorization(const QString &login, const QString &password) {
    return QStringLiteral("Basic ") + QString::fromLatin1((login + QLatin1Char(':') + password).toUtf8().toBase64());
}

int32_t SpeedlinqMonthStart(int month, int year) {
    core::UnixDateRecord start;
    start.seconds = 1;
    start.minutes = 1;
    start.hours = 2;
    start.day = 1;
    start.month = month;
    // The year is stored as an offset from 1900, so 2024 becomes 124, while the month goes in as 1
    // to 12.
    start.year = year - 1900;
    return core::DateToUnixTime(start);
}

// The shared cleaning turns "&nbsp;" into "total", so a total row whose first cell holds only that
// can be found by the word.
QString SpeedlinqCleanHtml(QString &text) { return CleanTotalTable(text); }

void SpeedlinqRequest(int16_t step, const QString &identifier, const QString &month) {
    const core::Context &c = core::ctx();
    QString asked = month;
    TakeCurrentMonth(asked);
    const int monthNumber = MonthNumber(asked);
    // With such a login nothing is sent and PageBuffer gets no new reply, so a caller has to test
    // the login itself first, as SpeedlinqGetUsage does.
    if (!loginFits(c.settings.Login))
        return;
    const QString crlf = QStringLiteral("\r\n");
    // The line ends in CR LF so that the form headers can follow it directly in step 1.
    const QString authorization = QStringLiteral("Authorization: ") +
                                  SpeedlinqAuthorization(c.settings.Login, c.settings.Password) + crlf;
    RequestStep request;
    switch (step) {
    case 1:
        request = RequestStep::Get(serviceUrl(QStringLiteral("/list.cgi")), authorization + FormHeaders());
        break;
    case 2:
        // The month is named by the Unix time of a moment on its first day, in the year AskedYear
        // gives; the identifier is encoded because it was cut from a page.
        request = RequestStep::Get(
            serviceUrl(QStringLiteral("/cgi-bin/anystat/traffic?id=") + FormEncode(identifier) +
                       QStringLiteral("&range=month&day=") +
                       QString::number(SpeedlinqMonthStart(monthNumber, AskedYear(monthNumber))) +
                       QStringLiteral("&group=mday")),
            authorization);
        break;
    default:
        break;
    }
    ProviderRequest(request);
}

void SpeedlinqGetUsage(const QString &month) {
    RunEntry([&month] {
        core::Context &c = core::ctx();
        core::UsageStats &s = c.stats;
        // Tested before any request, since SpeedlinqRequest would return silently and the steps
        // after it would look for a reply that was never asked for.
        if (!loginFits(c.settings.Login)) {
            ShowStatus(c.texts.TxtInvalidLogin);
            c.app.FetchOK = false;
            return;
        }
        // The authorization token stands for the password: the debug log
        // masks it the same way.
        core::RegisterDebugSecret(SpeedlinqAuthorization(c.settings.Login, c.settings.Password).mid(6));

        SpeedlinqRequest(1, QString(), month);
        LogStep(kDebugName, 1);
        if (!CheckPage(QStringLiteral("Authorization Required"), c.texts.TxtInvalidLogin, false))
            return;
        if (!PageOrFail())
            return;

        QString identifier;
        // Each search starts where the one before ended, and a 0 for not found runs through to the
        // last test. In href="/index?id=42" the positions are 7, 16 and 19, so two characters from
        // 17 give "42"; starting at 7 passes over the "=" after href.
        const int at = vb::InStr(c.PageBuffer, QStringLiteral("/index?id"));
        const int equals = at > 0 ? vb::InStr(at, c.PageBuffer, QStringLiteral("=")) : 0;
        const int quote = equals > 0 ? vb::InStr(equals + 1, c.PageBuffer, QStringLiteral("\"")) : 0;
        if (quote > 0)
            identifier = vb::Mid(c.PageBuffer, equals + 1, quote - equals - 1);

        ShowStatus(c.texts.TxtStatusReadingLog);
        SpeedlinqRequest(2, identifier, month);
        LogStep(kDebugName, 2);
        if (!PageOrFail())
            return;

        ScratchBox box;
        const int lines = TableIntoBox(*box, SpeedlinqCleanHtml);
        // Day rows carry the year that was asked.
        const QString monthYear = AskedMonthSuffix(month);
        AccountLog log;
        // The optional tells a missing total row from one with zero volumes. If several rows
        // match, the last one counts.
        std::optional<QStringList> totalRow;
        QString lastDate;
        for (int i = 1; i <= lines; ++i) {
            const QString line = GetTextBoxLine(*box, i);
            if (line.size() < 2)
                continue;
            const QStringList cells = line.split(QStringLiteral("</td>"), Qt::KeepEmptyParts, Qt::CaseInsensitive);
            if (cells.size() != 4)
                continue;
            // The total row has four cells like a day row, so it is picked out before the day
            // number is tried.
            if (vb::InStr(cells[0], QStringLiteral("total")) > 0) {
                totalRow = cells;
                continue;
            }
            const std::optional<int> day = DayNumber(cells[0]);
            if (!day)
                continue;
            lastDate = TwoDigits(*day) + monthYear;
            // The table has no sum per day, so it is calculated: 1500 and 300 are logged with
            // 1800.
            log.AddRow({lastDate, FigureText(cells[1]), FigureText(cells[2]),
                        vb::InvariantText(vb::Val(cells[1]) + vb::Val(cells[2]))});
        }

        // A table without its total row is no reading of zero traffic.
        if (!totalRow) {
            FailUnreachable();
            return;
        }
        // The total adds the two volume cells of the total row; the second of them alone is the
        // upstream figure.
        s.UsedTotal = vb::InvariantText(vb::Val((*totalRow)[1]) + vb::Val((*totalRow)[2]));
        s.UsedUpstream = FigureText((*totalRow)[2]);
        // A table with a total but no day rows leaves the saved date as it was.
        if (!lastDate.isEmpty())
            s.Date = lastDate;
        c.app.FetchOK = true;
        log.Finish(kLogKey);
    });
}

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kSpeedlinqModule;
// The fetch takes a month, so the plain entry is null and the month entry is set.
const ProviderDispatch kSpeedlinqModule = {"Speedlinq", "SpeedlinqGetUsage", MonthUse::Month, true,
                                           nullptr,     &SpeedlinqGetUsage};

} // namespace providers
