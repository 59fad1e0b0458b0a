/*
 * Fetches the Euphony figures with plain page requests and cuts them out of the Dutch page text.
 * The two entries, usage and web space, each log in on their own, and the login's reply is itself
 * the overview page. The readers take page text and return a complete result or nothing, so an
 * entry writes to the shared figures only once a reading has held. The usage entry then asks for
 * the quota history, which is cleaned into lines, split into month rows and handed to the account
 * log.
 */
#include "providers/pro_be_euphony.h"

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
#include "providers/page_helpers.h"
#include "providers/textbox.h"
#include "providers/usage_figures.h"

#include <QLocale>

namespace providers {

namespace {

const QString kSite = QStringLiteral("EuphonyCustomerSite");
const QString kDebugName = QStringLiteral("Euphony");
const QString kLogKey = QStringLiteral("Euphony");
// These phrases are matched against the Dutch wording of the site, which is why the usage fetch
// opens the "lang=NL" address before it logs in.
const QString kSoFar = QStringLiteral("U hebt deze maand tot nu toe");
const QString kExceeded = QStringLiteral("U hebt deze maand de beschikbare");
const QString kWebspace = QStringLiteral("Gebruikte webruimte:");

QString siteUrl(const QString &path) { return core::HostUrl(kSite, path, QStringLiteral("http")); }

// Both values are encoded so that a "&" or "=" in a name or password cannot end its query field
// early.
QString loginUrl() {
    const core::Context &c = core::ctx();
    return siteUrl(QStringLiteral("/index.php?username=") + FormEncode(c.settings.Login) + QStringLiteral("&password=") +
                   FormEncode(c.settings.Password));
}

// "januari 2007" as "Januari 2007": the first letter of each word capital,
// the others small.
QString properCase(const QString &text) {
    // Lowering the whole text first makes "JANUARI 2007" and "januari 2007" come out alike.
    QString out = text.toLower();
    bool wordStart = true;
    for (QChar &ch : out) {
        // White space alone opens a new word. A digit or a hyphen closes the word start like a
        // letter does, so "a-b" becomes "A-b".
        if (ch.isSpace()) {
            wordStart = true;
        } else {
            if (wordStart)
                ch = ch.toUpper();
            wordStart = false;
        }
    }
    return out;
}

// The number of a piece as the page writes it; -1 when no piece could be cut.
double pieceValue(const QString &piece) { return piece == QLatin1String("Error") ? -1 : vb::Val(piece); }

} // namespace

// "2 GB" gives 2048; a figure without either unit is taken as MB already.
QString EuphonyToMB(const QString &figure) { return UnitFigureToMB(figure, {{"KB", 1.0 / 1024}, {"GB", 1024}}); }

QString EuphonyCleanHtml(QString &text) {
    // The page's own line feeds stand before "</tr>" in the list. In the other order, the line
    // feed of each new CR LF would be taken out again and the rows would run together.
    text = CleanByReplacing(text, {{QStringLiteral("\t"), QStringLiteral(" ")},
                                   {QStringLiteral("\n"), QString()},
                                   {QStringLiteral("&nbsp;"), QString()},
                                   {QStringLiteral("</tr>"), QStringLiteral("\r\n")},
                                   {QStringLiteral("</td>"), QStringLiteral("|")},
                                   {QStringLiteral("||"), QStringLiteral("|")},
                                   {QStringLiteral("  "), QStringLiteral(" ")}});
    return text;
}

std::optional<EuphonyUsage> EuphonyReadOverview(const QString &page) {
    EuphonyUsage u;
    // The two wordings need different arithmetic: past the limit the used volume is a sum of two
    // figures, otherwise it is read directly.
    if (vb::InStr(page, kExceeded) > 0) {
        // Over the limit: the limit, and the excess beyond it.
        const QString limit = GetBetween(page, kExceeded, QStringLiteral("overschreden"));
        // The end mark is ".<br>" and not a bare ".", so a decimal point inside the excess does
        // not cut it short.
        const QString excess = GetBetween(page, QStringLiteral("overschreden met"), QStringLiteral(".<br>"));
        if (!HoldsNumber(limit) || !HoldsNumber(excess))
            return std::nullopt;
        u.MaxTotal = EuphonyToMB(limit);
        // Both parts are in MB before they are added, so they may carry different units on the
        // page. A limit of 10240 and an excess of 2048 give 12288.
        u.UsedTotal = vb::InvariantText(vb::Val(EuphonyToMB(excess)) + vb::Val(u.MaxTotal));
    } else if (vb::InStr(page, kSoFar + QStringLiteral(" <b>")) > 0) {
        const QString used = GetBetween(page, kSoFar + QStringLiteral(" <b>"), QStringLiteral("</b>"));
        const QString limit = GetBetween(page, QStringLiteral("van de beschikbare <b>"), QStringLiteral("</b>"));
        // A piece without a number would otherwise count as 0 MB and pass for a real reading.
        if (!HoldsNumber(used) || !HoldsNumber(limit))
            return std::nullopt;
        u.UsedTotal = EuphonyToMB(used);
        u.MaxTotal = EuphonyToMB(limit);
    } else {
        return std::nullopt;
    }
    // The percentage is taken from the converted texts, so both sides are in MB: 5120 of 10240 is
    // 50.
    u.Total = WholePercentage(vb::Val(u.UsedTotal), vb::Val(u.MaxTotal));
    return u;
}

QList<QStringList> EuphonyLogRows(const QString &cleanedHistory) {
    TextBox box;
    // The text box serves here just to split the text into lines; it is local and never shown.
    box.setText(cleanedHistory);
    QList<QStringList> rows;
    const int lines = GetTextBoxLineCount(box).toInt();
    for (int i = 1; i <= lines; ++i) {
        const QString line = GetTextBoxLine(box, i);
        if (line.size() < 2)
            continue;
        // The split is at every ":", so pieces[1] ends at a second colon and whatever follows that
        // is ignored.
        const QStringList pieces = line.split(QLatin1Char(':'));
        if (pieces.size() < 2)
            continue;
        const QString &volume = pieces[1];
        // The unit is what tells a volume row from other lines with a colon. Without this test
        // such a line would be logged as a figure in MB.
        if (vb::InStr(volume, QStringLiteral("GB")) == 0 && vb::InStr(volume, QStringLiteral("MB")) == 0 &&
            vb::InStr(volume, QStringLiteral("KB")) == 0)
            continue;
        // "januari 2007: 3 GB" becomes the row "Januari 2007", "3072".
        rows << QStringList{properCase(pieces[0]), EuphonyToMB(volume)};
    }
    return rows;
}

std::optional<EuphonyWebspace> EuphonyReadWebspace(const QString &page) {
    if (vb::InStr(page, kWebspace) == 0)
        return std::nullopt;
    EuphonyWebspace w;
    // The link is sought from the sentence about the website's address onward, because the first
    // "href" of the page may belong to another link.
    w.SiteURL = GetBetween(page, QStringLiteral("href=\""), QStringLiteral("\""),
                           QStringLiteral("Uw website is bereikbaar via het adres"));
    // Each figure is read once, as the page writes it.
    const double max = pieceValue(GetBetween(page, QStringLiteral("van"), QStringLiteral("MB"), kWebspace));
    const double percent = pieceValue(GetBetween(page, kWebspace, QStringLiteral("%")));
    w.SiteMax = vb::InvariantText(max);
    // The page gives the used space as a share, so the MB are derived: 20 % of 50 MB is 10.
    w.SiteUsed = vb::InvariantText(percent * max / 100);
    return w;
}

void EuphonyGetUsage() {
    RunEntry([] {
        core::Context &c = core::ctx();
        StartReading();

        (void)OpenPage(siteUrl(QStringLiteral("/index.php?lang=NL")));
        // The reply to the language request is dropped; this one is kept, as it holds the overview
        // that is read next.
        c.PageBuffer = OpenPage(loginUrl());
        LogStep(kDebugName, 1);
        // An overview without this month's volume (a refused login, a changed
        // site) is no reading of 0 MB: figures and log stay.
        const std::optional<EuphonyUsage> usage = EuphonyReadOverview(c.PageBuffer);
        if (!usage) {
            FailFetch(lang::ServerUnreachableText());
            return;
        }
        core::UsageStats &s = c.stats;
        s.UsedTotal = usage->UsedTotal;
        s.MaxTotal = usage->MaxTotal;
        // Without a percentage s.Total is left as it stood.
        if (usage->Total)
            s.Total = *usage->Total;
        s.Date = TodayText();
        // Success is set before the history is asked for, so a history page that does not come
        // cannot undo a good usage reading.
        c.app.FetchOK = true;

        ShowStatus(c.texts.TxtStatusReadingLog);
        // This address carries no account, so the request has to come after the login.
        c.PageBuffer = OpenPage(siteUrl(QStringLiteral("/adsl_quota.php")));
        LogStep(kDebugName, 2);
        // The row end tag is named here because EuphonyCleanHtml turns it into the line breaks
        // that EuphonyLogRows depends on.
        QString history = StripTags(c.PageBuffer, QStringLiteral("/tr"));
        EuphonyCleanHtml(history);
        // The frame may have no log box; the rows below are read from the history text, not from
        // the box.
        if (TextBox *box = Frame().txtLog)
            box->setText(history);
        // A history page that did not come leaves the log as it was.
        if (c.PageBuffer.isEmpty())
            return;
        AccountLog log;
        for (const QStringList &row : EuphonyLogRows(history))
            log.AddRow(row);
        log.Finish(kLogKey);
    });
}

void EuphonyGetWebspace() {
    // Set by the last statement of the entry, so the "updated" status is shown after a full
    // reading and does not cover the text of a failed one.
    bool reachedEnd = false;
    RunEntry([&reachedEnd] {
        core::Context &c = core::ctx();
        ShowStatus(c.texts.TxtStatusReadingWebspace);
        c.PageBuffer = OpenPage(loginUrl());
        const std::optional<EuphonyWebspace> web = EuphonyReadWebspace(c.PageBuffer);
        if (!web) {
            FailFetch(lang::ServerUnreachableText());
            return;
        }
        core::UsageStats &s = c.stats;
        s.SiteURL = web->SiteURL;
        s.SiteMax = web->SiteMax;
        s.SiteUsed = web->SiteUsed;
        // One clock reading serves both date and time, so the two cannot fall on different sides
        // of midnight.
        const QDateTime now = c.clock->now();
        // The date follows the user's locale, while the time has a fixed form in which "nn" stands
        // for minutes.
        s.SiteDate = QLocale().toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                     vb::FormatDate(now, QStringLiteral("hh:nn"));
        reachedEnd = true;
    });
    if (reachedEnd)
        ShowStatus(core::ctx().texts.TxtStatusStatsUpdated);
}

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kEuphonyModule;
const ProviderDispatch kEuphonyModule = {"Euphony",        "EuphonyGetUsage", MonthUse::None,     true,
                                         &EuphonyGetUsage, nullptr,           &EuphonyGetWebspace};

} // namespace providers
