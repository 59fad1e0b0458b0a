/*
 * Signs on to the provider's webmail site, fetches its statistics page and turns the two volumes
 * on it into usage figures in MB. SurfadslGetUsage drives the fetch through SurfadslRequest, and
 * each reply is read from the shared c.PageBuffer, so the login has to come before the statistics
 * step. The page then goes to SurfadslReadStats, which returns its result instead of writing it to
 * c.stats. The entry copies the figures over only when both volumes were found.
 */
#include "providers/pro_be_surfadsl.h"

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

#include <QStringList>

namespace providers {

namespace {

const QString kWebmailSite = QStringLiteral("SurfadslWebmailSite");
const QString kDebugName = QStringLiteral("SurfADSL");
// Text that marks a successful login; it decides both whether the second mail domain is tried and
// whether the fetch goes on.
const QString kLoggedIn = QStringLiteral("Volume download");
const QString kUploadMark = QStringLiteral("Upload:</span>");
const QString kDownloadMark = QStringLiteral("Download:</span>");

// The page's "year-month-day" as "dd/mm/yyyy"; nothing unless the three
// parts are whole numbers.
std::optional<QString> dayMonthYear(const QString &text) {
    const QStringList parts = text.trimmed().split(QLatin1Char('-'));
    if (parts.size() < 3)
        return std::nullopt;
    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || numbers[i] < 0)
            return std::nullopt;
    }
    // Each arg fills the lowest placeholder still open, so the parts are given in reverse:
    // "2009-3-7" becomes "07/03/2009".
    return QStringLiteral("%1/%2/%3")
        .arg(numbers[2], 2, 10, QLatin1Char('0'))
        .arg(numbers[1], 2, 10, QLatin1Char('0'))
        .arg(numbers[0], 4, 10, QLatin1Char('0'));
}

} // namespace

QString SurfadslCleanHtml(const QString &text) { return CleanTablePage(text); }

QString SurfadslToMB(const QString &figure) { return KiloGigaFigureToMB(figure); }

SurfadslReading SurfadslReadStats(const QString &page, const QString &type) {
    SurfadslReading reading;
    // The span tags have to survive the stripping, because the marks below are cut at "</span>"
    // and "<span".
    reading.cleaned = SurfadslCleanHtml(StripTags(page, QStringLiteral("/span,span")));
    const QString &text = reading.cleaned;
    if (vb::InStr(text, kUploadMark) == 0 || vb::InStr(text, kDownloadMark) == 0)
        return reading;
    // The upload figure ends at the next span, the download figure at the bracket that follows it.
    const QString upload = GetBetween(text, kUploadMark, QStringLiteral("<span"));
    const QString download = GetBetween(text, kDownloadMark, QStringLiteral("("));
    if (!HoldsNumber(upload) || !HoldsNumber(download))
        return reading;

    SurfadslFigures f;
    f.MaxTotal = PackLimit(QStringLiteral("Surfadsl"), type);
    f.UsedUpstream = SurfadslToMB(upload);
    // Both volumes are brought to MB before they are added, so an upload in KB and a download in
    // GB still sum correctly: 120 and 900 give "1020".
    f.UsedTotal = vb::InvariantText(vb::Val(f.UsedUpstream) + vb::Val(SurfadslToMB(download)));
    if (vb::InStr(text, QStringLiteral("->")) > 0)
        f.Date = dayMonthYear(GetBetween(text, QStringLiteral("->"), QStringLiteral("<span")));
    f.Total = WholePercentage(vb::Val(f.UsedTotal), vb::Val(f.MaxTotal));
    reading.figures = f;
    return reading;
}

void SurfadslRequest(int16_t step, const QString &mailDomain) {
    const core::Context &c = core::ctx();
    RequestStep request;
    switch (step) {
    case 1:
        request = RequestStep::Post(core::HostUrl(kWebmailSite, QStringLiteral("/webmail/login.php"), QStringLiteral("http")),
                                    QStringLiteral("name=") + FormEncode(c.settings.Login) + QStringLiteral("&domain=") +
                                        FormEncode(mailDomain) + QStringLiteral("&passwd=") +
                                        FormEncode(c.settings.Password) + QStringLiteral("&submit=Enter&action=login"),
                                    FormHeaders());
        break;
    case 2:
        request = RequestStep::Get(core::HostUrl(kWebmailSite, QStringLiteral("/webmail/stats.php"), QStringLiteral("http")),
                                   FormHeaders());
        break;
    default:
        break;
    }
    ProviderRequest(request);
}

void SurfadslGetUsage() {
    RunEntry([] {
        core::Context &c = core::ctx();
        StartReading();

        SurfadslRequest(1, BareDomain(QStringLiteral("SurfadslMailDomain")));
        // The second attempt replaces the reply in PageBuffer, so the check below judges whichever
        // login was sent last.
        if (vb::InStr(c.PageBuffer, kLoggedIn) == 0)
            SurfadslRequest(1, BareDomain(QStringLiteral("SurfadslSecondMailDomain")));
        LogStep(kDebugName, 1);
        if (!CheckPage(kLoggedIn, c.texts.TxtInvalidLogin, true))
            return;

        SurfadslRequest(2);
        LogStep(kDebugName, 2);
        const SurfadslReading reading = SurfadslReadStats(c.PageBuffer, c.settings.Type);
        // The cleaned text goes back to the shared buffer before the figures are tested, so it is
        // there after a failed reading too.
        c.PageBuffer = reading.cleaned;
        // A page without the volumes is no reading of 0 MB.
        if (!reading.figures) {
            FailFetch(lang::ServerUnreachableText());
            return;
        }
        core::UsageStats &s = c.stats;
        const SurfadslFigures &f = *reading.figures;
        s.MaxTotal = f.MaxTotal;
        s.UsedUpstream = f.UsedUpstream;
        s.UsedTotal = f.UsedTotal;
        // A missing date or percentage leaves the value c.stats already had.
        if (f.Date)
            s.Date = *f.Date;
        if (f.Total)
            s.Total = *f.Total;
    });
}

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kSurfadslModule;
// Without the extern declaration above, a const object at namespace scope would have internal
// linkage and the list could not link to it.
const ProviderDispatch kSurfadslModule = {"Surfadsl", "SurfadslGetUsage", MonthUse::None,
                                          true,       &SurfadslGetUsage,  nullptr};

} // namespace providers
