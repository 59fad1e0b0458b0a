/*
 * Runs a chain of four page requests whose answers land in the shared PageBuffer and supply the
 * parameters of the requests that follow, so whatever a later step needs is cut out before the
 * next request replaces the page. The steps are not checked one by one: a mark missing early
 * simply travels on, and the incoming volume on the last page decides whether the fetch counts.
 * Past that point the figures are written, and the same page is cleaned, laid out as lines in a
 * text box and read row by row into the account log.
 */
#include "providers/pro_be_versatel.h"

#include "base/values.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "providers/account_log.h"
#include "providers/dispatch.h"
#include "providers/frame.h"
#include "providers/module_figures.h"
#include "providers/page_helpers.h"
#include "providers/textbox.h"

#include <QUrl>

namespace providers {

namespace {

const QString kCustomerSite = QStringLiteral("Tele2CustomerSite");
const QString kLoginDomain = QStringLiteral("Tele2LoginDomain");
const QString kLogKey = QStringLiteral("Tele2");
const QString kDebugName = QStringLiteral("Tele2");

// Spelled as in the page source, with "&amp;" for the ampersand; a plain "&" would not match
// there. It ends right before the session key, so the text cut out behind it starts with the key.
const QString kUsageLink = QStringLiteral("usage.php?&amp;SessionKey=");
const QString kVolumeIn = QStringLiteral("Volume In</b>:");

QString siteUrl(const QString &path) { return core::HostUrl(kCustomerSite, path, QStringLiteral("http")); }

// The login form's domain: the role's host alone (a scheme or port given
// with it is not part of a domain).
QString loginDomain() {
    QString host = core::HostSetting(kLoginDomain);
    const qsizetype scheme = host.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        host = host.mid(scheme + 3);
    // QUrl needs a scheme to find a host, so a fixed one goes in front and a port falls away:
    // "name:8080" gives "name". A text in which QUrl finds no host is returned without its scheme
    // but otherwise unchanged.
    const QUrl probe(QStringLiteral("http://") + host);
    return probe.host().isEmpty() ? host : probe.host();
}

// A query text as a page gives it, sent as it stands: only the characters
// an address cannot carry are percent-encoded.
QString pageQuery(const QString &query) {
    // "%" is among the characters kept, so an escape already in the link survives: "%20" does not
    // become "%2520". "#" is not, and goes out as "%23", because it would otherwise end the query.
    return QString::fromLatin1(QUrl::toPercentEncoding(query, QByteArrayLiteral("!$&'()*+,;=:@/?%")));
}

} // namespace

QString VersatelCleanHtml(QString &text) {
    // The order matters: "&nbsp;" goes before the blanks shrink, and the blanks shrink before "|
    // |" is sought, as that mark holds exactly one blank. A cell of blanks thus goes from "|  |"
    // over "| |" to "|" and vanishes, while an empty one stays as "||".
    ReplaceUntilGone(text, QStringLiteral("\t"), QStringLiteral(" "));
    ReplaceUntilGone(text, QStringLiteral("\n"), QString());
    ReplaceUntilGone(text, QStringLiteral("&nbsp;"), QString());
    ReplaceUntilGone(text, QStringLiteral("</td>"), QStringLiteral("|"));
    ReplaceUntilGone(text, QStringLiteral("  "), QStringLiteral(" "));
    ReplaceUntilGone(text, QStringLiteral("| |"), QStringLiteral("|"));
    return text;
}

QString VersatelLimit(const QString &subscription) {
    if (subscription == QLatin1String("Always ADSL"))
        return QStringLiteral("250");
    if (subscription == QLatin1String("Always More ADSL"))
        return QStringLiteral("500");
    if (subscription == QLatin1String("TELE All In"))
        return QStringLiteral("10240");
    return QStringLiteral("0");
}

std::optional<double> VersatelVolume(const QString &figure) {
    QString t;
    for (const QChar ch : figure)
        if (!ch.isSpace() && ch != QLatin1Char(','))
            t += ch;
    // Val gives 0 for a text without a number, which would pass for no traffic, so the start is
    // tested first: one sign and one point may precede, then a digit must follow. "1,234.5"
    // arrives here as "1234.5"; "-.5" passes, "." and "n/a" give nothing.
    qsizetype i = (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) ? 1 : 0;
    if (i < t.size() && t[i] == QLatin1Char('.'))
        ++i;
    if (i >= t.size() || !t[i].isDigit())
        return std::nullopt;
    return vb::Val(t);
}

// Step 2 sends the query as given, so its caller must have encoded the values; step 3 expects raw
// page text and does the encoding itself.
void VersatelRequest(int16_t step, const QString &query, const QString &visitorId) {
    const core::Context &c = core::ctx();
    const QString headers = FormHeaders(true);
    RequestStep request;
    switch (step) {
    case 0:
        request = RequestStep::Get(siteUrl(QStringLiteral("/mytele2/index.php?language=nl")), headers);
        break;
    case 1:
        request = RequestStep::Post(
            siteUrl(QStringLiteral("/mytele2/index.php?&language=nl&visitorID=") + FormEncode(visitorId)),
            QStringLiteral("customerid=") + FormEncode(c.settings.Login) + QStringLiteral("&password=") +
                FormEncode(c.settings.Password) + QStringLiteral("&domain=") + FormEncode(loginDomain()) +
                QStringLiteral("&log_in=Log+In"),
            headers);
        break;
    case 2:
        request = RequestStep::Get(siteUrl(QStringLiteral("/mytele2/usage.php?") + query), headers);
        break;
    case 3: {
        QString pageGiven = query;
        // Has to be done here because pageQuery lets "&" and ";" through: left alone, "&amp;"
        // would reach the server literally and the next parameter's name would begin with "amp;".
        pageGiven.replace(QStringLiteral("&amp;"), QStringLiteral("&"), Qt::CaseSensitive);
        request = RequestStep::Get(siteUrl(QStringLiteral("/mytele2/usage.php?") + pageQuery(pageGiven)),
                                   FormHeaders(false));
        break;
    }
    default:
        break;
    }
    ProviderRequest(request);
}

void VersatelGetUsage() {
    RunEntry([] {
        core::Context &c = core::ctx();
        core::UsageStats &s = c.stats;
        ShowStatus(c.texts.TxtStatusReadingData);

        VersatelRequest(0);
        LogStep(kDebugName, 0);
        // Needed by steps 1 and 2, but to be read now, while the start page is still in the
        // buffer.
        const QString visitorId =
            GetBetween(c.PageBuffer, QStringLiteral("index.php?&language=nl&visitorID="), QStringLiteral("\">"));

        VersatelRequest(1, QString(), visitorId);
        LogStep(kDebugName, 1);
        // The last argument anchors the search at the "Diensten" heading, so a usage link further
        // up the page is passed over.
        const QString key =
            GetBetween(c.PageBuffer, kUsageLink, QStringLiteral("&amp;"), QStringLiteral("<p><b>Diensten</b></p>"));
        const QString productRef = GetBetween(c.PageBuffer, QStringLiteral("productref="), QStringLiteral("\">"));

        VersatelRequest(2,
                        QStringLiteral("&SessionKey=") + FormEncode(key) + QStringLiteral("&language=nl&visitorID=") +
                            FormEncode(visitorId) + QStringLiteral("&productref=") + FormEncode(productRef));
        LogStep(kDebugName, 2);

        // The last usage link of the page.
        int last = 0;
        // Positions count from 1 and 0 means not found. Going on from hit + 1 finds the next link,
        // and the loop ends with last on the final one, or still 0 if there was none.
        for (int hit = vb::InStr(2, c.PageBuffer, kUsageLink); hit > 0; hit = vb::InStr(hit + 1, c.PageBuffer, kUsageLink))
            last = hit;
        // Cuts up to the closing quote, so the key and the rest of the link come along: from a key
        // K7 followed by "&amp;x=1" the whole "K7&amp;x=1" is taken, and step 3 only has to put
        // "&SessionKey=" back in front.
        const QString link = GetBetween(c.PageBuffer, kUsageLink, QStringLiteral("\""), QStringLiteral("-1"), -1,
                                        QString::number(last > 0 ? last : 1));
        VersatelRequest(3, QStringLiteral("&SessionKey=") + link);
        LogStep(kDebugName, 3);

        // A page without the incoming volume (a refused login, another page)
        // has no figures: the saved figures and the log stay.
        const QString volume = GetBetween(c.PageBuffer, kVolumeIn, QStringLiteral("MB"));
        const std::optional<double> used = vb::InStr(c.PageBuffer, kVolumeIn) > 0 && volume != QLatin1String("Error")
                                               ? VersatelVolume(volume)
                                               : std::nullopt;
        if (!used) {
            c.app.FetchOK = false;
            ShowStatus(lang::ServerUnreachableText());
            return;
        }
        // A page without the subscription line yields no known name, so the limit becomes "0".
        s.MaxTotal = VersatelLimit(
            GetBetween(c.PageBuffer, QStringLiteral("Uw huidige abonnement is <b>"), QStringLiteral("</b>")));
        s.UsedTotal = vb::InvariantText(*used);
        if (const std::optional<QString> percent = PercentText(s.UsedTotal, s.MaxTotal))
            s.Total = *percent;

        ShowStatus(c.texts.TxtStatusReadingLog);
        c.PageBuffer = StripTags(c.PageBuffer, QStringLiteral("/td,/tr"));
        VersatelCleanHtml(c.PageBuffer);
        TextBox own;
        // The frame's log box is used when there is one; otherwise a local box does the splitting
        // into lines.
        TextBox &box = Frame().txtLog ? *Frame().txtLog : own;
        // Cleaning has removed the page's own line feeds, so the row ends turned into line breaks
        // here make one line per table row.
        box.setText(vb::ReplaceCI(c.PageBuffer, QStringLiteral("</tr>"), QStringLiteral("\r\n")));
        const int lines = GetTextBoxLineCount(box).toInt();

        AccountLog log;
        double price = 0;
        // Stays in place when no row below qualifies; otherwise each day row overwrites it, and
        // the last one wins.
        s.Date = QStringLiteral("Unknown");
        c.app.FetchOK = true;
        for (int i = 1; i <= lines; ++i) {
            const QString line = GetTextBoxLine(box, i);
            if (line.size() < 2)
                continue;
            const QStringList cells = line.split(QLatin1Char('|'));
            // A day row has at least five cells with "MB" in the second, which drops headings and
            // layout rows. The "Totaal" row is skipped too, or its cost would be added to Price on
            // top of the days.
            if (cells.size() < 5 || vb::InStr(cells[1], QStringLiteral("MB")) == 0 ||
                vb::InStr(cells[0], QStringLiteral("Totaal")) > 0)
                continue;
            s.Date = cells[0].trimmed().replace(QLatin1Char('-'), QLatin1Char('/'));
            const QString cost =
                vb::InvariantText(vb::Val(vb::ReplaceCI(cells[4], QStringLiteral("&euro;"), QString()).trimmed()));
            price += vb::Val(QString(cost).replace(QLatin1Char(','), QLatin1Char('.')));
            log.AddRow({s.Date, vb::InvariantText(vb::Round(vb::Val(cells[1]))),
                        vb::InvariantText(vb::Round(vb::Val(cells[2]))), cost});
        }
        s.Price = vb::InvariantText(price);
        log.Finish(kLogKey);
    });
}

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kTele2Module;
// The fetch takes no month, so it fills the first function slot and the one for a month stays
// null.
const ProviderDispatch kTele2Module = {"Tele2", "VersatelGetUsage", MonthUse::CurrentOnly,
                                       true,    &VersatelGetUsage,  nullptr};

} // namespace providers
