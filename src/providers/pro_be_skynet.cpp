/*
 * Reads a month's volume, volume packs and connection history from a customer site and, on a
 * separate call, the webspace use from another service. SkynetGetUsage stores the figures of the
 * volume page first and only then fetches the history, whose rows fill the account log. Requests
 * replace the shared PageBuffer, so whatever is needed from a page is read before the next
 * request. FetchOK is set once the volume page has been read and can still be lowered by a zero
 * limit or an unreadable history total.
 */
#include "providers/pro_be_skynet.h"

#include "base/values.h"
#include "core/context.h"
#include "core/debuglog.h"
#include "core/hosts.h"
#include "core/interfaces.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "core/timeutils.h"
#include "lang/language.h"
#include "providers/account_log.h"
#include "providers/dispatch.h"
#include "providers/frame.h"
#include "providers/module_figures.h"
#include "providers/page_helpers.h"

#include <QLocale>
#include <cmath>

namespace providers {

namespace {

const QString kCustomerSite = QStringLiteral("SkynetCustomerSite");
const QString kWebspaceService = QStringLiteral("SkynetWebspaceService");
const QString kLogKey = QStringLiteral("Skynet");
const QString kDebugName = QStringLiteral("Skynet");
const QString kPackSize = QStringLiteral("5120");
constexpr double kCompensation = 5120;
constexpr int kWaitSeconds = 5;

// Marks of the pages.
const QString kPleaseWait = QStringLiteral("Gelieve even te wachten tijdens de behandeling");
const QString kSiteMark = QStringLiteral("Belgacom");
const QString kMonthVolume = QStringLiteral("Gebruikt volume voor deze maand");
const QString kStrongEnd = QStringLiteral("</strong>");
const QString kLimit = QStringLiteral("van de beschikbare");
const QString kPacksLeft = QStringLiteral("U heeft nog recht op");
const QString kRunningPack = QStringLiteral("Gebruikt volume voor het lopende Volume Pack");
const QString kTotalMark = QStringLiteral("Totaal");
const QString kSiteAddress = QStringLiteral("Eerste adres van de site");
const QString kDiskAvailable = QStringLiteral("Diskspace available with your subscription");
const QString kDiskUsed = QStringLiteral("Diskspace already in use");
const QString kKbytes = QStringLiteral("Kbytes");

QString customerUrl(const QString &path) { return core::HostUrl(kCustomerSite, path, QStringLiteral("https")); }

bool holds(const QString &text, const QString &mark) { return vb::InStr(text, mark) > 0; }

// A figure of a page read as a whole number of MB, in the kept form.
QString roundedText(const QString &mb) { return vb::InvariantText(vb::Round(vb::Val(mb))); }

void setPercentage(QString &field, const QString &used, const QString &max) {
    if (const std::optional<QString> percent = PercentText(used, max))
        field = *percent;
}

// The "please wait" page: shown once, the step asked again after the wait.
// True when the page was such a page.
bool waitOutInterstitial(int16_t step, const QString &month) {
    // CheckPage with false passes when the text is absent, so a pass means there is nothing to
    // wait for. Only one repeat is made; if the wait page comes back, the caller's own checks have
    // to deal with it.
    if (CheckPage(kPleaseWait, lang::ServerUnreachableText(), false))
        return false;
    core::WaitSeconds(kWaitSeconds);
    SkynetRequest(step, month);
    LogStep(kDebugName, step);
    return true;
}

// The number GetBetween finds between the marks (its locale text) read back;
// nullopt when none can be cut.
std::optional<double> numberBetween(const QString &text, const QString &startMark, const QString &endMark) {
    return vb::ToDouble(GetBetween(text, startMark, endMark, QStringLiteral("-1"), 0));
}

// Puts the saved log back when a fetch brought no new rows; without settingsEffects it does
// nothing.
void reloadLog() {
    if (core::SettingsEffects *effects = core::ctx().settingsEffects)
        effects->LoadProviderLog(kLogKey);
}

// The connection history of the month, cleaned, into the log; false (with
// the reading-log failure shown) when the page holds no readable total, which
// also fails the fetch, or no "Totaal" line, which leaves the volume page's
// figures standing and the log as it was.
bool readHistory(AccountLog &log) {
    core::Context &c = core::ctx();
    core::UsageStats &s = c.stats;
    // The bold total is cut before the page is cleaned and stripped, because StripTags below
    // removes the bold tags that delimit it.
    const std::optional<double> total = SkynetSplitUnit(
        GetBetween(c.PageBuffer, QStringLiteral("<b>"), QStringLiteral("</b>"), kMonthVolume));
    if (!total || !holds(c.PageBuffer, kMonthVolume)) {
        c.app.FetchOK = false;
        ShowStatus(c.texts.TxtErrorReadingLog);
        return false;
    }
    s.LogTotal = vb::InvariantText(*total);

    SkynetCleanHtml(c.PageBuffer);
    if (!holds(c.PageBuffer, kTotalMark)) {
        ShowStatus(c.texts.TxtErrorReadingLog);
        return false;
    }

    c.PageBuffer = StripTags(c.PageBuffer, QStringLiteral("/td,/tr"));
    const QStringList rows = c.PageBuffer.split(QStringLiteral("</tr>"), Qt::KeepEmptyParts, Qt::CaseInsensitive);
    for (const QString &row : rows) {
        if (row.size() < 2)
            continue;
        QStringList cells = row.split(QStringLiteral("</td>"), Qt::KeepEmptyParts, Qt::CaseInsensitive);
        // Nine closing cell tags give ten parts, and this count makes the indexes 0 to 6 used
        // below valid. Requiring "Kb" in part 4 leaves out rows, such as headings, that show no
        // volume there.
        if (cells.size() != 10 || !holds(cells[4], QStringLiteral("Kb")))
            continue;
        for (const int i : {0, 2, 4, 6})
            ReplaceUntilGone(cells[i], QStringLiteral("  "), QStringLiteral(" "));
        const QString when = cells[0].trimmed();
        log.AddRow({when, cells[2].trimmed(), SkynetToMB(cells[4]), SkynetToMB(cells[6])});
        s.Date = vb::Left(when, 10);
    }
    return true;
}

} // namespace

// Removes the opening strong tag but leaves the closing one, which SkynetGetUsage needs as the end
// mark of its volumes. The opening tag has to go so that the text after a mark starts with the
// figure and not with a tag that vb::Val can't read. Line breaks are dropped, not turned into
// blanks, so text split over two lines is joined.
QString SkynetCleanHtml(QString &text) {
    const QString removed[] = {
        QStringLiteral("<TD class=\"bg02\" align=\"center\">"),
        QStringLiteral("<TD class=\"bg05\" align=\"center\">"),
        QStringLiteral("<td class=\"bg11\"><img src=\"pics/spacer.gif\" width=\"1\" height=\"1\">"),
        QStringLiteral("<TR align=\"center\" height=\"15px\">"),
    };
    for (const QString &tag : removed)
        text = vb::ReplaceCI(text, tag, QString());
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    text = vb::ReplaceCI(text, QStringLiteral("<STRONG>"), QString());
    return text;
}

// Lenient: a part that can't be read counts as 0. For "2 GB 300 MB" gb is 3 and mbAt 10; Left
// gives "2 G", Mid gives " 300 MB", vb::Val stops at the letters, and the result is 300 + 2 * 1024
// = 2348. mbAt is passed as a length, so the cut runs past the figure; without "MB" it is 0 and
// the MB part is empty.
QString SkynetParseVolume(const QString &text) {
    const int gb = vb::InStr(text, QStringLiteral("GB"));
    const int mbAt = vb::InStr(text, QStringLiteral("MB"));
    // Without "GB" the text is a figure in MB.
    if (gb == 0)
        return vb::InvariantText(vb::Val(text));
    const double g = vb::Val(vb::Left(text, gb));
    const double m = vb::Val(vb::Mid(text, gb + 2, mbAt));
    return vb::InvariantText(m + g * 1024);
}

// The strict counterpart of SkynetParseVolume: both parts have to be numbers and their sum finite,
// so a damaged total is told apart from 0. "1GB512MB" splits into "1" and "512MB", the latter is
// cut at "MB", and the result is 1024 + 512 = 1536.
std::optional<double> SkynetSplitUnit(const QString &text) {
    const QStringList parts = text.split(QStringLiteral("GB"), Qt::KeepEmptyParts, Qt::CaseInsensitive);
    if (parts.size() < 2)
        return std::nullopt;
    const std::optional<double> g = vb::ToDouble(parts[0]);
    const std::optional<double> m =
        vb::ToDouble(parts[1].split(QStringLiteral("MB"), Qt::KeepEmptyParts, Qt::CaseInsensitive).value(0));
    if (!g || !m || !std::isfinite(*g * 1024 + *m))
        return std::nullopt;
    return *g * 1024 + *m;
}

QString SkynetToMB(const QString &text) {
    QString t = text;
    // The point separates thousands in these cells, but vb::Val would read it as a decimal mark.
    // "10.240 Kb" becomes 10240 / 1024 = 10 instead of 10.24 / 1024, which rounds to 0.
    t.remove(QLatin1Char('.'));
    if (holds(t, QStringLiteral("Kb")))
        return vb::InvariantText(vb::Round(vb::Val(vb::ReplaceCI(t, QStringLiteral("Kb"), QString())) / 1024));
    if (holds(t, QStringLiteral("Gb")))
        return vb::InvariantText(vb::Round(vb::Val(vb::ReplaceCI(t, QStringLiteral("GB"), QString())) * 1024));
    return vb::InvariantText(vb::Round(vb::Val(t)));
}

void SkynetRequest(int16_t step, const QString &month) {
    const core::Context &c = core::ctx();
    QString monthText = month;
    // "-1" stands for the current month and also moves the check to that month's item, whichever
    // step it is passed with. The items count from 0, so month 3 checks item 2. Only step 3 sends
    // the month text.
    if (monthText == QLatin1String("-1")) {
        const int current = CurrentMonth();
        monthText = QString::number(current);
        core::CheckOnlyMonthItem(current - 1);
    }
    const QString headers = FormHeaders(true);
    RequestStep request;
    switch (step) {
    case 1:
        request = RequestStep::Get(customerUrl(QStringLiteral("/ecare-slf/index.cfm?function=connection.getVolume&language=nl")),
                                   headers);
        break;
    case 2:
        request = RequestStep::Post(customerUrl(QStringLiteral("/ecare-slf/index.cfm?function=connection.getVolume")),
                                    QStringLiteral("fuseaction=CheckLoginConnection&form_login=") +
                                        FormEncode(c.settings.Login) + QStringLiteral("&form_password=") +
                                        FormEncode(c.settings.Password) + QStringLiteral("&language=nl"),
                                    headers);
        break;
    case 3:
        request = RequestStep::Post(
            customerUrl(QStringLiteral("/ecare-slf/index.cfm?function=connection.getHistory&language=nl")),
            QStringLiteral("Month_id=") + FormEncode(monthText), headers);
        break;
    case 5:
        request = RequestStep::Post(
            core::HostUrl(kWebspaceService, QStringLiteral("/cgi-bin/usersecare.cgi"), QStringLiteral("http")),
            QStringLiteral("lang=nl&action=status&agreement=yes&login_or_alias=") +
                FormEncode(c.settings.WebspaceLogin) + QStringLiteral("&password=") +
                FormEncode(c.settings.WebspacePassword) + QStringLiteral("&domain=") +
                FormEncode(c.settings.WebspaceDomain),
            headers);
        break;
    case 6:
        request = RequestStep::Get(customerUrl(QStringLiteral("/ecare-slf/index.cfm?function=login.logoff")), headers);
        break;
    default:
        break;
    }
    ProviderRequest(request);
}

void SkynetGetUsage(const QString &month) {
    RunEntry([&month] {
        core::Context &c = core::ctx();
        core::UsageStats &s = c.stats;

        SkynetRequest(1, month);
        LogStep(kDebugName, 1);
        ShowStatus(c.texts.TxtStatusReadingData);
        SkynetRequest(2, month);
        LogStep(kDebugName, 2);
        // Repeats the volume page (step 1), not the sign-on. The result is not needed, as the
        // checks below judge whichever page is now in PageBuffer.
        waitOutInterstitial(1, month);
        if (!CheckPage(kSiteMark, lang::ServerUnreachableText(), true))
            return;
        // A page without the month's volume has no figures to read.
        if (!holds(c.PageBuffer, kMonthVolume)) {
            c.app.FetchOK = false;
            ShowStatus(lang::ServerUnreachableText());
            return;
        }

        SkynetCleanHtml(c.PageBuffer);
        s.UsedTotal = roundedText(SkynetParseVolume(GetBetween(c.PageBuffer, kMonthVolume, kStrongEnd)));
        // No limit on the page (or none in GB) reads as a limit of 0.
        double limit = 0;
        if (holds(c.PageBuffer, kLimit)) {
            const std::optional<double> gb = numberBetween(c.PageBuffer, kLimit, QStringLiteral("GB"));
            if (gb && *gb > 0)
                limit = vb::Round(*gb * 1024);
        }
        s.MaxTotal = vb::InvariantText(limit);

        s.Packs = QStringLiteral("0");
        if (const int at = vb::InStr(c.PageBuffer, kPacksLeft); at > 0) {
            // The number stands in the element that opens after the mark, between the next ">" and
            // the "<" behind it. If either sign is missing, the "0" set above stays.
            const int open = vb::InStr(at + kPacksLeft.size(), c.PageBuffer, QStringLiteral(">"));
            const int close = open > 0 ? vb::InStr(open + 1, c.PageBuffer, QStringLiteral("<")) : 0;
            if (close > 0)
                s.Packs = vb::InvariantText(vb::Val(vb::Mid(c.PageBuffer, open + 1, close - open - 1)));
        }
        s.MaxPack = kPackSize;

        SkynetCleanHtml(c.PageBuffer);
        if (holds(c.PageBuffer, kRunningPack)) {
            s.UsedPack = roundedText(SkynetParseVolume(GetBetween(c.PageBuffer, kRunningPack, kStrongEnd)));
            setPercentage(s.Pack, s.UsedPack, kPackSize);
        } else {
            s.UsedPack = QStringLiteral("0");
            s.Pack = QStringLiteral("0");
        }
        s.MaxUpstream = s.MaxTotal;
        setPercentage(s.Total, s.UsedTotal, s.MaxTotal);

        // Has to come before the history is read, because readHistory lowers it again for an
        // unreadable total.
        c.app.FetchOK = true;
        AccountLog log;
        bool historyRead = false;
        // With a limit of 0 the history is not asked for, but the code below still runs, reloads
        // the saved log and signs off.
        if (vb::Val(s.MaxTotal) == 0) {
            c.app.FetchOK = false;
            ShowStatus(c.texts.TxtStatusUpdateFailed);
        } else {
            ShowStatus(c.texts.TxtStatusReadingLog);
            SkynetRequest(3, month);
            LogStep(kDebugName, 3);
            if (waitOutInterstitial(3, month))
                c.app.FetchOK = true;   // the repeated page decides, as read below
            if (!readHistory(log))
                return;
            historyRead = true;
        }

        // Both "-1" and the current month's own number count as the current month. For another
        // month the used volume comes from the history's total and the pack fields are cleared,
        // while the limit stays that of the volume page.
        const bool pastMonth = month != QLatin1String("-1") && month != QString::number(CurrentMonth());
        if (pastMonth) {
            if (historyRead)
                s.UsedTotal = s.LogTotal;
            setPercentage(s.Total, s.UsedTotal, s.MaxTotal);
            s.Packs = QStringLiteral("0");
            s.UsedPack = QStringLiteral("0");
            s.Pack = QStringLiteral("0");
        } else if (c.settings.flag(core::setting::SkynetCompensate)) {
            // Raising both sides keeps the room left and changes only the share: 1000 of 10240
            // becomes 6120 of 15360, with 9240 left both times.
            s.UsedTotal = vb::InvariantText(vb::Val(s.UsedTotal) + kCompensation);
            s.MaxTotal = vb::InvariantText(vb::Val(s.MaxTotal) + kCompensation);
            setPercentage(s.Total, s.UsedTotal, s.MaxTotal);
        }

        if (historyRead)
            log.Finish(kLogKey);
        else
            reloadLog();
        // Signs off once nothing more is read, since the reply replaces PageBuffer. Passing "-1"
        // also sets the checked item back to the current month after a fetch of another one.
        SkynetRequest(6, QStringLiteral("-1"));
        LogStep(kDebugName, 6);
    });
}

// Runs outside RunEntry and so looks after Updating and exceptions itself: whatever the request or
// the reading throws ends in the catch, leaves read false and is reported as a failure, and
// Updating is cleared either way.
void SkynetGetWebspace() {
    core::Context &c = core::ctx();
    c.app.Updating = true;
    ShowStatus(c.texts.TxtStatusReadingWebspace);
    bool read = false;
    try {
        SkynetRequest(5, QString());
        // Links are kept because the site's address is cut from an href attribute.
        c.PageBuffer = StripTags(c.PageBuffer, QStringLiteral("a"));
        const QString &page = c.PageBuffer;
        const QString url = GetBetween(page, QStringLiteral("href=\""), QStringLiteral("\""), kSiteAddress);
        const std::optional<double> max = numberBetween(page, kDiskAvailable, kKbytes);
        const std::optional<double> used = numberBetween(page, kDiskUsed, kKbytes);
        // A reply without the figures (a refused account, another page)
        // changes none of the saved ones.
        if (holds(page, kSiteAddress) && holds(page, kDiskAvailable) && holds(page, kDiskUsed) &&
            url != QLatin1String("Error") && max && *max >= 0 && used && *used >= 0) {
            core::UsageStats &s = c.stats;
            s.SiteURL = url;
            s.SiteMax = vb::InvariantText(vb::Round(*max / 1024));
            s.SiteUsed = vb::InvariantText(vb::Round(*used / 1024));
            const QDateTime now = c.clock->now();
            s.SiteDate = QLocale().toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                         vb::FormatDate(now, QStringLiteral("hh:nn"));
            read = true;
        }
    } catch (...) {
    }
    c.app.Updating = false;
    if (read) {
        ShowStatus(c.texts.TxtStatusStatsUpdated);
    } else {
        c.app.FetchOK = false;
        ShowStatus(lang::ServerUnreachableText());
    }
}

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kSkynetModule;
// The slot for an entry without a month is null, since SkynetGetUsage needs the month text; the
// last slot adds the webspace fetch.
const ProviderDispatch kSkynetModule = {"Skynet", "SkynetGetUsage", MonthUse::Month,   false,
                                        nullptr,  &SkynetGetUsage,  &SkynetGetWebspace};

} // namespace providers
