/*
 * Fetches usage in two POSTs, the sign-on and then the choice of the overview; the second carries
 * no account and relies on the first. The reply in the shared context's PageBuffer is stripped to
 * its row and cell ends, cleaned, and read into an HccnetReading. The statistics and the account
 * log are written only once that reading holds a row, so the failure exits before it leave both
 * alone.
 */
#include "providers/pro_nl_hccnet.h"

#include "base/propercase.h"
#include "base/values.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "providers/account_log.h"
#include "providers/dispatch.h"
#include "providers/frame.h"
#include "providers/page_helpers.h"
#include "providers/page_reading.h"

#include <optional>

namespace providers {

namespace {

const QString kCustomerSite = QStringLiteral("HccnetCustomerSite");
const QString kLogKey = QStringLiteral("Hccnet");
const QString kDebugName = QStringLiteral("HCCnet");

QString siteUrl(const QString &path) { return core::HostUrl(kCustomerSite, path, QStringLiteral("https")); }

} // namespace

QString HccnetCleanHtml(QString &text) {
    ReplaceUntilGone(text, QStringLiteral("\t"), QStringLiteral(" "));
    // The page's own line feeds must go before "</tr>" becomes CR LF; the other way round, the row
    // breaks would lose their line feeds.
    ReplaceUntilGone(text, QStringLiteral("\n"), QString());
    ReplaceUntilGone(text, QStringLiteral("&nbsp;"), QString());
    ReplaceUntilGone(text, QStringLiteral("</tr>"), QStringLiteral("\r\n"));
    ReplaceUntilGone(text, QStringLiteral("  "), QStringLiteral(" "));
    ReplaceUntilGone(text, QStringLiteral("| |"), QStringLiteral("|"));
    return text;
}

HccnetReading HccnetReadOverview(const QString &cleanedPage) {
    HccnetReading reading;
    // Text from HccnetCleanHtml has no "</tr>" left, so this changes nothing for it; it splits
    // rows for a caller whose text still has the tags.
    const QString rowsText = vb::ReplaceCI(cleanedPage, QStringLiteral("</tr>"), QStringLiteral("\r\n"));
    for (const QString &line : RowLines(rowsText)) {
        if (line.size() < 2)
            continue;
        QStringList cells = line.split(QStringLiteral("</td>"), Qt::KeepEmptyParts, Qt::CaseInsensitive);
        // Three closing cell tags give four pieces, the last being what follows the final tag: "1
        // mei</td>1,024</td>200</td>" passes, with download 1024, upload 200 and total 1224.
        if (cells.size() != 4)
            continue;
        const QString date = vb::ProperCase(cells[0]);
        // The comma is removed in the cell itself before the number is read, so "1,024" is read as
        // "1024"; this is why cells is not const.
        const double download = vb::Val(cells[1].remove(QLatin1Char(',')));
        const double upload = vb::Val(cells[2].remove(QLatin1Char(',')));
        const std::optional<QString> downloadText = WholeText(download);
        const std::optional<QString> uploadText = WholeText(upload);
        // The total adds the two numbers as read, not their texts.
        const std::optional<QString> totalText = WholeText(download + upload);
        // A line lacking any of the three texts is dropped whole, which also makes the
        // dereferences below valid.
        if (!downloadText || !uploadText || !totalText)
            continue;
        // Rows is still empty until a line passes all the tests, so skipped heading lines do not
        // use up the place of the first data row.
        if (reading.rows.isEmpty()) {
            reading.usedTotal = *totalText;
            reading.usedUpstream = *uploadText;
            reading.date = date;
        }
        reading.rows << QStringList{date, *downloadText, *uploadText, *totalText};
    }
    return reading;
}

void HccnetRequest(int16_t step) {
    const core::Context &c = core::ctx();
    const QString headers = FormHeaders(true);
    RequestStep request;
    switch (step) {
    case 1:
        // Login and password are form-encoded so that an "&" or "=" in them cannot split the body
        // into other fields.
        request = RequestStep::Post(siteUrl(QStringLiteral("/mijngegevens/index/login.cfm")),
                                    QStringLiteral("hcclidnummer=") + FormEncode(c.settings.Login) +
                                        QStringLiteral("&hcccode=") + FormEncode(c.settings.Password) +
                                        QStringLiteral("&dienst=geen&herkomst=&login=log+in HTTP/1.1"),
                                    headers);
        break;
    case 2:
        request = RequestStep::Post(siteUrl(QStringLiteral("/mijngegevens/adsl/act_adsl_keuze.cfm")),
                                    QStringLiteral("radioadsl=dataverbruik&Volgende=Volgende"), headers);
        break;
    default:
        break;
    }
    ProviderRequest(request);
}

void HccnetGetUsage() {
    RunEntry([] {
        core::Context &c = core::ctx();
        core::UsageStats &s = c.stats;

        HccnetRequest(1);
        LogStep(kDebugName, 1);
        if (!PageArrived())
            return FailFetch(lang::ServerUnreachableText());

        ShowStatus(c.texts.TxtStatusReadingLog);
        HccnetRequest(2);
        LogStep(kDebugName, 2);
        if (!PageArrived())
            return FailFetch(lang::ServerUnreachableText());

        // The end tags named here are the ones the later steps look for: "/tr" for the lines,
        // "/td" for the cells.
        QString page = StripTags(c.PageBuffer, QStringLiteral("/tr,/td"));
        c.PageBuffer = HccnetCleanHtml(page);
        FillScratchBox(c.PageBuffer);

        // The site says nothing of a refused sign-on: a page without a single
        // data row is no reading of zero usage.
        const HccnetReading reading = HccnetReadOverview(c.PageBuffer);
        if (reading.rows.isEmpty())
            return FailFetch(lang::ServerUnreachableText());

        AccountLog log;
        for (const QStringList &row : reading.rows)
            log.AddRow(row);
        // From here on there is no failure exit, so the figures, the success flag and the log are
        // set together.
        s.UsedTotal = reading.usedTotal;
        s.UsedUpstream = reading.usedUpstream;
        s.Date = reading.date;
        c.app.FetchOK = true;
        log.Finish(kLogKey);
    });
}

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kHccnetModule;
// With MonthUse::None the entry without a month argument is filled and the month entry stays null.
const ProviderDispatch kHccnetModule = {"Hccnet", "HccnetGetUsage", MonthUse::None, true, &HccnetGetUsage, nullptr};

} // namespace providers
