/*
 * Signs on to a web form, sends the reply's own input fields on to a second page, and reads month
 * rows, a period volume and a limit from what comes back. TiscaliGetUsage drives both requests;
 * each reply arrives in the shared context's PageBuffer and is cleaned there before the next
 * function reads it. The cleaning, encoding and reading helpers work only on the text they are
 * given, so they can be called without a request. Figures and log are written only once the period
 * volume has been read, so an earlier failure changes neither.
 */
#include "providers/pro_nl_tiscali.h"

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

#include <QRegularExpression>
#include <QUrl>

namespace providers {

namespace {

const QString kWebSite = QStringLiteral("TiscalinlWebSite");
const QString kLogKey = QStringLiteral("Tiscalinl");
const QString kDebugName = QStringLiteral("Tiscali");
const QString kWrongLogin = QStringLiteral("Onjuiste gebruikersnaam en/of wachtwoord");
// Tags without a name use up this bound too, because TiscaliFormBody counts tags before it looks
// at their names.
constexpr int kKeptInputs = 21;

QString siteUrl(const QString &path) { return core::HostUrl(kWebSite, path, QStringLiteral("http")); }

// The character references of an attribute's text: the named ones a form
// value holds and the numeric ones; others stay as written.
QString decodeReferences(const QString &text) {
    // At most seven decimal or six hexadecimal digits, so the number fits a uint before its range
    // is tested.
    static const QRegularExpression reference(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z]+);"));
    QString out;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = reference.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        QString with;
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'));
            const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            // Zero, surrogate halves and numbers past the last Unicode code point are no
            // characters; "with" stays empty for them and the reference is kept as written.
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t c = code;
                with = QString::fromUcs4(&c, 1);
            }
        } else {
            // Names are compared in lower case, so "&AMP;" is decoded like "&amp;".
            const QString lower = name.toLower();
            if (lower == QLatin1String("amp"))
                with = QStringLiteral("&");
            else if (lower == QLatin1String("lt"))
                with = QStringLiteral("<");
            else if (lower == QLatin1String("gt"))
                with = QStringLiteral(">");
            else if (lower == QLatin1String("quot"))
                with = QStringLiteral("\"");
            else if (lower == QLatin1String("apos"))
                with = QStringLiteral("'");
            else if (lower == QLatin1String("nbsp"))
                with = QString(QChar(0xA0));
        }
        // "last" does not move here, so an undecoded reference is copied along with the plain text
        // around it.
        if (with.isEmpty())
            continue;
        out += text.mid(last, m.capturedStart() - last) + with;
        last = m.capturedEnd();
    }
    // The text is decoded in a single pass: "&amp;lt;" gives "&lt;" and not "<".
    return out + text.mid(last);
}

// The double-quoted value of attribute name in a tag's inside; nullopt when
// the tag has no such attribute.
std::optional<QString> attribute(const QString &tag, const QString &name) {
    // The name must stand at the start or after white space, so a search for "name" does not hit
    // the end of "data-name". Only double-quoted values match, and an empty one counts as present.
    const QRegularExpression pattern(QStringLiteral("(?:^|\\s)") + QRegularExpression::escape(name) +
                                         QStringLiteral("\\s*=\\s*\"([^\"]*)\""),
                                     QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(tag);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

// Day or month number of a month row's image, at least two digits.
QString twoDigits(double number) { return vb::FormatNumber(number, QStringLiteral("00"), QLocale::c()); }

} // namespace

QString TiscaliCleanHtml(QString &text) {
    ReplaceUntilGone(text, QStringLiteral("\t"), QStringLiteral(" "));
    // Line feeds must go before "<table" becomes CR LF; the other way round, the row breaks made
    // here would be removed again.
    ReplaceUntilGone(text, QStringLiteral("\n"), QString());
    ReplaceUntilGone(text, QStringLiteral("&nbsp;"), QString());
    ReplaceUntilGone(text, QStringLiteral("<table"), QStringLiteral("\r\n"));
    // Only the start of the tag is replaced, so its attributes and closing ">" remain at the front
    // of the cell.
    ReplaceUntilGone(text, QStringLiteral("<td"), QStringLiteral("|"));
    return text;
}

QString TiscaliUrlEncode(QString &value) {
    // The blank is left out of the percent-encoding and becomes "+" afterwards; a real plus is
    // already "%2B" by then. "a&amp;b +" is sent as "a%26b+%2B".
    value = QString::fromLatin1(QUrl::toPercentEncoding(decodeReferences(value), " ")).replace(QLatin1Char(' '),
                                                                                              QLatin1Char('+'));
    return value;
}

// Collects the insides of the input tags first, then turns them into fields: a tag holding
// name="a" value="1 2" gives "a=1+2". The input tags must still be in the page, so it has to run
// on text that was stripped with them kept.
QString TiscaliFormBody(const QString &cleanedPage) {
    QStringList tags;
    const QString open = QStringLiteral("<input");
    qsizetype from = 0;
    while (tags.size() < kKeptInputs) {
        const qsizetype at = cleanedPage.indexOf(open, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        const qsizetype inside = at + open.size();
        const qsizetype close = cleanedPage.indexOf(QLatin1Char('>'), inside);
        // Without a closing ">" the length is -1, which makes mid() take the rest of the page.
        tags << cleanedPage.mid(inside, close < 0 ? -1 : close - inside);
        from = at + 1;
    }
    QStringList fields;
    for (const QString &tag : tags) {
        std::optional<QString> name = attribute(tag, QStringLiteral("name"));
        if (!name)
            continue;
        // Compared before TiscaliUrlEncode below, which changes the name in place.
        const bool status = decodeReferences(*name).compare(QLatin1String("status"), Qt::CaseInsensitive) == 0;
        // A tag without a value attribute is still sent, with an empty value.
        QString value = status ? QString() : attribute(tag, QStringLiteral("value")).value_or(QString());
        fields << TiscaliUrlEncode(*name) + QLatin1Char('=') + TiscaliUrlEncode(value);
    }
    return fields.join(QLatin1Char('&'));
}

TiscaliReading TiscaliReadOverview(const QString &cleanedPage, const QDate &today) {
    TiscaliReading reading;
    for (const QString &line : RowLines(cleanedPage)) {
        if (line.size() < 2)
            continue;
        const QStringList cells = line.split(QLatin1Char('|'));
        // Cell 0 is what stands before the first "|", so cells 3 and 4 are the third and fourth
        // table cells of the line. The size test comes first and guards the access to cell 4.
        if (cells.size() < 5 || !cells[4].contains(QLatin1String("maand"), Qt::CaseInsensitive))
            continue;
        const std::optional<double> volume =
            NumberBetween(cells[3], QStringLiteral("title=\""), QStringLiteral(" Mb\""));
        const std::optional<double> day =
            NumberBetween(cells[4], QStringLiteral("/dataverkeer/"), QStringLiteral(".gif"));
        const std::optional<double> month =
            NumberBetween(cells[4], QStringLiteral("/dataverkeer/maand/"), QStringLiteral(".gif"));
        // A row lacking one of its figures is dropped whole; the date is set only for rows that
        // are kept, so it belongs to the last entry of rows.
        if (!volume || !day || !month)
            continue;
        const std::optional<QString> volumeText = WholeText(*volume);
        if (!volumeText)
            continue;
        // Rows of months still to come this year are last year's.
        const int year = *month > today.month() ? today.year() - 1 : today.year();
        // With today in March 2024, day 5 of month 11 becomes "05/11/2023" and day 5 of month 3
        // "05/03/2024".
        reading.date = twoDigits(*day) + QLatin1Char('/') + twoDigits(*month) + QLatin1Char('/') +
                       QString::number(year);
        reading.rows << QStringList{reading.date, *volumeText};
    }
    // The rest of a <td align="right"> tag survives the cleaning, so this mark stands directly
    // before the figure. Both figures share the marks and are told apart by the heading passed
    // last.
    const QString figureStart = QStringLiteral("right\">");
    const QString figureEnd = QStringLiteral("Mb");
    reading.used = NumberBetween(cleanedPage, figureStart, figureEnd, QStringLiteral("Dataverkeer periode"));
    reading.limit = NumberBetween(cleanedPage, figureStart, figureEnd, QStringLiteral("Uw datalimiet"));
    return reading;
}

void TiscaliRequest(int16_t step, const QString &body) {
    const core::Context &c = core::ctx();
    const QString headers = FormHeaders();
    RequestStep request;
    switch (step) {
    case 1:
        // SUBMIT.x and SUBMIT.y are what a browser sends for a click on an image button named
        // SUBMIT.
        request = RequestStep::Post(siteUrl(QStringLiteral("/helpdesk/dataverkeer/default.asp")),
                                    QStringLiteral("fase=login&username=") + FormEncode(c.settings.Login) +
                                        QStringLiteral("&password=") + FormEncode(c.settings.Password) +
                                        QStringLiteral("&SUBMIT.x=10&SUBMIT.y=5"),
                                    headers);
        break;
    case 2:
        request = RequestStep::Post(siteUrl(QStringLiteral("/helpdesk/dataverkeer/overzicht.asp")), body, headers);
        break;
    default:
        break;
    }
    ProviderRequest(request);
}

void TiscaliGetUsage() {
    RunEntry([] {
        core::Context &c = core::ctx();
        core::UsageStats &s = c.stats;
        ShowStatus(c.texts.TxtStatusReadingData);

        TiscaliRequest(1);
        LogStep(kDebugName, 1);
        if (!PageArrived())
            return FailFetch(lang::ServerUnreachableText());
        // The refusal first: its page may well name ADSL too.
        if (!CheckPage(kWrongLogin, c.texts.TxtInvalidLogin, false))
            return;
        if (!CheckPage(QStringLiteral("ADSL"), lang::ServerUnreachableText(), true))
            return;

        // The input tags are kept here because TiscaliFormBody builds the next request from them.
        QString page = StripTags(c.PageBuffer, QStringLiteral("input"));
        c.PageBuffer = TiscaliCleanHtml(page);
        TiscaliRequest(2, TiscaliFormBody(c.PageBuffer));
        LogStep(kDebugName, 2);
        if (!PageArrived())
            return FailFetch(lang::ServerUnreachableText());

        // The images carry the volume, day and month in their attributes, and the table and td
        // tags become the separators of lines and cells.
        page = StripTags(c.PageBuffer, QStringLiteral("img,/table,td,table"));
        c.PageBuffer = TiscaliCleanHtml(page);
        FillScratchBox(c.PageBuffer);
        const TiscaliReading reading = TiscaliReadOverview(c.PageBuffer, c.clock->now().date());
        // The period volume is required, while a missing limit or an overview without month rows
        // is accepted.
        if (!reading.used)
            return FailFetch(lang::ServerUnreachableText());
        const std::optional<int32_t> used = vb::ToLong(*reading.used);
        if (!used)
            return FailFetch(lang::ServerUnreachableText());

        AccountLog log;
        for (const QStringList &row : reading.rows)
            log.AddRow(row);
        // Without month rows the saved date stays.
        if (!reading.rows.isEmpty())
            s.Date = reading.date;
        s.UsedTotal = QString::number(*used);
        if (reading.limit) {
            s.MaxTotal = vb::InvariantText(*reading.limit);
            // Whole numbers, the remainder dropped.
            const std::optional<int32_t> max = vb::ToLong(*reading.limit);
            // Multiplied as a double, so a volume above about 21 million MB fails the conversion
            // instead of overflowing, and Total keeps its value. 1234 of 5000 gives 123400 / 5000
            // = 24.
            const std::optional<int32_t> usedHundreds = vb::ToLong(double(*used) * 100);
            // A limit such as 0.2 is above 0 but becomes 0 as a whole number, so max is tested as
            // well before the division.
            if (*reading.limit > 0 && max && *max > 0 && usedHundreds)
                s.Total = QString::number(*usedHundreds / *max);
        }
        c.app.FetchOK = true;
        log.Finish(kLogKey);
    });
}

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kTiscalinlModule;
// The fetch takes no month, so it fills the slot for functions without a parameter and the month
// slot stays null.
const ProviderDispatch kTiscalinlModule = {"Tiscalinl", "TiscaliGetUsage", MonthUse::None,
                                           true,        &TiscaliGetUsage,  nullptr};

} // namespace providers
