/*
 * Reads the account's DSL volumes in three requests that must run in order: the login, the
 * packages page, and the information window whose query is cut from the packages page. Each reply
 * lands in PageBuffer and is checked before the next request goes out. DommelReadInfo then turns
 * the last page into figures without touching shared state, and DommelGetUsage copies them into
 * the stats once the downloaded volume is known to be there.
 */
#include "providers/pro_be_dommel.h"

#include "base/values.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "platform/inet.h"
#include "providers/dispatch.h"
#include "providers/frame.h"
#include "providers/page_helpers.h"
#include "providers/usage_figures.h"

namespace providers {

namespace {

const QString kPortal = QStringLiteral("DommelCustomerPortal");
const QString kDebugName = QStringLiteral("Dommel");
const QString kInfoPath = QStringLiteral("/include/scripts/linked/dslinfo/dslinfo.php?");
const QString kDownloaded = QStringLiteral("total traffic downloaded in broadband:");
const QString kLimit = QStringLiteral("maximum datatransfer:</b>");

QString portalUrl(const QString &path) { return core::HostUrl(kPortal, path, QStringLiteral("https")); }

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// "&", "=" and the other separators pass because the query already has its structure, unlike a
// single value given to FormEncode. "%" is left out on purpose: DommelQueryAsGiven decides on it
// from the two bytes that follow.
bool allowedInQuery(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("-._~!$&'()*+,;=:@/?").contains(c);
}

} // namespace

// Here portalUrl is the parameter, which hides the helper function of that name. It must end where
// the query starts: if it is followed by "id=7" and then the end mark, the result is "id=7".
std::optional<QString> DommelInfoQuery(const QString &page, const QString &portalUrl) {
    const QString start = QLatin1Char('\'') + portalUrl;
    // Without this test an absent link could still yield a piece, since GetBetween treats a
    // missing start mark as position 0.
    if (vb::InStr(page, start) == 0)
        return std::nullopt;
    const QString query = GetBetween(page, start, QStringLiteral("','webadmin','schedom')"));
    if (query == QLatin1String("Error"))
        return std::nullopt;
    return query;
}

// Escapes already in the query are kept, so they are not encoded twice: "a b%20c%" becomes
// "a%20b%20c%25". The last "%" has no two hex digits after it and is therefore encoded itself.
QString DommelQueryAsGiven(const QString &query) {
    const QByteArray bytes = query.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const bool escape = c == '%' && i + 2 < bytes.size() && isHex(bytes[i + 1]) && isHex(bytes[i + 2]);
        if (escape || allowedInQuery(c))
            out += c;
        else
            out += '%' + QByteArray::number(static_cast<uchar>(c), 16).rightJustified(2, '0').toUpper();
    }
    // Only ASCII characters were appended, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(out);
}

QString DommelCleanHtml(const QString &text) { return CleanTablePage(text); }

QString DommelToMB(const QString &figure) { return KiloGigaFigureToMB(figure); }

DommelReading DommelReadInfo(const QString &page, const QString &maxDownstream) {
    DommelReading reading;
    // The replacement works on a copy but covers the whole page, so a search marker containing a
    // comma would no longer match after it.
    reading.cleaned = DommelCleanHtml(QString(page).replace(QLatin1Char(','), QLatin1Char('.')));
    const QString &text = reading.cleaned;
    const QString downloaded = GetBetween(text, kDownloaded, QStringLiteral("</b>"));
    // The cleaned page is returned even without figures, so the caller can still put it into
    // PageBuffer. Only the downloaded volume decides whether figures exist.
    if (vb::InStr(text, kDownloaded) == 0 || !HoldsNumber(downloaded))
        return reading;
    DommelFigures f;
    f.UsedDownstream = DommelToMB(downloaded);
    f.UsedUpstream = DommelToMB(GetBetween(text, QStringLiteral("broadband upload :"), QStringLiteral("<br>")));
    // The limit in GB, read as the page writes it ("." decimals after the
    // commas went); a limit that is no number leaves the one held.
    const QString limit = GetBetween(text, kLimit, QStringLiteral("GB</td>"));
    // A limit of 25 GB is kept as 25600 MB, the unit of the used volumes.
    if (vb::InStr(text, kLimit) > 0 && HoldsNumber(limit))
        f.MaxDownstream = vb::InvariantText(vb::Val(limit) * 1024);
    // The page's own limit comes first, then the one held: 12800 MB used of 25600 gives 50.
    f.Downstream = WholePercentage(vb::Val(f.UsedDownstream), vb::Val(f.MaxDownstream.value_or(maxDownstream)));
    reading.figures = f;
    return reading;
}

void DommelRequest(int16_t step, const QString &query) {
    const core::Context &c = core::ctx();
    RequestStep request;
    switch (step) {
    case 1:
        request = RequestStep::Post(portalUrl(QStringLiteral("/index.php")),
                                    QStringLiteral("op=login&username=") + FormEncode(c.settings.Login) +
                                        QStringLiteral("&password=") + FormEncode(c.settings.Password) +
                                        QStringLiteral("&new_language=english"),
                                    FormHeaders());
        break;
    case 2:
        request = RequestStep::Get(portalUrl(QStringLiteral("/user.php?op=view&tile=mypackages")), FormHeaders());
        break;
    // This is the only step that uses query, which has to come from the page that step 2 brought.
    case 3:
        request = RequestStep::Get(portalUrl(kInfoPath + DommelQueryAsGiven(query)), FormHeaders());
        break;
    default:
        break;
    }
    ProviderRequest(request);
}

void DommelGetUsage() {
    RunEntry([] {
        core::Context &c = core::ctx();
        StartReading();

        DommelRequest(1);
        LogStep(kDebugName, 1);
        // With mustBe false, finding the text is the failure. The refusal is looked for in two
        // languages, and a reply holding neither text goes on to step 2.
        if (!CheckPage(QStringLiteral("your login is incorrect"), c.texts.TxtInvalidLogin, false))
            return;
        if (!CheckPage(QStringLiteral("uw paswoord werd niet aanvaard"), c.texts.TxtInvalidLogin, false))
            return;

        DommelRequest(2);
        LogStep(kDebugName, 2);
        // This is the last CheckPage call, so its success leaves FetchOK true for the whole fetch
        // unless a FailFetch below clears it.
        if (!CheckPage(QStringLiteral("schedom"), lang::ServerUnreachableText(), true))
            return;
        // The window's address is the portal's own; no page text but its
        // query goes into the next request.
        const std::optional<QString> query = DommelInfoQuery(c.PageBuffer, portalUrl(kInfoPath));
        if (!query) {
            FailFetch(lang::ServerUnreachableText());
            return;
        }

        DommelRequest(3, *query);
        LogStep(kDebugName, 3);
        core::UsageStats &s = c.stats;
        // The held limit is read before the stats change, so the percentage rests on the same
        // limit that stays stored when the page gives none.
        const DommelReading reading = DommelReadInfo(c.PageBuffer, s.MaxDownstream);
        c.PageBuffer = reading.cleaned;
        if (!reading.figures) {
            FailFetch(lang::ServerUnreachableText());
            return;
        }
        const DommelFigures &f = *reading.figures;
        s.UsedDownstream = f.UsedDownstream;
        s.UsedUpstream = f.UsedUpstream;
        if (f.MaxDownstream)
            s.MaxDownstream = *f.MaxDownstream;
        s.Date = TodayText();
        if (f.Downstream)
            s.Downstream = *f.Downstream;
    });
}

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kDommelModule;
const ProviderDispatch kDommelModule = {"Dommel", "DommelGetUsage", MonthUse::None, true, &DommelGetUsage, nullptr};

} // namespace providers
