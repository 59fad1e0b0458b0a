/*
 * Signs on to a customer site, finds the usage page and turns it into the figures in
 * core::ctx().stats and the rows of an account log. The steps share one PageBuffer: a request
 * replaces its text, the checks look for marks in it and the cleaning rewrites it in place. That
 * fixes the order: the used volume is cut from the raw page, then the tags go, and the limit and
 * the table rows come from the cleaned text. A failed check returns before a figure is written, so
 * the previous ones stay.
 */
#include "providers/pro_be_scarlet.h"

#include "base/values.h"
#include "core/context.h"
#include "core/debuglog.h"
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

namespace providers {

namespace {

const QString kCustomerSite = QStringLiteral("ScarletCustomerSite");
const QString kLogKey = QStringLiteral("Scarlet");
const QString kDebugName = QStringLiteral("Scarlet");

// The pages are matched by their Dutch wording, so these marks depend on the language=nl that the
// sign-on posts.
const QString kRefused = QStringLiteral("Het is niet mogelijk om zich op dit moment aan te melden");
const QString kWhichContract = QStringLiteral("Welk contract wenst u aan te beheren?");
const QString kContractLink = QStringLiteral("selectbillcontract.do");
const QString kListEnd = QStringLiteral("</ul>");
const QString kUsageMark = QStringLiteral("Overzicht verbruikt volume voor ADSL");
const QString kLimitMark = QStringLiteral("De limiet van uw on-line verbruik staat momenteel ingesteld op");
const QString kNoLimit = QStringLiteral("256000");

QString siteUrl(const QString &path) { return core::HostUrl(kCustomerSite, path, QStringLiteral("http")); }

bool holds(const QString &text, const QString &mark) { return vb::InStr(text, mark) > 0; }

// The contract to manage: the first link of the list whose own item (up to
// the next link or the list's end) names ADSL or Scarlet One; empty when
// there is none.
QString chooseContract(const QString &page) {
    int at = vb::InStr(page, kContractLink);
    while (at > 1) {
        const int from = at + static_cast<int>(kContractLink.size());
        // The item runs to whichever comes first, the next link or the list's end, so that one
        // contract's name is not paired with another's value. With the link at 100, its 21
        // characters put from at 121; a next link at 300 and a list end at 500 give an item of 179
        // characters.
        const int nextLink = vb::InStr(from, page, kContractLink);
        const int listEnd = vb::InStr(from, page, kListEnd);
        int end = 0;
        if (nextLink > 0 && (listEnd == 0 || nextLink < listEnd))
            end = nextLink;
        else
            end = listEnd;
        if (end > 0) {
            const QString item = vb::Mid(page, from, end - from);
            if (holds(item, QStringLiteral("ADSL")) || holds(item, QStringLiteral("Scarlet One"))) {
                const QString value =
                    GetBetween(item, QStringLiteral("method=select&selectedBillContract="), QStringLiteral("\">"));
                // GetBetween answers a failed cut with the text "Error", so a value counts only if
                // it differs from that and the start mark stands in the item. Otherwise the search
                // goes on to the next link.
                if (value != QLatin1String("Error") && holds(item, QStringLiteral("method=select&selectedBillContract=")))
                    return value;
            }
        }
        // Starting one character further on keeps InStr from finding the same link again, which
        // would loop without end.
        at = vb::InStr(at + 1, page, kContractLink);
    }
    return QString();
}

// The usage page, asked up to three times until it is the overview.
void fetchUsagePage() {
    const QString url = siteUrl(QStringLiteral("/customercare/usage/dispatch.do"));
    FetchPageNow(url);
    LogStep(kDebugName, 2);
    // The mark is tested before each repeat, so a good first page costs one request. The loop
    // reports no failure itself; the caller checks the page left in PageBuffer.
    for (int retry = 1; retry <= 2 && !holds(core::ctx().PageBuffer, kUsageMark); ++retry) {
        FetchPageNow(url);
        core::WriteDebugLog(QStringLiteral("%1 Step 2 (Retry %2)").arg(kDebugName).arg(retry), true, true);
    }
}

} // namespace

// The comma is replaced first because vb::Val takes only a point as decimal mark. "2048 kB" gives
// 2, "1,5 GB" becomes 1.5 * 1024 = 1536, and a text with neither unit is taken as MB already.
QString ScarletToMB(const QString &text) {
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (holds(t, QStringLiteral("kB")))
        return vb::InvariantText(vb::Round(vb::Val(vb::ReplaceCI(t, QStringLiteral("kB"), QString())) / 1024));
    if (holds(t, QStringLiteral("GB")))
        return vb::InvariantText(vb::Round(vb::Val(vb::ReplaceCI(t, QStringLiteral("GB"), QString())) * 1024));
    return vb::InvariantText(vb::Round(vb::Val(t)));
}

QString ScarletMonthToNumber(QString &text) {
    static const char *const kDutch[12] = {"januari", "februari", "maart",     "april",   "mei",      "juni",
                                           "juli",    "augustus", "september", "oktober", "november", "december"};
    static const char *const kFrench[12] = {"janvier", "f\u00e9vrier", "mars",      "avril",   "mai",      "juin",
                                            "juillet", "ao\u00fbt",    "septembre", "octobre", "novembre",
                                            "d\u00e9cembre"};
    // Each name found becomes its two-digit number between slashes; as that holds no letters, a
    // later name can't match inside it. "3 maart" turns into "3 /03/", and dropping the blanks
    // gives "3/03/".
    for (const auto *names : {kDutch, kFrench})
        for (int m = 0; m < 12; ++m)
            text = vb::ReplaceCI(text, QString::fromUtf8(names[m]), QStringLiteral("/%1/").arg(m + 1, 2, 10, QLatin1Char('0')));
    text.remove(QLatin1Char(' '));
    return text;
}

QString ScarletCleanHtml(QString &text) {
    ReplaceUntilGone(text, QStringLiteral("\t"), QStringLiteral(" "));
    // Line feeds must go before the row-closing tags become line ends, or the new row ends would
    // lose theirs too.
    ReplaceUntilGone(text, QStringLiteral("\n"), QString());
    ReplaceUntilGone(text, QStringLiteral("&nbsp;"), QString());
    ReplaceUntilGone(text, QStringLiteral("</td>"), QStringLiteral("|"));
    ReplaceUntilGone(text, QStringLiteral("</tr>"), QStringLiteral("\r\n"));
    // Blanks are collapsed before the last step so that a cell of several blanks also matches "|
    // |": "12|   |" becomes "12| |" and then "12|". A blank cell thus vanishes and the cells
    // behind it move up one place.
    ReplaceUntilGone(text, QStringLiteral("  "), QStringLiteral(" "));
    ReplaceUntilGone(text, QStringLiteral("| |"), QStringLiteral("|"));
    return text;
}

QString ScarletLimit(const QString &page) {
    const int at = vb::InStr(page, kLimitMark);
    if (at == 0)
        return kNoLimit;
    // The figure, then its unit: the first letters after it.
    const QString rest = vb::Mid(page, at + static_cast<int>(kLimitMark.size()));
    // Skips the figure and the blanks around it, so that i ends on the first character of the
    // unit. For " 10 GB" i is 4, the figure 10 and the unit "GB", which gives 10240.
    qsizetype i = 0;
    while (i < rest.size() && (rest[i].isSpace() || rest[i].isDigit() || rest[i] == QLatin1Char('.') ||
                               rest[i] == QLatin1Char(',') || rest[i] == QLatin1Char('-') ||
                               rest[i] == QLatin1Char('+')))
        ++i;
    const double figure = vb::Val(rest.left(i).replace(QLatin1Char(','), QLatin1Char('.')));
    const QString unit = rest.mid(i, 2).toUpper();
    double mb = 0;
    if (unit == QLatin1String("GB"))
        mb = figure * 1024;
    else if (unit == QLatin1String("MB"))
        mb = figure;
    // Catches a missing or zero figure as well as another unit, for which mb is still 0.
    if (!(mb > 0))
        return kNoLimit;
    return vb::InvariantText(mb);
}

void ScarletRequest(int16_t step) {
    const core::Context &c = core::ctx();
    RequestStep request;
    if (step == 1)
        request = RequestStep::Post(siteUrl(QStringLiteral("/customercare/logon.do")),
                                    QStringLiteral("username=") + FormEncode(c.settings.Login) +
                                        QStringLiteral("&password=") + FormEncode(c.settings.Password) +
                                        QStringLiteral("&language=nl"),
                                    FormHeaders(false));
    ProviderRequest(request);
}

void ScarletGetUsage() {
    RunEntry([] {
        core::Context &c = core::ctx();
        core::UsageStats &s = c.stats;

        ScarletRequest(1);
        LogStep(kDebugName, 1);
        // With false as last argument CheckPage passes when the text is absent; the check of the
        // usage page below passes true and needs its mark.
        if (!CheckPage(kRefused, c.texts.TxtInvalidLogin, false))
            return;

        if (holds(c.PageBuffer, kWhichContract)) {
            const QString contract = chooseContract(c.PageBuffer);
            if (!contract.isEmpty()) {
                core::WriteDebugLog(QStringLiteral("Contract= ") + contract, false, true);
                FetchPageNow(siteUrl(
                    QStringLiteral("/customercare/selectbillcontract.do?method=select&selectedBillContract=") +
                    FormEncode(contract)));
                // The number is a label in the debug log: this step runs before the usage page,
                // which is logged as 2.
                LogStep(kDebugName, 3);
            }
        }

        fetchUsagePage();
        if (!CheckPage(kUsageMark, lang::SiteErrorText(), true))
            return;
        // The used volume stands in the chart's settings; a page without them,
        // or without a figure in them, has no figure to read.
        const int flashVars = vb::InStr(c.PageBuffer, QStringLiteral("FlashVars"));
        if (flashVars == 0 || vb::InStr(flashVars, c.PageBuffer, QStringLiteral("|")) == 0) {
            c.app.FetchOK = false;
            ShowStatus(lang::SiteErrorText());
            return;
        }
        const std::optional<double> used = vb::ToDouble(
            GetBetween(c.PageBuffer, QStringLiteral("|"), QStringLiteral("\""), QStringLiteral("FlashVars"), 0));
        if (!used || *used < 0) {
            c.app.FetchOK = false;
            ShowStatus(lang::SiteErrorText());
            return;
        }
        s.UsedTotal = vb::InvariantText(*used);

        c.PageBuffer = StripTags(c.PageBuffer, QStringLiteral("/td,/tr"));
        ScarletCleanHtml(c.PageBuffer);
        s.MaxTotal = ScarletLimit(c.PageBuffer);
        if (const std::optional<QString> percent = PercentText(s.UsedTotal, s.MaxTotal))
            s.Total = *percent;

        TextBox own;
        TextBox &box = Frame().txtLog ? *Frame().txtLog : own;
        box.setText(c.PageBuffer);
        const int lines = GetTextBoxLineCount(box).toInt();
        AccountLog log;
        for (int i = 1; i <= lines; ++i) {
            const QString line = GetTextBoxLine(box, i);
            if (line.size() < 2)
                continue;
            const QStringList cells = line.split(QLatin1Char('|'));
            // A table row closes four cells and so splits into five parts, the last being what
            // follows the final bar: "3 maart|10 MB|2 MB|12 MB|". Shorter lines are skipped before
            // cells[3] is read.
            if (cells.size() < 5)
                continue;
            QString date = cells[0];
            s.Date = ScarletMonthToNumber(date).trimmed();
            log.AddRow({s.Date, ScarletToMB(cells[1]), ScarletToMB(cells[2]), ScarletToMB(cells[3])});
        }
        log.Finish(kLogKey);
    });
}

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kScarletModule;
// The entry without a month is filled and the one with a month is null, matching MonthUse::None
// and the signature of ScarletGetUsage.
const ProviderDispatch kScarletModule = {"Scarlet", "ScarletGetUsage", MonthUse::None, true, &ScarletGetUsage, nullptr};

} // namespace providers
