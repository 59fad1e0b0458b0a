/*
 * Serves two provider keys with one flow: the current key selects the host of each request and
 * names the log. The sign-on reply is searched for the account's connection, whose option value is
 * posted back before the month's traffic table is asked for. The table is cleaned into a scratch
 * box and read line by line, the number of cells telling limit, total and day rows apart. Results
 * are collected in locals and reach the shared statistics only when a total row was seen.
 */
#include "providers/pro_nl_solcon.h"

#include "base/values.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "providers/account_log.h"
#include "providers/dispatch.h"
#include "providers/frame.h"
#include "providers/month_pages.h"
#include "providers/page_helpers.h"

namespace providers {

namespace {

const QString kSolconSite = QStringLiteral("SolconCustomerSite");
const QString kFilternetSite = QStringLiteral("FilternetCustomerSite");
const QString kDebugName = QStringLiteral("Solcon");

// The leading ">" ties a name to the end of a tag, so it matches displayed text directly after the
// tag. The order is the order of preference when several names occur.
const char *const kConnectionNames[] = {">ADSL Connect", ">ADSL Lite",   ">ADSL Start",
                                        ">ADSL Office",  ">SDSL Office", ">SDSL Connect"};

QString siteUrl(const QString &pathAndQuery) {
    const bool filternet = core::ctx().settings.ProviderKey == QLatin1String("Filternet");
    return core::HostUrl(filternet ? kFilternetSite : kSolconSite, pathAndQuery, QStringLiteral("http"));
}

} // namespace

QString SolconPackName(const QString &text) {
    qsizetype at = -1;
    for (const char *name : kConnectionNames) {
        at = text.indexOf(QLatin1String(name), 0, Qt::CaseInsensitive);
        if (at >= 0)
            break;
    }
    if (at < 0)
        return QString();
    // The search runs backwards from the name, so it finds the nearest "value=" before it and not
    // that of an earlier option. For "<option value='ab12'>ADSL Lite" the result is "ab12".
    const qsizetype value = text.lastIndexOf(QLatin1String("value="), at, Qt::CaseInsensitive);
    if (value < 0)
        return QString();
    const qsizetype open = text.indexOf(QLatin1Char('\''), value);
    // A missing opening quote is passed on as -1, so one test below covers both quotes.
    const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('\''), open + 1);
    if (close < 0)
        return QString();
    return text.mid(open + 1, close - open - 1);
}

QString SolconCleanHtml(QString &text) { return CleanTotalTable(text); }

void SolconRequest(int16_t step, const QString &month, const QString &selection) {
    const core::Context &c = core::ctx();
    // The month is copied because TakeCurrentMonth works on its argument; it must run before
    // MonthNumber, which needs "-1" resolved.
    QString asked = month;
    TakeCurrentMonth(asked);
    const int monthNumber = MonthNumber(asked);
    const QString headers = FormHeaders();
    RequestStep request;
    switch (step) {
    case 1:
        request = RequestStep::Post(siteUrl(QStringLiteral("/index.php")),
                                    QStringLiteral("&f_user=") + FormEncode(c.settings.Login) +
                                        QStringLiteral("&f_pass=") + FormEncode(c.settings.Password) +
                                        QStringLiteral("&submit=Log+In"),
                                    headers);
        break;
    case 2:
        request = RequestStep::Post(siteUrl(QStringLiteral("/index.php")),
                                    QStringLiteral("gebruikersnaam_sid=") + FormEncode(selection), headers);
        break;
    case 3:
        // The year follows from the month number: month 11 asked in March 2024 is sent as year
        // 2023, month 11.
        request = RequestStep::Get(siteUrl(QStringLiteral("/?module=traffic&jaar=") +
                                           QString::number(AskedYear(monthNumber)) + QStringLiteral("&maand_=") +
                                           TwoDigits(monthNumber)),
                                   headers);
        break;
    default:
        break;
    }
    ProviderRequest(request);
}

void SolconGetUsage(const QString &month) {
    RunEntry([&month] {
        core::Context &c = core::ctx();
        core::UsageStats &s = c.stats;

        SolconRequest(1, month);
        LogStep(kDebugName, 1);
        // The refusal is tested before the general page check so that the user sees the
        // invalid-login text.
        if (!CheckPage(QStringLiteral("gebruikersnaam en/of wachtwoord"), c.texts.TxtInvalidLogin, false))
            return;
        if (!PageOrFail())
            return;

        QString selection;
        // Positions count from 1, and 0 means not found. The search is limited to the text from
        // the field name up to the end of its form; without both marks the selection stays empty
        // and step 2 is sent with an empty value.
        const int from = vb::InStr(c.PageBuffer, QStringLiteral("gebruikersnaam"));
        const int formEnd = from > 0 ? vb::InStr(from, c.PageBuffer, QStringLiteral("</form>")) : 0;
        if (formEnd > 0)
            selection = SolconPackName(vb::Mid(c.PageBuffer, from, formEnd - from));

        SolconRequest(2, month, selection);
        LogStep(kDebugName, 2);
        if (!PageOrFail())
            return;
        ShowStatus(c.texts.TxtStatusReadingLog);
        SolconRequest(3, month);
        LogStep(kDebugName, 3);
        if (!PageOrFail())
            return;

        ScratchBox box;
        const int lines = TableIntoBox(*box, SolconCleanHtml);
        // Day rows carry the year that was asked.
        const QString monthYear = AskedMonthSuffix(month);
        AccountLog log;
        QString maxTotal;
        double usedTotal = 0;
        bool totalSeen = false;
        QString lastDate;
        for (int i = 1; i <= lines; ++i) {
            const QString line = GetTextBoxLine(*box, i);
            if (line.size() < 2)
                continue;
            // A split that keeps empty parts gives at least one cell, so cells[0] is always there.
            const QStringList cells = line.split(QStringLiteral("</td>"), Qt::KeepEmptyParts, Qt::CaseInsensitive);
            if (vb::InStr(cells[0], QStringLiteral("fair use")) > 0) {
                if (cells.size() < 2)
                    continue;
                // The figure is multiplied by 1024, so 10 becomes 10240. It replaces a limit
                // already taken from a connection row, and the isEmpty test below stops a later
                // connection row from replacing it: the fair-use figure wins in either order.
                maxTotal = vb::InvariantText(vb::Val(cells[1]) * 1024);
            }
            const QString first = cells[0].trimmed();
            // The heading row also has six cells and is told apart by its first one. Only the
            // first connection row sets the limit; later ones fail the five-cell test.
            if (cells.size() == 6 && maxTotal.isEmpty() && first != QLatin1String("Gebruikersnaam")) {
                maxTotal = FigureText(cells[4]);
                continue;
            }
            if (cells.size() != 5)
                continue;
            if (first == QLatin1String("Totaal")) {
                // Several total rows are added up; the volume is in the same column as the day
                // rows' total.
                usedTotal += vb::Val(cells[3]);
                totalSeen = true;
                continue;
            }
            const std::optional<int> day = DayNumber(cells[0]);
            if (!day)
                continue;
            // Day 7 of May 2024 becomes "07/05/2024". The last day row in page order leaves its
            // date for the statistics.
            lastDate = TwoDigits(*day) + monthYear;
            log.AddRow({lastDate, FigureText(cells[1]), FigureText(cells[2]), FigureText(cells[3])});
        }

        // A table without its total row is no reading of zero traffic.
        if (!totalSeen) {
            FailUnreachable();
            return;
        }
        s.UsedTotal = vb::InvariantText(usedTotal);
        // Without a limit row this empties the earlier limit, unlike Date and Total, which keep
        // their content when there is nothing new.
        s.MaxTotal = maxTotal;
        if (!lastDate.isEmpty())
            s.Date = lastDate;
        if (const std::optional<QString> total = Percentage(s.UsedTotal, s.MaxTotal))
            s.Total = *total;
        c.app.FetchOK = true;
        // The log goes under the current provider key, so Solcon and Filternet do not overwrite
        // each other's.
        log.Finish(c.settings.ProviderKey);
    });
}

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kSolconModule;
const ProviderDispatch kSolconModule = {"Solcon", "SolconGetUsage", MonthUse::Month, true, nullptr, &SolconGetUsage};

// Filternet's site is Solcon's.
extern const ProviderDispatch kFilternetModule;
// The same entry serves this key; siteUrl reads the key at run time to pick the host.
const ProviderDispatch kFilternetModule = {"Filternet", "SolconGetUsage", MonthUse::Month,
                                           true,        nullptr,          &SolconGetUsage};

} // namespace providers
