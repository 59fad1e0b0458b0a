/*
 * Reads upload and download volumes per period from an overview page that is reached through a
 * sign-on. Xs4allGetUsage sends the sign-on, takes three form values from its reply and needs them
 * to ask for the overview, so the two steps cannot change places. Replies arrive in the shared
 * PageBuffer; the overview is stripped and cleaned there and then split into rows by
 * Xs4allReadOverview. The used volumes come from the last row kept, and nothing is stored unless
 * at least one row was read.
 */
#include "providers/pro_nl_xs4all.h"

#include "base/propercase.h"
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
#include "providers/page_reading.h"

#include <QLocale>

namespace providers {

namespace {

const QString kServiceSite = QStringLiteral("Xs4allnlServiceSite");
const QString kLogKey = QStringLiteral("Xs4allnl");
const QString kDebugName = QStringLiteral("Xs4allnl");
constexpr int kRequestTimeoutSeconds = 60;
constexpr int32_t kPauseSeconds = 5;

QString siteUrl(const QString &pathAndQuery) {
    return core::HostUrl(kServiceSite, pathAndQuery, QStringLiteral("https"));
}

// The value of a form field written name="field" value="...">.
std::optional<QString> formValue(const QString &page, const QString &field) {
    // The match is exact: name, one blank, then value, with letter case counting. The value runs
    // up to the next quote followed by ">", so name="user" value="42"> gives "42".
    const QString mark = QStringLiteral("name=\"") + field + QStringLiteral("\" value=\"");
    const qsizetype at = page.indexOf(mark, 0, Qt::CaseSensitive);
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + mark.size();
    const qsizetype end = page.indexOf(QStringLiteral("\">"), start, Qt::CaseSensitive);
    if (end < 0)
        return std::nullopt;
    return page.mid(start, end - start);
}

} // namespace

QString Xs4allCleanHtml(QString &text) {
    ReplaceUntilGone(text, QStringLiteral("\t"), QStringLiteral(" "));
    // The page's own line breaks are not needed, as rows are later split at "</tr>".
    ReplaceUntilGone(text, QStringLiteral("\n"), QString());
    ReplaceUntilGone(text, QStringLiteral("&nbsp;"), QString());
    // Runs of blanks are folded last because the steps before can create new ones.
    ReplaceUntilGone(text, QStringLiteral("  "), QStringLiteral(" "));
    return text;
}

// Gives all three values or none; the caller takes nullopt as a refused sign-on. It needs the
// reply with its form tags, before any stripping.
std::optional<Xs4allForm> Xs4allFormValues(const QString &page) {
    const std::optional<QString> service = formValue(page, QStringLiteral("service"));
    const std::optional<QString> user = formValue(page, QStringLiteral("user"));
    const std::optional<QString> pakketvorm = formValue(page, QStringLiteral("pakketvorm"));
    if (!service || !user || !pakketvorm)
        return std::nullopt;
    return Xs4allForm{*service, *user, *pakketvorm};
}

Xs4allReading Xs4allReadOverview(const QString &cleanedPage) {
    Xs4allReading reading;
    const QString rowsText = vb::ReplaceCI(cleanedPage, QStringLiteral("</tr>"), QStringLiteral("\r\n"));
    for (const QString &line : RowLines(rowsText)) {
        if (line.size() < 2)
            continue;
        // Four cells closed by "</td>" split into five parts, the fifth being whatever follows the
        // last one.
        const QStringList cells = line.split(QStringLiteral("</td>"), Qt::KeepEmptyParts, Qt::CaseInsensitive);
        // A row is wanted when its first cell starts with text, for which Val gives 0; rows that
        // start with a number are skipped, and so is the heading with "periode".
        if (cells.size() != 5 || vb::Val(cells[0]) != 0 ||
            cells[0].contains(QLatin1String("periode"), Qt::CaseInsensitive))
            continue;
        // The page's figures are converted to a unit 1024 times smaller: "1.5" becomes "1536". A
        // cell without a leading number counts as 0.
        const std::optional<QString> upload = WholeText(vb::Val(cells[1]) * 1024);
        const std::optional<QString> download = WholeText(vb::Val(cells[2]) * 1024);
        if (!upload || !download)
            continue;
        // Added from the two converted texts, so that the three figures of a log row agree: 1536
        // and 2048 give 3584.
        const std::optional<QString> total = WholeText(upload->toDouble() + download->toDouble());
        if (!total)
            continue;
        // Overwritten by each row that is kept, so the last one on the page supplies the used
        // volumes. A skipped row changes nothing.
        reading.usedTotal = *total;
        reading.usedUpstream = *upload;
        reading.rows << QStringList{vb::ProperCase(cells[0].trimmed()), *upload, *download, *total};
    }
    return reading;
}

void Xs4allRequest(int16_t step, const Xs4allForm &form) {
    const core::Context &c = core::ctx();
    const QString headers = FormHeaders();
    RequestStep request;
    switch (step) {
    case 1:
        // The account travels in the query, so both parts are encoded; a "&" in a password would
        // otherwise end the value early.
        request = RequestStep::Get(siteUrl(QStringLiteral("/?authuser=") + FormEncode(c.settings.Login) +
                                           QStringLiteral("&authpass=") + FormEncode(c.settings.Password)),
                                   headers);
        break;
    case 2:
        request = RequestStep::Get(siteUrl(QStringLiteral("/?mod=datatransfer&mod=overview&service=") +
                                           FormEncode(form.service) + QStringLiteral("&pakketvorm=") +
                                           FormEncode(form.pakketvorm) + QStringLiteral("&user=") +
                                           FormEncode(form.user)),
                                   headers);
        break;
    default:
        break;
    }
    ProviderRequest(request);
}

void Xs4allGetUsage() {
    RunEntry([] {
        core::Context &c = core::ctx();
        core::UsageStats &s = c.stats;
        // The control may be absent, hence the test. The timeout is set before the first request
        // and is not put back here.
        if (platform::InetControl *inet = Frame().Inet)
            inet->RequestTimeout = kRequestTimeoutSeconds;

        Xs4allRequest(1);
        LogStep(kDebugName, 1);
        if (!PageArrived())
            return FailFetch(lang::ServerUnreachableText());
        // A refused sign-on answers without the form that leads on.
        const std::optional<Xs4allForm> form = Xs4allFormValues(c.PageBuffer);
        if (!form)
            return FailFetch(c.texts.TxtInvalidLogin);

        ShowStatus(c.texts.TxtStatusReadingLog);
        // The overview is requested twice and only the second reply is read; a failure in either
        // pass ends the fetch before anything is stored.
        for (int pass = 0; pass < 2; ++pass) {
            Xs4allRequest(2, *form);
            LogStep(kDebugName, 2);
            if (!PageArrived())
                return FailFetch(lang::ServerUnreachableText());
        }
        core::WaitSeconds(kPauseSeconds);

        // The closing row and cell tags must survive the stripping, because Xs4allReadOverview
        // splits the page at them.
        QString page = StripTags(c.PageBuffer, QStringLiteral("/tr,/td"));
        c.PageBuffer = Xs4allCleanHtml(page);
        // Only the box gets the line breaks; PageBuffer keeps "</tr>", which Xs4allReadOverview
        // replaces itself.
        FillScratchBox(vb::ReplaceCI(c.PageBuffer, QStringLiteral("</tr>"), QStringLiteral("\r\n")));
        const Xs4allReading reading = Xs4allReadOverview(c.PageBuffer);
        if (reading.rows.isEmpty())
            return FailFetch(lang::ServerUnreachableText());

        AccountLog log;
        for (const QStringList &row : reading.rows)
            log.AddRow(row);
        s.UsedTotal = reading.usedTotal;
        s.UsedUpstream = reading.usedUpstream;
        // This is the day of the fetch in the short format of the default locale, not a date taken
        // from the page.
        s.Date = QLocale().toString(c.clock->now().date(), QLocale::ShortFormat);
        c.app.FetchOK = true;
        log.Finish(kLogKey);
    });
}

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kXs4allnlModule;
// No month is passed, so the function stands in the slot without a parameter and the month slot is
// null.
const ProviderDispatch kXs4allnlModule = {"Xs4allnl", "Xs4allGetUsage", MonthUse::None, true, &Xs4allGetUsage, nullptr};

} // namespace providers
