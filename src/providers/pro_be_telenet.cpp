/*
 * Gets the usage figures by one of two routes and the web-space figures by a third.
 * TelenetGetUsage posts the envelope to the web service and, if the reply is usable, hands it to
 * readServiceReply; otherwise readWebPages signs on and reads the HTML pages. TelenetGetWebspace
 * shares the sign-on steps with the second route. Every reply lands in the shared PageBuffer and
 * replaces the one before, so whatever a later request needs must be cut out first. Results go to
 * ctx().stats, and the daily rows to an AccountLog that is finished under kLogKey.
 */
#include "providers/pro_be_telenet.h"

#include "base/values.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "core/timeutils.h"
#include "lang/language.h"
#include "providers/account_log.h"
#include "providers/dispatch.h"
#include "providers/frame.h"
#include "providers/page_helpers.h"
#include "providers/textbox.h"

#include <QLocale>
#include <cmath>
#include <optional>

namespace providers {

namespace {

const QString kMainSite = QStringLiteral("TelenetMainSite");
const QString kServicesSite = QStringLiteral("TelenetCustomerServicesSite");
const QString kUsageService = QStringLiteral("TelenetUsageService");
const QString kLogKey = QStringLiteral("Telenet");
const QString kDebugName = QStringLiteral("Telenet");
const QString kServiceDebugName = QStringLiteral("Telemeter4Tools");

// Namespaces of the usage web service's envelope.
const char kSoapEncoding[] = "http://schemas.xmlsoap.org/soap/encoding/";
const char kSoapEnvelope[] = "http://schemas.xmlsoap.org/soap/envelope/";
const char kXmlSchema[] = "http://www.w3.org/2001/XMLSchema";
const char kXmlSchemaInstance[] = "http://www.w3.org/2001/XMLSchema-instance";
const char kInteropSchema[] = "http://soapinterop.org/xsd";
const char kServiceNamespace[] = "http://www.telenet.be/TelemeterService/";

// Marks of the pages and replies.
const QString kRedirectStart = QStringLiteral("URL=");
const QString kRedirectEnd = QStringLiteral("\" />");
// This mark holds a plain "<", so it matches only after TelenetGetUsage has turned the "&lt;" and
// "&gt;" of the reply back into brackets.
const QString kDayStart = QStringLiteral("<ns1:usage day=\"");
const QString kDayEnd = QStringLiteral("\">");

// HTTPS is the default; steps 7 and 8 of TelenetRequest ask for "http" explicitly.
QString mainUrl(const QString &path, const QString &scheme = QStringLiteral("https")) {
    return core::HostUrl(kMainSite, path, scheme);
}
QString servicesUrl(const QString &path) { return core::HostUrl(kServicesSite, path, QStringLiteral("https")); }

// The address of the customer start page, where the sign-on leads.
QString startPageUrl() { return mainUrl(QStringLiteral("/sys/mijntelenet/index.page?locale=nl")); }

// Replaces find (any letter case) until the text no longer holds it.
void replaceAll(QString &text, const QString &find, const QString &with) {
    // The replacement must not contain the text sought, or the loop would never end. Repeating
    // matters for runs: four blanks become two in the first pass and one in the second.
    while (vb::InStr(text, find) > 0)
        text = vb::ReplaceCI(text, find, with);
}

// A figure of a page in the form the program keeps its numbers in.
QString valueText(const QString &piece) { return vb::InvariantText(vb::Val(piece)); }

// The number between two marks (GetBetween's number mode), in the kept
// form; "-1" when no piece can be cut.
QString numberBetween(const QString &text, const QString &startMark, const QString &endMark,
                      const QString &anchor = QStringLiteral("-1")) {
    const std::optional<double> number = vb::ToDouble(GetBetween(text, startMark, endMark, anchor, 0));
    return number ? vb::InvariantText(*number) : QStringLiteral("-1");
}

// Total := Round(UsedTotal * 100 / MaxTotal); kept as it was when the limit
// is no number or 0.
void setTotalPercentage() {
    core::UsageStats &s = core::ctx().stats;
    // Text that is no number reads as 0, so the one test below covers both a missing limit and a
    // limit of 0. With 3000 used of 12000 the result is "25".
    const double max = vb::Val(s.MaxTotal);
    if (max == 0)
        return;
    const double percent = vb::Round(vb::Val(s.UsedTotal) * 100 / max);
    if (std::isfinite(percent))
        s.Total = vb::InvariantText(percent);
}

// PeriodDay and Period for a period restarting on resetDay, and the whole
// percentage of the period gone (kept when the dates cannot be formed).
void setPeriod(int16_t resetDay) {
    core::UsageStats &s = core::ctx().stats;
    const core::PeriodDates dates = core::GetPeriodDate(QStringLiteral("nearestOccurence"), resetDay);
    s.PeriodDay = dates[0];
    s.Period = dates[1];
    const std::optional<double> day = vb::ToDouble(s.PeriodDay);
    const std::optional<double> length = vb::ToDouble(s.Period);
    // The division needs a length other than 0. The result is rounded down, so day 10 of a 31-day
    // period gives 32, from 32.26.
    if (day && length && *length != 0)
        s.PeriodPercentage = vb::InvariantText(std::floor(*day * 100 / *length));
}

QDateTime now() { return core::ctx().clock->now(); }

// The scratch text box of the main window (a box of its own without one).
class LogBox {
public:
    // Binds a reference and copies no text box, so with a main window the code works directly on
    // the window's own box. Keep a LogBox as a local object and do not copy it: the copy's
    // reference would still point to the first object's box.
    LogBox() : box_(Frame().txtLog ? *Frame().txtLog : own_) {}
    TextBox &operator*() { return box_; }
    TextBox *operator->() { return &box_; }

private:
    TextBox own_;
    TextBox &box_;
};

// Follows the sign-on's redirection to the customer start page: the address
// the reply names, the start page, and the address that page names.
void followSignOn() {
    core::Context &c = core::ctx();
    // The order matters, because both addresses are cut from PageBuffer. The first comes from the
    // sign-on reply, which the start page request then overwrites; the last comes from the start
    // page itself.
    TelenetRequest(3, GetBetween(c.PageBuffer, kRedirectStart, kRedirectEnd));
    TelenetRequest(3, startPageUrl());
    TelenetRequest(3, GetBetween(c.PageBuffer, kRedirectStart, kRedirectEnd));
}

// The usage figures of the daily elements of the service's reply.
void readServiceReply() {
    core::Context &c = core::ctx();
    core::UsageStats &s = c.stats;

    s.MaxTotal = GetBetween(c.PageBuffer, QStringLiteral("<ns1:max-up>"), QStringLiteral("</ns1:max-up>"));
    s.UsedTotal = numberBetween(c.PageBuffer, QStringLiteral("<ns1:up>"), QStringLiteral("</ns1:up>"));
    setTotalPercentage();

    // The period restarts on the day of the month of the first daily element
    // (a reply without one leaves the period as it was).
    if (vb::InStr(c.PageBuffer, kDayStart) > 0) {
        // The day attribute is read as year, month and day without separators, and positions count
        // from 1: for "20090315" the two characters from position 7 give 15 as the reset day.
        const QString first = GetBetween(c.PageBuffer, kDayStart, kDayEnd);
        if (const std::optional<int16_t> resetDay = vb::ToInt(vb::Mid(first, 7, 2)))
            setPeriod(*resetDay);
    }

    AccountLog log;
    LogBox box;
    // The closing tags become line breaks, so the totals and each daily element end up on lines of
    // their own and can be read one by one.
    box->setText(vb::ReplaceCI(c.PageBuffer, QStringLiteral("</ns1:totalusage>"), QStringLiteral("\r\n")));
    box->setText(vb::ReplaceCI(box->text(), QStringLiteral("</ns1:usage>"), QStringLiteral("\r\n")));
    const int lines = GetTextBoxLineCount(*box).toInt();
    const QString today = vb::FormatDate(now(), QStringLiteral("dd/mm/yyyy"));
    for (int i = 1; i <= lines - 1; ++i) {
        const QString line = GetTextBoxLine(*box, i);
        if (vb::InStr(line, QStringLiteral("<ns1:usage day=")) == 0)
            continue;
        const QString day = GetBetween(line, kDayStart, kDayEnd, QStringLiteral("-1"), 0);
        // "20090307" becomes "07/03/2009". The date is overwritten for each element, so after the
        // loop it is that of the last day read.
        s.Date = vb::Mid(day, 7, 2) + QLatin1Char('/') + vb::Mid(day, 5, 2) + QLatin1Char('/') + vb::Mid(day, 1, 4);
        const QString up = numberBetween(line, QStringLiteral("<ns1:up>"), QStringLiteral("</ns1:up>"));
        log.AddRow({s.Date, up});
        // Elements after today's are not logged, and the date shown stays at today. The comparison
        // works on text, so both sides must keep the form "dd/mm/yyyy".
        if (s.Date == today)
            break;
    }
    log.Finish(kLogKey);
}

// The year of a detail row of day/month read now: this year, or the year
// before for a month still to come this year (December's rows read in
// January).
int detailRowYear(int month, const QDate &today) { return month > today.month() ? today.year() - 1 : today.year(); }

// The customer pages: sign-on, usage overview, daily detail.
void readWebPages() {
    core::Context &c = core::ctx();
    core::UsageStats &s = c.stats;

    TelenetRequest(1);
    LogStep(kDebugName, 1);
    followSignOn();
    // This page is fetched for the identifier in its links, which the overview request below has
    // to send.
    TelenetRequest(3, mainUrl(QStringLiteral("/sys/mijntelenet/navigation/navigation.do?template=frameset")));

    ShowStatus(c.texts.TxtStatusReadingData);
    const QString identifier = GetBetween(c.PageBuffer, QStringLiteral("&identifier="), QStringLiteral("\""));
    TelenetRequest(2, QString(), identifier);
    LogStep(kDebugName, 2);
    // The last argument tells whether the text must be present or absent: the overview has to name
    // "Telemeter" and must not hold "Gateway Timeout".
    if (!CheckPage(QStringLiteral("Telemeter"), lang::ServerUnreachableText(), true))
        return;
    if (!CheckPage(QStringLiteral("Gateway Timeout"), lang::ServerUnreachableText(), false))
        return;

    // Cell and div tags are kept because the marks below include parts of them, such as "MB</td>"
    // and the end of a class attribute.
    QString page = StripTags(c.PageBuffer, QStringLiteral("td,/td,div"));
    c.PageBuffer = TelenetCleanHtml(page);

    // An overview without the used volume is no reading: the fetch fails
    // rather than passing with figures that are not there.
    const QString totalAnchor = QStringLiteral("Totaal");
    const QString usedStart = QStringLiteral("highnone\">");
    QString used = GetBetween(c.PageBuffer, usedStart, QStringLiteral("MB</td>"), totalAnchor);
    // The start mark is looked for again from the position of "Totaal", so a cell of the same
    // class earlier on the page does not pass for the total.
    if (vb::InStr(c.PageBuffer, totalAnchor) == 0 ||
        vb::InStr(vb::InStr(c.PageBuffer, totalAnchor), c.PageBuffer, usedStart) == 0 ||
        used == QLatin1String("Error")) {
        c.app.FetchOK = false;
        ShowStatus(lang::SiteErrorText());
        return;
    }
    QString max = GetBetween(c.PageBuffer, QStringLiteral("content_tableelement content_linetop\">"),
                             QStringLiteral(" MB</td>"), totalAnchor);
    // The dots group thousands and must go before the conversion: "12.288" has to become 12288,
    // whereas with the dot it would read as a little over 12.
    s.MaxTotal = valueText(max.remove(QLatin1Char('.')));
    s.UsedTotal = valueText(used.remove(QLatin1Char('.')));
    setTotalPercentage();

    // Date and time are cut separately and joined: "(berekend op 07/03/2009 om 14:30)" gives
    // "07/03/2009 14:30". The anchor on the second cut keeps an earlier "om " on the page from
    // being taken.
    const QString calculated = QStringLiteral("(berekend op");
    s.Date = GetBetween(c.PageBuffer, calculated, QStringLiteral("om")).trimmed() + QLatin1Char(' ') +
             GetBetween(c.PageBuffer, QStringLiteral("om "), QStringLiteral(")"), calculated);
    s.SmallDate.clear();
    // The fetch counts as good from here, since the totals are in. The detail page below only adds
    // the daily rows and the period.
    c.app.FetchOK = true;

    ShowStatus(c.texts.TxtStatusReadingLog);
    TelenetRequest(3, servicesUrl(QStringLiteral("/lngtlm/telemeter/detail.html")));
    LogStep(kDebugName, 3);
    page = StripTags(c.PageBuffer, QStringLiteral("/tr"));
    c.PageBuffer = TelenetCleanHtml(page);
    LogBox box;
    // The mark includes the blank after the tag. If it stayed, the next row would begin with a
    // blank, and splitting at blanks would put an empty cell where the date is expected.
    box->setText(vb::ReplaceCI(c.PageBuffer, QStringLiteral("</tr> "), QStringLiteral("\r\n")));
    const int lines = GetTextBoxLineCount(*box).toInt();
    AccountLog log;

    const QDate today = now().date();
    bool tableBegun = false;
    int16_t startDay = 0;
    bool startDaySet = false;
    for (int i = 1; i <= lines; ++i) {
        const QString line = GetTextBoxLine(*box, i);
        if (line.size() < 2)
            continue;
        const QStringList cells = line.split(QLatin1Char(' '));
        // The column heading opens the table; rows met before it are not logged. Once set, the
        // flag holds for the rest of the page.
        if (line.contains(QLatin1String("Datum Basis Extra"), Qt::CaseSensitive))
            tableBegun = true;
        if (cells.size() < 2)
            continue;
        // Here too the dots group thousands, so "1.024" becomes 1024. The test below then drops
        // headings and other lines that lack a number in the second cell or a slash in the first.
        const QString volume = QString(cells[1]).remove(QLatin1Char('.'));
        const std::optional<double> value = vb::ToDouble(volume);
        if (!value || !cells[0].contains(QLatin1Char('/')))
            continue;
        const QStringList dayMonth = cells[0].split(QLatin1Char('/'));
        // A missing part comes back from value() as an empty string instead of reading past the
        // end of the list, and a date whose parts do not convert is skipped.
        const std::optional<int16_t> day = vb::ToInt(dayMonth.value(0));
        const std::optional<int16_t> month = vb::ToInt(dayMonth.value(1));
        if (!day || !month)
            continue;
        // The page gives only day and month, so the year is worked out: read in March 2009, "7/3"
        // becomes "07/03/2009" and "28/12" becomes "28/12/2008".
        const QString date = QStringLiteral("%1/%2/%3")
                                 .arg(*day, 2, 10, QLatin1Char('0'))
                                 .arg(*month, 2, 10, QLatin1Char('0'))
                                 .arg(detailRowYear(*month, today));
        // The first dated row gives the day on which the period starts, whether or not the heading
        // has been seen. Later rows leave it alone, so this relies on the page listing the oldest
        // day first.
        if (!startDaySet) {
            startDay = *day;
            startDaySet = true;
        }
        if (tableBegun)
            log.AddRow({date, vb::InvariantText(*value)});
    }
    setPeriod(startDay);
    log.Finish(kLogKey);
}

} // namespace

QString TelenetUsageEnvelope(const QString &login, const QString &password) {
    // Both placeholders are filled in a single call, so a percent sign in a value would not be
    // taken for a placeholder.
    const auto attr = [](const char *name, const char *value) {
        return QStringLiteral("%1=\"%2\"").arg(QLatin1String(name), QLatin1String(value));
    };
    // Begins with a blank and closes the start tag, so it has to follow an unfinished tag such as
    // "<string" directly. Login and password are escaped where they are inserted; "a&b" is written
    // as "a&amp;b", which keeps the envelope well formed.
    const QString stringType = QStringLiteral(" xsi:type=\"xsd:string\">");
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>") + QStringLiteral("<SOAP-ENV:Envelope ") +
           attr("SOAP-ENV:encodingStyle", kSoapEncoding) + QLatin1Char(' ') + attr("xmlns:SOAP-ENV", kSoapEnvelope) +
           QLatin1Char(' ') + attr("xmlns:xsd", kXmlSchema) + QLatin1Char(' ') +
           attr("xmlns:xsi", kXmlSchemaInstance) + QLatin1Char(' ') + attr("xmlns:SOAP-ENC", kSoapEncoding) +
           QLatin1Char(' ') + attr("xmlns:si", kInteropSchema) + QLatin1Char(' ') +
           attr("xmlns:tns", kServiceNamespace) + QStringLiteral(">") + QStringLiteral("<SOAP-ENV:Body>") +
           QStringLiteral("<tns:getUsage>") + QStringLiteral("<string") + stringType + login.toHtmlEscaped() +
           QStringLiteral("</string>") + QStringLiteral("<string0") + stringType + password.toHtmlEscaped() +
           QStringLiteral("</string0>") + QStringLiteral("</tns:getUsage>") + QStringLiteral("</SOAP-ENV:Body>") +
           QStringLiteral("</SOAP-ENV:Envelope>");
}

// The order matters: tabs and "&nbsp;" turn into blanks, and removing "&gt;" can bring blanks
// together, so runs of blanks are collapsed last. The caller's text is changed as well as
// returned.
QString TelenetCleanHtml(QString &text) {
    replaceAll(text, QStringLiteral("\t"), QStringLiteral(" "));
    replaceAll(text, QStringLiteral("\n"), QString());
    replaceAll(text, QStringLiteral("&nbsp;"), QStringLiteral(" "));
    replaceAll(text, QStringLiteral("&gt;"), QString());
    replaceAll(text, QStringLiteral("  "), QStringLiteral(" "));
    return text;
}

void TelenetRequest(int16_t step, const QString &arg1, const QString &arg2) {
    const core::Context &c = core::ctx();
    // Steps 4 and 8 send the login in lower case as the identifier, as step 2 does with the one it
    // is given. The sign-on in step 1 sends it exactly as set.
    const QString login = FormEncode(c.settings.Login.toLower());
    RequestStep request;
    switch (step) {
    case 1:
        // Login and password are encoded because they share the body with the "&" and "=" that
        // separate the fields; a password containing "&" would otherwise be cut short.
        request = RequestStep::Post(mainUrl(QStringLiteral("/sys/sso/signon.jsp")),
                                    QStringLiteral("language=nl&goto=") + startPageUrl() + QStringLiteral("&uid=") +
                                        FormEncode(c.settings.Login) + QStringLiteral("&pwd=") +
                                        FormEncode(c.settings.Password),
                                    FormHeaders(true));
        break;
    case 2:
        request = RequestStep::Get(
            servicesUrl(QStringLiteral("/lngtlm/telemeter/overview.html?&identifier=") + FormEncode(arg2.toLower())));
        break;
    case 3:
    case 6:
        request = RequestStep::Get(arg1);
        break;
    case 4:
        // The service page's address is passed inside the jump page's query. "$SSOSID$" goes out
        // literally; nothing here fills it in.
        request = RequestStep::Get(
            mainUrl(QStringLiteral("/sys/sso/jump.jsp?") +
                    servicesUrl(QStringLiteral("/isps/MainServlet?ACTION=REGWEBSPC&SSOSID=$SSOSID$&identifier=") + login)));
        break;
    case 5:
        request = RequestStep::Get(mainUrl(QStringLiteral("/sys/sso/signoff.jsp?goto=") + mainUrl(QStringLiteral("/"))));
        break;
    case 7:
        request = RequestStep::Get(mainUrl(QStringLiteral("/nl/mijntelenet/index.page"), QStringLiteral("http")));
        break;
    case 8:
        request = RequestStep::Get(mainUrl(QStringLiteral("/sys/mijntelenet/navigation/navigation.do?template="
                                                          "leftnavigation&family=family.internet&identifier=") +
                                               login,
                                           QStringLiteral("http")));
        break;
    case 9:
        // The body is XML and not form fields, so this step sends its own content type in place of
        // FormHeaders.
        request = RequestStep::Post(core::HostUrl(kUsageService, QStringLiteral("/TelemeterService?WSDL")), arg1,
                                    QStringLiteral("Content-Type: text/xml\r\n"));
        break;
    case 10:
        request = RequestStep::Get(mainUrl(QStringLiteral("/sso/ext/signoff.jsp?goto=") +
                                           mainUrl(QStringLiteral("/mijntelenet/"))));
        break;
    default:
        break;
    }
    ProviderRequest(request);
}

void TelenetGetUsage() {
    RunEntry([] {
        core::Context &c = core::ctx();
        // Clears the limit of an earlier fetch, so a fetch that ends before a new limit is read
        // leaves "0" and not the old figure.
        c.stats.MaxTotal = QStringLiteral("0");

        TelenetRequest(9, TelenetUsageEnvelope(c.settings.Login, c.settings.Password));
        LogStep(kServiceDebugName, 1);

        ShowStatus(c.texts.TxtStatusReadingData);
        // The reply carries its figures as escaped XML. The brackets must be restored before any
        // of the checks below, which look for real tags such as "<ns1:up>".
        c.PageBuffer = vb::ReplaceCI(c.PageBuffer, QStringLiteral("&lt;"), QStringLiteral("<"));
        c.PageBuffer = vb::ReplaceCI(c.PageBuffer, QStringLiteral("&gt;"), QStringLiteral(">"));
        // Cut out now for the try-again message below; it means something only when the reply
        // carries that error.
        const QString expiry =
            GetBetween(c.PageBuffer, QStringLiteral("Please try accessing data after expiry time - "), QStringLiteral("."));

        if (!CheckPage(QStringLiteral("<ns1:up>"), lang::ServerUnreachableText(), true)) {
            readWebPages();
            return;
        }
        // The two specific codes have to be tested before the bare prefix "ERRTLMTLS", which
        // matches them as well. They end the fetch with their own message, while any other code
        // with a known prefix sends it on to the web pages.
        if (!CheckPage(QStringLiteral("ERRTLMTLS_00003"),
                       c.texts.TxtTryAgainLater + QStringLiteral(" (") + expiry + QStringLiteral(")"), false))
            return;
        if (!CheckPage(QStringLiteral("ERRTLMTLS_00004"), c.texts.TxtInvalidLogin, false))
            return;
        if (!CheckPage(QStringLiteral("ERRTLMTLS"), c.texts.TxtUnknownError, false) ||
            !CheckPage(QStringLiteral("ERRLNGMGT"), c.texts.TxtUnknownError, false)) {
            readWebPages();
            return;
        }
        readServiceReply();
    });
}

void TelenetGetWebspace() {
    // Set only when the lambda runs to its end. Each early return leaves it false, so the message
    // shown there is not replaced by the "updated" text after RunEntry.
    bool reachedEnd = false;
    RunEntry([&reachedEnd] {
        core::Context &c = core::ctx();
        core::UsageStats &s = c.stats;
        TelenetRequest(1);
        LogStep(kDebugName, 1);
        followSignOn();

        ShowStatus(c.texts.TxtStatusReadingWebspace);
        // A refused sign-on is recognised by the Dutch wording of the page reached after the
        // redirects: first an unknown user name, then a wrong password.
        if (vb::InStr(c.PageBuffer, QStringLiteral("Deze gebruikersnaam bestaat niet")) > 0) {
            ShowStatus(c.texts.TxtUnknownLogin);
            c.app.FetchOK = false;
            return;
        }
        if (vb::InStr(c.PageBuffer, QStringLiteral("Ongeldig wachtwoord")) > 0) {
            ShowStatus(c.texts.TxtInvalidPassword);
            c.app.FetchOK = false;
            return;
        }

        TelenetRequest(4);
        LogStep(kDebugName, 4);
        if (vb::InStr(c.PageBuffer, QStringLiteral("Webruimte")) == 0) {
            c.app.FetchOK = false;
            ShowStatus(lang::ServerUnreachableText());
            return;
        }
        // Set as soon as the page names the web space and taken back just below if the text also
        // reports a gateway timeout.
        c.app.FetchOK = true;
        if (vb::InStr(c.PageBuffer, QStringLiteral("Gateway Timeout")) > 0) {
            ShowStatus(lang::ServerUnreachableText());
            c.app.FetchOK = false;
            return;
        }

        // Only the ends of rows and cells are kept. Cell ends become ";" and row ends line breaks,
        // so each table row turns into one line that can be split into cells.
        QString page = StripTags(c.PageBuffer, QStringLiteral("/tr,/td"));
        c.PageBuffer = vb::ReplaceCI(TelenetCleanHtml(page), QStringLiteral("</td>"), QStringLiteral(";"));
        LogBox box;
        box->setText(vb::ReplaceCI(c.PageBuffer, QStringLiteral("</tr>"), QStringLiteral("\r\n")));
        const int lines = GetTextBoxLineCount(*box).toInt();
        if (vb::InStr(box->text(), QStringLiteral("Totaal")) == 0) {
            ShowStatus(c.texts.TxtErrorReadingLog);
            return;
        }

        for (int i = 1; i <= lines; ++i) {
            const QString line = GetTextBoxLine(*box, i);
            if (line.size() < 2)
                continue;
            QStringList cells = line.split(QLatin1Char(';'));
            if (cells.size() < 4)
                continue;
            // The unit goes from the figures; the site's address keeps every
            // letter it has.
            for (qsizetype k = 1; k < cells.size(); ++k)
                cells[k] = vb::ReplaceCI(cells[k], QStringLiteral("MB"), QString());
            // The third cell holds the quota and the fourth the space used. Headings and other
            // rows without two numbers there are skipped.
            const std::optional<double> max = vb::ToDouble(cells[2]);
            const std::optional<double> used = vb::ToDouble(cells[3]);
            if (!max || !used)
                continue;
            // A row of figures without an address, such as a sum, is passed over. The first row
            // that meets every test is taken and ends the loop.
            if (vb::InStr(cells[0], QStringLiteral("http")) == 0)
                continue;
            s.SiteURL = QString(cells[0]).remove(QLatin1Char('\n')).trimmed();
            s.SiteMax = vb::InvariantText(*max);
            s.SiteUsed = vb::InvariantText(*used);
            const QDateTime when = now();
            // The date follows the user's locale while the time has a fixed form; "nn" stands for
            // minutes, since "mm" is the month in this notation.
            s.SiteDate = QLocale().toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                         vb::FormatDate(when, QStringLiteral("hh:nn"));
            break;
        }
        reachedEnd = true;
    });
    if (reachedEnd)
        ShowStatus(core::ctx().texts.TxtStatusStatsUpdated);
}

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kTelenetModule;
// The values are matched by position, so their order has to follow the fields of ProviderDispatch.
// Unlike the usage entry, the web-space entry is given by address alone, without a name.
const ProviderDispatch kTelenetModule = {"Telenet",        "TelenetGetUsage", MonthUse::None,     false,
                                         &TelenetGetUsage, nullptr,           &TelenetGetWebspace};

} // namespace providers
