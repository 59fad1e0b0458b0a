/*
 * Signs on to the customer site with a form post, reads limit, used volume and billing period from
 * overview pages, then opens one page per day link to build the account log. ZeelandnetGetUsage
 * drives the sequence and ZeelandnetRequest issues each step. The reply arrives in the context's
 * PageBuffer, which the next request replaces, so a value has to be taken from a page before the
 * next step. The small readers work on the raw page, while the day links are found on a cleaned
 * copy, split into lines in a scratch box. Statistics and log are written only after the day pages
 * were read.
 */
#include "providers/pro_nl_zeelandnet.h"

#include "base/values.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/interfaces.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "core/timeutils.h"
#include "platform/inet.h"
#include "providers/account_log.h"
#include "providers/dispatch.h"
#include "providers/frame.h"
#include "providers/month_pages.h"
#include "providers/page_helpers.h"

#include <cmath>

namespace providers {

namespace {

const QString kCustomerSite = QStringLiteral("ZeelandnetSecureCustomerSite");
const QString kLogKey = QStringLiteral("Zeelandnet");
const QString kDebugName = QStringLiteral("Zeelandnet");
const QString kDayLink = QStringLiteral("?page=202&show=5");
constexpr int kRequestTimeoutSeconds = 60;

const char *const kMonthNames[] = {"januari", "februari", "maart",     "april",   "mei",      "juni",
                                   "juli",    "augustus", "september", "oktober", "november", "december"};

QString siteUrl(const QString &pathAndQuery) { return core::HostUrl(kCustomerSite, pathAndQuery); }

// 0-based position of find in text from 0-based from, ignoring case; -1 when
// absent.
qsizetype findFrom(const QString &text, const QString &find, qsizetype from) {
    return text.indexOf(find, from, Qt::CaseInsensitive);
}

// The number between the end of startMark (searched from `from`) and the end
// of the next endMark, the end mark included; nothing when a mark is absent.
std::optional<double> numberAfter(const QString &page, qsizetype from, const QString &startMark,
                                  const QString &endMark) {
    const qsizetype start = findFrom(page, startMark, from);
    if (start < 0)
        return std::nullopt;
    const qsizetype pieceStart = start + startMark.size();
    const qsizetype end = findFrom(page, endMark, pieceStart);
    if (end < 0)
        return std::nullopt;
    // The end mark may stay in the piece because Val stops at the first character that is no part
    // of a number: "1500 MB" gives 1500.
    return vb::Val(page.mid(pieceStart, end + endMark.size() - pieceStart));
}

// The limit: the number after the ":" that follows "uw data-limiet", up to
// "MB".
std::optional<double> readLimit(const QString &page) {
    const qsizetype label = findFrom(page, QStringLiteral("uw data-limiet"), 0);
    if (label < 0)
        return std::nullopt;
    return numberAfter(page, label, QStringLiteral(":"), QStringLiteral("MB"));
}

// The used volume: the centred cell after "Totaal</td>", up to "MB".
std::optional<double> readUsed(const QString &page) {
    const QString total = QStringLiteral("Totaal</td>");
    const qsizetype label = findFrom(page, total, 0);
    if (label < 0)
        return std::nullopt;
    return numberAfter(page, label + total.size(), QStringLiteral("center\">"), QStringLiteral("MB"));
}

// A date "d/mm/yyyy" (after the month names became numbers).
std::optional<QDate> readDate(QString text) {
    // "31 maart 2007" becomes "31/03/2007" and splits into three parts; a text with neither month
    // name nor slash stays in one part and gives nothing. text is a copy, since the conversion
    // changes its argument.
    const QStringList parts = ZeelandnetMonthToNumber(text).split(QLatin1Char('/'));
    if (parts.size() != 3)
        return std::nullopt;
    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    const QDate date(numbers[2], numbers[1], numbers[0]);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// The billing period's length in days; nothing when its dates cannot be read.
std::optional<int> readPeriod(const QString &page, qsizetype label) {
    const QString open = QStringLiteral("</b> &nbsp;(");
    const QString through = QStringLiteral("t/m");
    const qsizetype start = findFrom(page, open, label);
    if (start < 0)
        return std::nullopt;
    const qsizetype from = start + open.size();
    const qsizetype middle = findFrom(page, through, from);
    if (middle < 0)
        return std::nullopt;
    const qsizetype to = middle + through.size();
    const qsizetype end = findFrom(page, QStringLiteral(")"), to);
    if (end < 0)
        return std::nullopt;
    const std::optional<QDate> first = readDate(page.mid(from, middle - from));
    const std::optional<QDate> last = readDate(page.mid(to, end - to));
    if (!first || !last)
        return std::nullopt;
    // Both end days count, hence the 1: 1 maart and 31 maart lie 30 days apart and give 31.
    return core::DaysBetween(QDateTime(*first, QTime(0, 0)), QDateTime(*last, QTime(0, 0)), false) + 1;
}

// A byte row's last cell on a day page, in MB; nothing without the row.
std::optional<QString> readDayValue(const QString &page, const QString &label) {
    const qsizetype row = findFrom(page, label, 0);
    if (row < 0)
        return std::nullopt;
    const qsizetype rowEnd = findFrom(page, QStringLiteral("</tr>"), row + label.size());
    if (rowEnd < 1)
        return std::nullopt;
    // The row's last cell, after the label's own.
    const qsizetype lastCell = page.lastIndexOf(QStringLiteral("</td>"), rowEnd - 1, Qt::CaseInsensitive);
    // The label itself ends with a closing cell tag; when the backward search reaches only that
    // one, the row has no value cell.
    if (lastCell < row + label.size())
        return std::nullopt;
    const qsizetype open = page.lastIndexOf(QLatin1Char('>'), lastCell - 1);
    if (open < 0)
        return std::nullopt;
    // The figure lies between the last ">" before the closing tag and that tag; "3000 kB" gives
    // 3000 / 1024 = 2.93, rounded to 3.
    return FigureText(ZeelandnetToMB(page.mid(open + 1, lastCell - open - 1)));
}

// The number after key ("mnd=", "jr=") on a page: up to the next "&", or its
// first `length` characters.
double numberAfterKey(const QString &page, const QString &key, int length) {
    const qsizetype at = findFrom(page, key, 0);
    if (at < 0)
        return 0;
    const qsizetype from = at + key.size();
    if (length > 0)
        return vb::Val(page.mid(from, length));
    const qsizetype amp = page.indexOf(QLatin1Char('&'), from);
    return vb::Val(amp < 0 ? page.mid(from) : page.mid(from, amp - from));
}

} // namespace

QString ZeelandnetCleanHtml(QString &text) {
    ReplaceUntilGone(text, QStringLiteral("\t"), QStringLiteral(" "));
    ReplaceUntilGone(text, QStringLiteral("\n"), QString());
    ReplaceUntilGone(text, QStringLiteral("&nbsp;"), QString());
    // Runs of blanks come after the tabs and the removals, since both can leave blanks side by
    // side.
    ReplaceUntilGone(text, QStringLiteral("  "), QStringLiteral(" "));
    ReplaceUntilGone(text, QStringLiteral("<a href=\""), QString());
    // Turns a link into address, "|" and visible text, the form ZeelandnetGetUsage splits; the
    // address's opening is already gone by then.
    ReplaceUntilGone(text, QStringLiteral("\">"), QStringLiteral("|"));
    return text;
}

QString ZeelandnetToMB(const QString &text) {
    if (vb::InStr(text, QStringLiteral("kB")) == 0)
        return text;
    const QString rest = vb::ReplaceCI(text, QStringLiteral("kB"), QString());
    return vb::InvariantText(vb::Round(vb::Val(rest) / 1024));
}

QString ZeelandnetMonthToNumber(QString &text) {
    for (int i = 0; i < 12; ++i)
        text = vb::ReplaceCI(text, QLatin1String(kMonthNames[i]),
                             QLatin1Char('/') + TwoDigits(i + 1) + QLatin1Char('/'));
    text.remove(QLatin1Char(' '));
    return text;
}

void ZeelandnetRequest(int16_t step, QString &month, const QString &path) {
    const core::Context &c = core::ctx();
    const int monthNumber = MonthNumber(month);
    // The menu counts its items from 0, so maart, month 3, is item 2.
    core::CheckOnlyMonthItem(monthNumber - 1);
    const int year = AskedYear(monthNumber);
    month = QString::number(monthNumber);
    const QString headers = FormHeaders();
    RequestStep request;
    switch (step) {
    case 1:
        // Login and password are form-encoded so that an "&" or "=" in them cannot split the
        // fields.
        request = RequestStep::Post(siteUrl(QStringLiteral("/login/index.php")),
                                    QStringLiteral("login_name=") + FormEncode(c.settings.Login) +
                                        QStringLiteral("&login_pass=") + FormEncode(c.settings.Password) +
                                        QStringLiteral("&login_type=abonnee&action=login"),
                                    headers);
        break;
    case 4:
        request = RequestStep::Get(siteUrl(QStringLiteral("/pip/index.php?page=202")), headers);
        break;
    case 2:
        request = RequestStep::Get(siteUrl(QStringLiteral("/pip/index.php?page=202&show=1&periode=") + month +
                                           QLatin1Char('-') + QString::number(year)),
                                   headers);
        break;
    case 3:
        request = RequestStep::Get(siteUrl(QStringLiteral("/pip/index.php") + path), headers);
        break;
    default:
        break;
    }
    ProviderRequest(request);
}

void ZeelandnetGetUsage(const QString &month) {
    RunEntry([&month] {
        core::Context &c = core::ctx();
        core::UsageStats &s = c.stats;
        if (platform::InetControl *inet = Frame().Inet)
            inet->RequestTimeout = kRequestTimeoutSeconds;
        QString asked = month;

        ZeelandnetRequest(1, asked);
        LogStep(kDebugName, 1);
        // InStr gives 0 when the text is absent. A missing page is told apart first, so only a
        // page that came back without the text counts as a refused login.
        if (vb::InStr(c.PageBuffer, QStringLiteral("bent ingelogd")) == 0) {
            if (!PageOrFail())
                return;
            ShowStatus(c.texts.TxtInvalidLogin);
            c.app.FetchOK = false;
            return;
        }

        ShowStatus(c.texts.TxtStatusReadingData);
        // A variable of its own, because the call rewrites its month argument and asked is needed
        // again for steps 2 and 3.
        QString current = QStringLiteral("-1");
        ZeelandnetRequest(4, current);
        LogStep(kDebugName, 4);
        // The limit comes from the current month's overview even when another month is asked, and
        // must be read before step 2 replaces the page.
        const std::optional<double> limit = HasPage() ? readLimit(c.PageBuffer) : std::nullopt;
        if (!limit) {
            FailUnreachable();
            return;
        }
        const double maxTotal = c.settings.flag(core::setting::DoubleLimit) ? *limit + *limit : *limit;

        // For the current month the page of step 4 is still in PageBuffer and serves as the
        // overview; another month needs a request of its own.
        if (MonthNumber(asked) != CurrentMonth()) {
            ZeelandnetRequest(2, asked);
            if (!PageOrFail())
                return;
        }
        // Used volume and period are read before the cleaning below, which takes out parts of the
        // marks they are found by.
        const std::optional<double> used = readUsed(c.PageBuffer);
        const qsizetype periodLabel = findFrom(c.PageBuffer, QStringLiteral("<b>Periode"), 0);
        if (!used || periodLabel < 0) {
            FailUnreachable();
            return;
        }
        const std::optional<int> period = readPeriod(c.PageBuffer, periodLabel);

        QString page = StripTags(c.PageBuffer, QStringLiteral("a,/td"));
        c.PageBuffer = ZeelandnetCleanHtml(page);
        ScratchBox box;
        // The line breaks go in after the cleaning, which would take out their line feeds again.
        // Each cell end then closes a line.
        box->setText(vb::ReplaceCI(c.PageBuffer, QStringLiteral("</td>"), QStringLiteral("\r\n")));
        const int lines = GetTextBoxLineCount(*box).toInt();

        AccountLog log;
        ShowStatus(c.texts.TxtStatusReadingLog);
        int periodDay = 0;
        QString lastDate;
        for (int i = 1; i <= lines; ++i) {
            const QString line = GetTextBoxLine(*box, i);
            if (vb::InStr(line, kDayLink) == 0)
                continue;
            // Part 0 is the link and part 1 starts with the day number; Val reads the leading
            // digits and ignores what follows, and a missing part counts as 0.
            const QStringList cells = line.split(QLatin1Char('|'));
            // Only the link's query goes to the site, after its page's path.
            const QString link = cells[0].trimmed();
            const QString query = link.mid(link.indexOf(QLatin1Char('?')));
            // Each day page replaces the overview in PageBuffer; the loop can go on because the
            // lines are held in box.
            ZeelandnetRequest(3, asked, query);
            LogStep(kDebugName, 3);
            const std::optional<QString> received =
                HasPage() ? readDayValue(c.PageBuffer, QStringLiteral("<td>Bytes ontvangen</td>")) : std::nullopt;
            const std::optional<QString> sent =
                HasPage() ? readDayValue(c.PageBuffer, QStringLiteral("<td>Bytes verstuurd</td>")) : std::nullopt;
            // One day without both figures ends the whole fetch before statistics or log are
            // written, so no partial log results.
            if (!received || !sent) {
                FailUnreachable();
                return;
            }
            // Month and year come from the day page, not from asked, so the days of a period that
            // spans two months keep their own month. Day 5 with "mnd=3" and "jr=2007" gives
            // "05/03/2007".
            const double dayMonth = numberAfterKey(c.PageBuffer, QStringLiteral("mnd="), 0);
            const double dayYear = numberAfterKey(c.PageBuffer, QStringLiteral("jr="), 4);
            lastDate = TwoDigits(static_cast<int>(vb::Val(cells.value(1)))) + QLatin1Char('/') +
                       TwoDigits(static_cast<int>(dayMonth)) + QLatin1Char('/') + vb::InvariantText(dayYear);
            // The columns are date, upload, download and total, so sent goes before received
            // although it was read second.
            log.AddRow({lastDate, *sent, *received, vb::InvariantText(vb::Val(*received) + vb::Val(*sent))});
            ++periodDay;
        }

        s.MaxTotal = vb::InvariantText(maxTotal);
        s.UsedTotal = vb::InvariantText(*used);
        if (const std::optional<QString> total = Percentage(s.UsedTotal, s.MaxTotal))
            s.Total = *total;
        // An unreadable period keeps the value already in Period, and the percentage below then
        // uses that one.
        if (period)
            s.Period = QString::number(*period);
        s.PeriodDay = QString::number(periodDay);
        const double length = vb::Val(s.Period);
        // Guards the division against an empty or zero period; 10 days of 31 give 32.26, cut to
        // 32.
        if (length > 0)
            s.PeriodPercentage = vb::InvariantText(std::floor(periodDay * 100.0 / length));
        if (!lastDate.isEmpty())
            s.Date = lastDate;
        c.app.FetchOK = true;
        log.Finish(kLogKey);
    });
}

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kZeelandnetModule;
const ProviderDispatch kZeelandnetModule = {"Zeelandnet", "ZeelandnetGetUsage", MonthUse::Month, true,
                                            nullptr,      &ZeelandnetGetUsage};

} // namespace providers
