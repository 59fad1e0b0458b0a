/*
 * Fetches a month's connection records through three chained requests: the first page yields two
 * hidden form values, the sign-on reply a third, and that one opens the records. TudelftGetUsage
 * keeps this order because each request after the first needs a value from the page before it,
 * which must be taken out before the next reply replaces the shared PageBuffer. The records page
 * is flattened into words separated by "|"; record lines go to the log, and a totals line gives
 * the volumes. Figures are stored only after that totals line was found, and the log is finished
 * last.
 */
#include "providers/pro_nl_tudelft.h"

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

#include <QRegularExpression>

namespace providers {

namespace {

const QString kAccountService = QStringLiteral("TudelftAccountService");
const QString kSecondSite = QStringLiteral("TudelftSecondSite");
const QString kDebugName = QStringLiteral("Tudelft");
const QString kFileField = QStringLiteral("name=\"File\" value=\"");
// In MB and kept as text, the form in which MaxUpstream stores it; it is fixed here and not read
// from a page.
const QString kUploadLimit = QStringLiteral("51200");

// The position gives the month number, so index 2 stands for "/03/". The dashes belong to the mark
// and keep the same letters in other text untouched.
const char *const kMonths[] = {"-jan-", "-feb-", "-maa-", "-apr-", "-mei-", "-jun-",
                               "-jul-", "-aug-", "-sep-", "-oct-", "-nov-", "-dec-"};

QString serviceUrl() { return core::HostUrl(kAccountService, QStringLiteral("/cgi-bin/wwwacc.pl")); }

// A cell that is a volume: a number directly followed by its unit.
bool isVolume(const QString &cell) {
    // "12.5MB" matches; "12.5" without a unit and "MB" without a number do not.
    static const QRegularExpression volume(QStringLiteral("^[0-9]+(\\.[0-9]+)?(kb|mb|gb)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return volume.match(cell.trimmed()).hasMatch();
}

// The value of the page's first hidden "File" field (after anchor when
// given); nothing when the page has none.
std::optional<QString> fileValue(const QString &page, const QString &anchor = QStringLiteral("-1")) {
    // The mark is looked for first so that a page without the field gives nullopt, which the
    // caller treats as a failed step.
    if (vb::InStr(page, kFileField) == 0)
        return std::nullopt;
    return GetBetween(page, kFileField, QStringLiteral("\""), anchor);
}

} // namespace

QString TudelftCleanHtml(const QString &text) {
    QString out = text;
    ReplaceUntilGone(out, QStringLiteral("\t"), QStringLiteral(" "));
    // A CR LF pair yields two "<tr>" and so an empty line, which the reader skips for its length.
    ReplaceUntilGone(out, QStringLiteral("\r"), QStringLiteral("<tr>"));
    ReplaceUntilGone(out, QStringLiteral("\n"), QStringLiteral("<tr>"));
    ReplaceUntilGone(out, QStringLiteral("&nbsp;"), QStringLiteral("total"));
    ReplaceUntilGone(out, QStringLiteral("  "), QStringLiteral(" "));
    // Blanks become "|" only after tabs and runs are folded; otherwise two blanks would make an
    // empty cell and shift the word positions that TudelftGetUsage relies on.
    ReplaceUntilGone(out, QStringLiteral(" "), QStringLiteral("|"));
    return out;
}

// Reads the leading number and scales it by the unit found: "3072kb" gives "3", "2gb" gives
// "2048". Rounding to whole MB turns small volumes such as "300kb" into "0", while text without a
// unit gives an empty string.
QString TudelftToMB(const QString &text) {
    std::optional<double> mb;
    if (vb::InStr(text, QStringLiteral("kb")) > 0)
        mb = vb::Val(text) / 1024;
    if (vb::InStr(text, QStringLiteral("mb")) > 0)
        mb = vb::Val(text);
    if (vb::InStr(text, QStringLiteral("gb")) > 0)
        mb = vb::Val(text) * 1024;
    return mb ? vb::InvariantText(vb::Round(*mb)) : QString();
}

// Works on a copy: "05-maa-2024" becomes "05/03/2024", and text without one of the marks comes
// back unchanged.
QString TudelftMonthToNumber(const QString &text) {
    QString out = text;
    for (int i = 0; i < 12; ++i)
        out.replace(QLatin1String(kMonths[i]), QLatin1Char('/') + TwoDigits(i + 1) + QLatin1Char('/'),
                    Qt::CaseSensitive);
    return out;
}

// A duration written 12'30" becomes 12m30s.
QString TudelftTimeUnits(const QString &text) {
    return QString(text).replace(QLatin1Char('\''), QLatin1Char('m')).replace(QLatin1Char('"'), QLatin1Char('s'));
}

void TudelftRequest(int16_t step, const QString &month, const QString &value1, const QString &value2) {
    const core::Context &c = core::ctx();
    QString asked = month;
    TakeCurrentMonth(asked);
    const int monthNumber = MonthNumber(asked);
    // For March 2024 this is "2024-03"; step 3 sends it as both the name and the value of a field.
    const QString period = QString::number(AskedYear(monthNumber)) + QLatin1Char('-') + TwoDigits(monthNumber);
    const QString headers = FormHeaders();
    RequestStep request;
    switch (step) {
    case 1:
        request = RequestStep::Get(serviceUrl(), headers);
        break;
    case 2:
        // The form holds two fields named File, so the name is sent twice, the first field's value
        // in front.
        request = RequestStep::Post(serviceUrl(),
                                    QStringLiteral("File=") + FormEncode(value1) + QStringLiteral("&File=") +
                                        FormEncode(value2) + QStringLiteral("&Usr=") + FormEncode(c.settings.Login) +
                                        QStringLiteral("&Pas=") + FormEncode(c.settings.Password) +
                                        QStringLiteral("&Send=Send"),
                                    headers);
        break;
    case 3:
        request = RequestStep::Post(serviceUrl(),
                                    QStringLiteral("File=") + FormEncode(value1) + QLatin1Char('&') + period +
                                        QLatin1Char('=') + period + QStringLiteral("&Ipn=&Eml=&Tfn="),
                                    headers);
        break;
    case 4:
        request = RequestStep::Get(core::HostUrl(kSecondSite, QStringLiteral("/fttd/2.html"), QStringLiteral("http")),
                                   headers);
        break;
    default:
        break;
    }
    ProviderRequest(request);
}

void TudelftGetUsage(const QString &month) {
    QString asked = month;
    // The month is fixed once, so the request and the year looked for in the records rest on the
    // same month even when the calendar moves on during the fetch.
    if (asked == QLatin1String("-1"))
        asked = QString::number(CurrentMonth());
    RunEntry([&asked] {
        core::Context &c = core::ctx();
        core::UsageStats &s = c.stats;

        TudelftRequest(1, asked);
        LogStep(kDebugName, 1);
        const std::optional<QString> first = HasPage() ? fileValue(c.PageBuffer) : std::nullopt;
        if (!first) {
            FailUnreachable();
            return;
        }
        // Has to be read before step 2, whose reply replaces the page. The heading passed last
        // leads to the second File field instead of the first.
        const QString second =
            GetBetween(c.PageBuffer, kFileField, QStringLiteral("\""),
                       QStringLiteral("<h1>Informatie gebruik Service Account</h1>"));

        TudelftRequest(2, asked, *first, second);
        LogStep(kDebugName, 2);
        if (!PageOrFail())
            return;
        // The sign-on's reply carries the form of the records only for an
        // account the service knows.
        const std::optional<QString> session = fileValue(c.PageBuffer);
        if (!session) {
            ShowStatus(c.texts.TxtInvalidLogin);
            c.app.FetchOK = false;
            return;
        }

        TudelftRequest(3, asked, *session);
        LogStep(kDebugName, 3);
        if (!PageOrFail())
            return;

        c.PageBuffer = TudelftCleanHtml(c.PageBuffer);
        ScratchBox box;
        // Only the box gets real line breaks; PageBuffer keeps its "<tr>" marks.
        box->setText(vb::ReplaceCI(c.PageBuffer, QStringLiteral("<tr>"), QStringLiteral("\r\n")));
        const int lines = GetTextBoxLineCount(*box).toInt();

        const QString year = QString::number(AskedYear(MonthNumber(asked)));
        AccountLog log;
        bool marker = false;
        std::optional<std::pair<double, double>> totals;   // upload, download
        QString lastDate;
        for (int i = 1; i <= lines; ++i) {
            const QString line = GetTextBoxLine(*box, i);
            if (line.size() < 2)
                continue;
            // Once set, the marker stays set, so lines before the heading cannot enter the log as
            // records.
            if (vb::InStr(line, QStringLiteral("Fttd")) > 0)
                marker = true;
            QStringList cells = line.split(QLatin1Char('|'));
            // Word 2 is the date, 3 the time, 6 the duration, 7 the upload and 8 the download. The
            // size test must come first, as it guards these accesses; the year in word 2 separates
            // records from other long lines.
            if (cells.size() >= 9 && marker && vb::InStr(cells[2], year) > 0) {
                lastDate = TudelftMonthToNumber(cells[2]);
                // Each volume is rounded by itself, so the log rows need not add up to the totals
                // line.
                log.AddRow({lastDate + QLatin1Char(' ') + cells[3] + QLatin1Char('m'), TudelftTimeUnits(cells[6]),
                            TudelftToMB(cells[7]), FigureText(TudelftToMB(cells[8]))});
            }
            // Only a line whose two last volumes carry their units is the
            // totals line; another line of eight words is not.
            if (cells.size() == 8 && isVolume(cells[6]) && isVolume(cells[7]))
                totals = std::make_pair(vb::Val(TudelftToMB(cells[6])), vb::Val(TudelftToMB(cells[7])));
        }

        // A page without its totals line is no reading of zero traffic.
        if (!totals) {
            FailUnreachable();
            return;
        }
        // Totals of "3gb" and "512mb" give 3072 + 512 = 3584 used, of which 3072 is upstream.
        s.UsedTotal = vb::InvariantText(totals->first + totals->second);
        s.UsedUpstream = vb::InvariantText(totals->first);
        s.MaxUpstream = kUploadLimit;
        // The limit applies to the upload alone, so a total limit left from before must not remain
        // beside it.
        s.MaxTotal.clear();
        if (const std::optional<QString> upstream = Percentage(s.UsedUpstream, s.MaxUpstream))
            s.Upstream = *upstream;
        // A month with totals but no records still succeeds and keeps the saved date.
        if (!lastDate.isEmpty())
            s.Date = lastDate;
        c.app.FetchOK = true;
        log.Finish(c.settings.ProviderKey);
    });
}

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kTudelftModule;
// The fetch takes a month, so it stands in the last slot and the one for functions without a
// parameter is null.
const ProviderDispatch kTudelftModule = {"Tudelft", "TudelftGetUsage", MonthUse::Month,
                                         true,      nullptr,           &TudelftGetUsage};

} // namespace providers
