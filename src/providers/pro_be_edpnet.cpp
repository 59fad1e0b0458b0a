#include "providers/pro_be_edpnet.h"

#include "base/values.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "core/timeutils.h"
#include "lang/language.h"
#include "platform/inet.h"
#include "providers/account_log.h"
#include "providers/dispatch.h"
#include "providers/frame.h"
#include "providers/page_helpers.h"

#include <cmath>
#include <optional>

namespace providers {

namespace {

const QString kMainSite = QStringLiteral("EdpnetMainSite");
const QString kDetailSite = QStringLiteral("EdpnetTrafficDetailSite");
const QString kLogKey = QStringLiteral("Edpnet");
const QString kDebugName = QStringLiteral("Edpnet");
const QString kMaxTotal = QStringLiteral("102400");
constexpr int kRequestTimeoutSeconds = 60;

// Replaces find (any letter case) until the text no longer holds it.
void replaceAll(QString &text, const QString &find, const QString &with) {
    while (vb::InStr(text, find) > 0)
        text = vb::ReplaceCI(text, find, with);
}

// One row of the traffic table, figures in whole MB.
struct TrafficRow {
    QString date;
    double download = 0;
    double upload = 0;
    double total = 0;
};

// A row of the cleaned table split into its cells: seven cells (the last
// one what follows the sixth cell's end), the first a date of 8 characters,
// the four traffic figures numbers. Off-peak traffic (cells 3 and 4) counts
// at half.
std::optional<TrafficRow> readRow(const QStringList &cells) {
    if (cells.size() != 7)
        return std::nullopt;
    TrafficRow row;
    row.date = cells[0].trimmed();
    if (row.date.size() != 8)
        return std::nullopt;
    std::optional<double> figures[4];
    for (int i = 0; i < 4; ++i) {
        figures[i] = vb::ToDouble(cells[i + 1]);
        if (!figures[i])
            return std::nullopt;
    }
    row.download = vb::Round(*figures[0] + *figures[2] / 2);
    row.upload = vb::Round(*figures[1] + *figures[3] / 2);
    row.total = vb::Round(row.download + row.upload);
    if (!std::isfinite(row.total))
        return std::nullopt;
    return row;
}

// PeriodDay and Period for a period restarting on resetDay, and the whole
// percentage of the period gone (kept when the dates cannot be formed).
void setPeriod(int16_t resetDay) {
    core::UsageStats &s = core::ctx().stats;
    const core::PeriodDates dates = core::GetPeriodDate(QStringLiteral("nearestOccurence"), resetDay);
    s.PeriodDay = dates[0];
    s.Period = dates[1];
    const std::optional<double> day = vb::ToDouble(s.PeriodDay);
    const std::optional<double> length = vb::ToDouble(s.Period);
    if (day && length && *length != 0)
        s.PeriodPercentage = vb::InvariantText(std::floor(*day * 100 / *length));
}

} // namespace

QString EdpnetCleanHtml(QString &text) {
    replaceAll(text, QStringLiteral("\t"), QStringLiteral(" "));
    replaceAll(text, QStringLiteral("\n"), QString());
    replaceAll(text, QStringLiteral("&nbsp;"), QString());
    replaceAll(text, QStringLiteral("."), QString());
    replaceAll(text, QStringLiteral("  "), QStringLiteral(" "));
    return text;
}

void EdpnetRequest(int16_t step, const QString &arg1, const QString &arg2) {
    const core::Context &c = core::ctx();
    const QString headers = FormHeaders(true);
    const QString http = QStringLiteral("http");
    RequestStep request;
    switch (step) {
    case 1:
        request = RequestStep::Get(core::HostUrl(kMainSite,
                                                 QStringLiteral("/traffic2.aspx?R=1&ID=") + FormEncode(c.settings.Login) +
                                                     QStringLiteral("&PWD=") + FormEncode(c.settings.Password),
                                                 http),
                                   headers);
        break;
    case 2:
        request = RequestStep::Post(core::HostUrl(kDetailSite, QStringLiteral("/trafficDetail3.aspx"), http),
                                    QStringLiteral("__EVENTARGUMENT=&__EVENTTARGET=") + FormEncode(arg2) +
                                        QStringLiteral("&__VIEWSTATE=&__VIEWSTATE_ID=") + FormEncode(arg1),
                                    headers);
        break;
    case 3:
        request = RequestStep::Get(core::HostUrl(kMainSite, QStringLiteral("/controlpanel.aspx"), http), headers);
        break;
    case 4:
        request = RequestStep::Get(core::HostUrl(kMainSite, QStringLiteral("/trafficDetail3.aspx"), http), headers);
        break;
    default:
        break;
    }
    ProviderRequest(request);
}

void EdpnetGetUsage() {
    RunEntry([] {
        core::Context &c = core::ctx();
        core::UsageStats &s = c.stats;
        if (platform::InetControl *inet = Frame().Inet)
            inet->RequestTimeout = kRequestTimeoutSeconds;
        ShowStatus(c.texts.TxtStatusReadingData);
        // The new log takes the old one's place only once the fetch has read
        // its rows.
        AccountLog log;

        EdpnetRequest(1);
        LogStep(kDebugName, 1);
        const QString firstPage = c.PageBuffer;

        const QString viewStateId = GetBetween(c.PageBuffer, QStringLiteral("value=\""), QStringLiteral("\""),
                                               QStringLiteral("__VIEWSTATE_ID"));
        QString target = GetBetween(c.PageBuffer, QStringLiteral("javascript:__doPostBack('"), QStringLiteral("'"));
        target.replace(QLatin1Char('$'), QLatin1Char(':'));
        if (target != QLatin1String("Error")) {
            EdpnetRequest(2, viewStateId, target);
            LogStep(kDebugName, 3);
            c.PageBuffer = firstPage + c.PageBuffer;
        }

        QString page = StripTags(c.PageBuffer, QStringLiteral("/tr,/td"));
        c.PageBuffer = EdpnetCleanHtml(page);

        QList<TrafficRow> rows;
        int16_t startDay = 0;
        for (const QString &tableRow : c.PageBuffer.split(QStringLiteral("</tr>"), Qt::KeepEmptyParts,
                                                          Qt::CaseInsensitive)) {
            const QStringList cells = tableRow.split(QStringLiteral("</td>"), Qt::KeepEmptyParts, Qt::CaseInsensitive);
            const std::optional<TrafficRow> row = readRow(cells);
            if (!row)
                continue;
            // The period restarts on the day of the last row's date.
            const std::optional<int16_t> day = vb::ToInt(cells[0].section(QLatin1Char('-'), 0, 0));
            if (day && *day != 0)
                startDay = *day;
            rows << *row;
        }

        // A page without a single traffic row (a refused login, a site that
        // did not answer) is no reading of zero traffic.
        if (rows.isEmpty()) {
            c.app.FetchOK = false;
            ShowStatus(lang::ServerUnreachableText());
            return;
        }

        double usedTotal = 0;
        double usedUpstream = 0;
        for (const TrafficRow &row : rows) {
            usedTotal += row.total;
            usedUpstream += row.upload;
            log.AddRow({row.date, vb::InvariantText(row.download), vb::InvariantText(row.upload),
                        vb::InvariantText(row.total)});
        }
        s.Date = rows.first().date;
        s.UsedTotal = vb::InvariantText(usedTotal);
        s.UsedUpstream = vb::InvariantText(usedUpstream);
        s.MaxTotal = kMaxTotal;
        s.Total = vb::InvariantText(vb::Round(usedTotal / vb::Val(kMaxTotal) * 100));
        setPeriod(startDay);
        c.app.FetchOK = true;

        ShowStatus(c.texts.TxtStatusReadingLog);
        log.Finish(kLogKey);
    });
}

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kEdpnetModule;
const ProviderDispatch kEdpnetModule = {"Edpnet", "EdpnetGetUsage", MonthUse::None, true, &EdpnetGetUsage, nullptr};

} // namespace providers
