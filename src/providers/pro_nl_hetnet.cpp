/*
 * Walks four pages, each request needing something from an earlier reply: the sign-on page gives
 * the bill reference, the bills page the bill number, and that number opens both the invoice,
 * which holds the limit, and the usage details. Replies are read from the shared PageBuffer, so
 * each value is taken out before the next request. HetnetReadDetails turns the last page into rows
 * and a sum. Statistics and log are written after the last failure exit, so a fetch that stops
 * earlier leaves them alone.
 */
#include "providers/pro_nl_hetnet.h"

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

#include <QByteArrayView>
#include <optional>

namespace providers {

namespace {

const QString kServiceHost = QStringLiteral("HetnetServiceHost");
const QString kLogKey = QStringLiteral("Hetnet");
const QString kDebugName = QStringLiteral("HetNet");
const QString kWrongLogin = QStringLiteral("gebruikersnaam en wachtwoord is onjuist");
const QString kBillsLink = QStringLiteral("bills.asp");
const QString kLimitMark = QStringLiteral("ADSL verbruik boven datalimiet (");

QString hostUrl(const QString &path) { return core::HostUrl(kServiceHost, path, QStringLiteral("http")); }

// The bill reference is the query the site wrote after "bills.asp?": its
// own "&" and "=" keep their meaning, anything that cannot stand in a query
// (blanks, "#", quotes, non-ASCII) is percent-encoded.
QString queryAsWritten(const QString &query) {
    // The work is done on UTF-8 bytes, so one non-ASCII letter gives several escapes: "é" becomes
    // "%C3%A9".
    const QByteArray bytes = query.toUtf8();
    const auto isHex = [](char c) { return QByteArrayView("0123456789abcdefABCDEF").contains(c); };
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // An escape the site already wrote is kept, so "%20" does not turn into "%2520". A "%"
        // without two hex digits after it, also one at the very end, is encoded as "%25"; the size
        // test keeps the look-ahead inside the array.
        const bool escape = c == '%' && i + 2 < bytes.size() && isHex(bytes[i + 1]) && isHex(bytes[i + 2]);
        if (escape || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            QByteArrayView("-._~!$&'()*+,;=:@/?").contains(c))
            out += c;
        else
            out += '%' + QByteArray::number(static_cast<uchar>(c), 16).rightJustified(2, '0').toUpper();
    }
    // Only ASCII characters are left at this point, so the conversion loses nothing.
    return QString::fromLatin1(out);
}

} // namespace

QString HetnetCleanHtml(QString &text) {
    ReplaceUntilGone(text, QStringLiteral("\t"), QStringLiteral(" "));
    // Line feeds go before the row ends are turned into CR LF, since this step would otherwise
    // remove the line feeds of the new breaks as well.
    ReplaceUntilGone(text, QStringLiteral("\n"), QString());
    ReplaceUntilGone(text, QStringLiteral("</tr>"), QStringLiteral("\r\n"));
    ReplaceUntilGone(text, QStringLiteral("</td>"), QStringLiteral("|"));
    ReplaceUntilGone(text, QStringLiteral("  "), QStringLiteral(" "));
    return text;
}

QString HetnetMonthToNumber(QString &text) {
    static const char *const months[] = {"jan", "feb", "maa", "apr", "mei", "jun",
                                         "jul", "aug", "sep", "okt", "nov", "dec"};
    // The number is padded to two digits and put between slashes, so "12 mei 2004" becomes "12
    // /05/ 2004" here and "12/05/2004" once the blanks below are gone. The inserted text has no
    // letters, so a later month name cannot match in it.
    for (int i = 0; i < 12; ++i)
        text = vb::ReplaceCI(text, QLatin1String(months[i]), QStringLiteral("/%1/").arg(i + 1, 2, 10, QLatin1Char('0')));
    text.remove(QLatin1Char(' '));
    return text;
}

HetnetReading HetnetReadDetails(const QString &cleanedPage, const QString &date) {
    HetnetReading reading;
    reading.date = date;
    for (const QString &line : RowLines(cleanedPage)) {
        if (line.size() < 2)
            continue;
        QStringList cells = line.split(QLatin1Char('|'));
        // Four "|" make five cells. The count is tested first, so the cell accesses after it are
        // in range.
        if (cells.size() != 5 || cells[1].trimmed() == QLatin1String("-") ||
            cells[0].contains(QLatin1String("datum"), Qt::CaseInsensitive))
            continue;
        // The month conversion edits cells[0] in place. Together with the removal of "-" below,
        // "12-mei-2004" passes through "12-/05/-2004" to "12/05/2004".
        QString day = HetnetMonthToNumber(cells[0]);
        day.remove(QLatin1Char('-'));
        const std::optional<QString> volume = WholeText(vb::Val(cells[2]));
        // This skip stands before the date is taken over, so a line without a volume does not move
        // the running date.
        if (!volume)
            continue;
        // A short or empty date cell means the line belongs to the date above it. reading.date
        // therefore serves as the running date during the loop and as the result after it.
        if (day.size() > 3)
            reading.date = day.trimmed();
        // The sum uses the same whole-number text that goes into the row, so the total agrees with
        // the logged volumes.
        reading.usedTotal += volume->toDouble();
        reading.rows << QStringList{reading.date, cells[1], *volume};
    }
    return reading;
}

void HetnetRequest(int16_t step, const QString &value) {
    const core::Context &c = core::ctx();
    const QString headers = FormHeaders();
    RequestStep request;
    switch (step) {
    case 1:
        // The return address is a whole URL inside a form field, so it is encoded like the account
        // fields to keep its ":" and "/" from being taken as part of the body's syntax.
        request = RequestStep::Post(
            hostUrl(QStringLiteral("/sso/passthrough/clientsrv/mloginaction.asp")),
            QStringLiteral("ID=") + FormEncode(c.settings.Login) + QStringLiteral("&password=") +
                FormEncode(c.settings.Password) + QStringLiteral("&ou=") +
                FormEncode(hostUrl(QStringLiteral("/selfcare/asp/onlineinvoice/default.asp"))) +
                QStringLiteral("&imgLogin.x=13&imgLogin.y=1"),
            headers);
        break;
    case 2:
        // The reference is a ready query with its own "&" and "=", which FormEncode would turn
        // into data; the bill number in steps 3 and 4 is a single value and does go through
        // FormEncode.
        request = RequestStep::Get(
            hostUrl(QStringLiteral("/selfcare/asp/onlineinvoice/asp/bills.asp?") + queryAsWritten(value)), headers);
        break;
    case 3:
        request = RequestStep::Get(hostUrl(QStringLiteral("/onlineInvoice/Invoice.aspx?billID=") + FormEncode(value)),
                                   headers);
        break;
    case 4:
        request = RequestStep::Get(
            hostUrl(QStringLiteral("/onlineInvoice/ADSLDetails.aspx?billID=") + FormEncode(value)), headers);
        break;
    default:
        break;
    }
    ProviderRequest(request);
}

void HetnetGetUsage() {
    RunEntry([] {
        core::Context &c = core::ctx();
        core::UsageStats &s = c.stats;
        ShowStatus(c.texts.TxtStatusReadingData);

        HetnetRequest(1);
        LogStep(kDebugName, 1);
        if (!PageArrived())
            return FailFetch(lang::ServerUnreachableText());
        // The refusal first: its page is no page of the bills either.
        if (!CheckPage(kWrongLogin, c.texts.TxtInvalidLogin, false))
            return;
        // The last argument reverses the test: here the text must be on the page, while for the
        // refusal above it must be absent.
        if (!CheckPage(kBillsLink, lang::ServerUnreachableText(), true))
            return;

        const QString billReference = GetBetween(c.PageBuffer, QStringLiteral("bills.asp?"), QStringLiteral("\""));
        HetnetRequest(2, billReference);
        LogStep(kDebugName, 2);
        if (!PageArrived())
            return FailFetch(lang::ServerUnreachableText());

        // The bill number comes from an option of the bills page and is kept, since steps 3 and 4
        // both ask with it.
        const QString billNumber = GetBetween(c.PageBuffer, QStringLiteral("<option value=\""), QStringLiteral("\""));
        HetnetRequest(3, billNumber);
        LogStep(kDebugName, 3);
        if (!PageArrived())
            return FailFetch(lang::ServerUnreachableText());
        // The limit stands between the mark and " MB)": "ADSL verbruik boven datalimiet (10240
        // MB)" gives 10240. It must be read now, because step 4 brings another page.
        const std::optional<double> limit = NumberBetween(c.PageBuffer, kLimitMark, QStringLiteral(" MB)"));
        if (!limit)
            return FailFetch(lang::ServerUnreachableText());

        HetnetRequest(4, billNumber);
        LogStep(kDebugName, 4);
        if (!PageArrived())
            return FailFetch(lang::ServerUnreachableText());

        QString page = StripTags(c.PageBuffer, QStringLiteral("/tr,/td"));
        c.PageBuffer = HetnetCleanHtml(page);
        FillScratchBox(c.PageBuffer);
        // The saved date is passed as the starting value, so usage lines before the first dated
        // one take it, and it stays if no line has a date.
        const HetnetReading reading = HetnetReadDetails(c.PageBuffer, s.Date);

        AccountLog log;
        for (const QStringList &row : reading.rows)
            log.AddRow(row);
        s.MaxTotal = vb::InvariantText(*limit);
        s.UsedTotal = vb::InvariantText(reading.usedTotal);
        s.Date = reading.date;
        // Whole numbers, the remainder dropped; a limit of 0 leaves Total.
        const std::optional<int32_t> max = vb::ToLong(*limit);
        // The volume is multiplied by 100 before the integer division: 2600 MB of 10240 gives
        // 260000 / 10240, shown as 25. If either number has no Long value, Total keeps its old
        // content.
        const std::optional<int32_t> used = vb::ToLong(reading.usedTotal * 100);
        if (max && used && *max != 0)
            s.Total = QString::number(qint64(*used) / qint64(*max));
        c.app.FetchOK = true;
        log.Finish(kLogKey);
    });
}

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kHetnetModule;
// The fetch takes no month, so the plain entry is set and the month entry is null.
const ProviderDispatch kHetnetModule = {"Hetnet", "HetnetGetUsage", MonthUse::None, true, &HetnetGetUsage, nullptr};

} // namespace providers
