/*
 * Turns one reply of the usage service into a complete set of figures before any saved figure is
 * touched. YabuGetUsage requests the document and checks it for two marker texts, then
 * YabuReadReply does the reading without access to the shared context: it gets the text and the
 * time and returns a YabuFigures or nothing. The number and date converters below it return
 * nothing for unusable text, and that result travels up to decide between a failed fetch and a
 * field that keeps its old value.
 */
#include "providers/pro_be_yabu.h"

#include "base/values.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "core/timeutils.h"
#include "lang/language.h"
#include "platform/inet.h"
#include "providers/dispatch.h"
#include "providers/frame.h"
#include "providers/page_helpers.h"
#include "providers/usage_figures.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace providers {

namespace {

const QString kUsageService = QStringLiteral("YabuUsageService");
const QString kDebugName = QStringLiteral("Yabu");
const QString kBroadband = QStringLiteral("<broadband_traffic>");
const QString kMedium = QStringLiteral("<medium_traffic>");

// Both traffic classes use the same tag names, so the anchor decides whose figure is read: the
// search for the opening tag starts at the class's own tag.
std::optional<int32_t> figureAfter(const QString &reply, const QString &anchor, const QString &name) {
    return YabuToNumber(GetBetween(reply, QLatin1Char('<') + name + QLatin1Char('>'),
                                   QStringLiteral("</") + name + QLatin1Char('>'), anchor));
}

// A second-class figure: 0 when the class or the figure is missing or does
// not convert.
int32_t secondClass(const QString &reply, const QString &name) {
    // Tested first so that the search does not run without its anchor, where it could pick up a
    // broadband figure and count it twice.
    if (vb::InStr(reply, kMedium) == 0)
        return 0;
    return figureAfter(reply, kMedium, name).value_or(0);
}

} // namespace

std::optional<int32_t> YabuToNumber(const QString &text) {
    QString figure = text.trimmed();
    // The points must go before the comma becomes one, or the decimal mark would be removed as
    // well: "1.234,7" turns into "1234,7", then "1234.7", and gives 1235.
    figure.remove(QLatin1Char('.'));
    figure.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(figure, &ok);
    // The finite test is separate because QLocale also accepts words such as "inf" and "nan" as
    // numbers.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return vb::ToLong(value);
}

std::optional<QDateTime> YabuResetDate(const QString &text) {
    // Both patterns keep hour, minute and second in groups 4 to 6, so the time is read by the same
    // code below; just the order of groups 1 to 3 differs. "1/6/2005" is 1 June, day first.
    static const QRegularExpression iso(QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"));
    static const QRegularExpression dmy(QStringLiteral(R"(^(\d{1,2})/(\d{1,2})/(\d{4})(?: (\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"));
    const QString t = text.trimmed();
    QDate date;
    QRegularExpressionMatch m = iso.match(t);
    if (m.hasMatch()) {
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    } else {
        m = dmy.match(t);
        if (!m.hasMatch())
            return std::nullopt;
        date = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    }
    // A date without a time means midnight, and missing seconds count as 0.
    QTime time(0, 0);
    if (!m.captured(4).isEmpty())
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
    // The patterns check digits, not ranges: 30 February or 25:00 matches but is refused here, and
    // a bad time rejects the date with it.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

std::optional<YabuFigures> YabuReadReply(const QString &reply, const QDateTime &now) {
    if (vb::InStr(reply, kBroadband) == 0)
        return std::nullopt;
    const std::optional<int32_t> download = figureAfter(reply, kBroadband, QStringLiteral("download"));
    const std::optional<int32_t> upload = figureAfter(reply, kBroadband, QStringLiteral("upload"));
    const std::optional<int32_t> limit = figureAfter(reply, kBroadband, QStringLiteral("limit"));
    if (!download || !upload || !limit)
        return std::nullopt;

    YabuFigures f;
    // Added as doubles because two valid 32-bit figures can exceed the 32-bit range together:
    // 2000000000 and 500000000 make 2500000000, above the limit of 2147483647.
    const double down = double(*download) + secondClass(reply, QStringLiteral("download"));
    const double up = double(*upload) + secondClass(reply, QStringLiteral("upload"));
    f.UsedDownstream = vb::InvariantText(down);
    f.UsedUpstream = vb::InvariantText(up);
    f.MaxTotal = vb::InvariantText(*limit);
    f.UsedTotal = vb::InvariantText(up + down);
    f.Total = WholePercentage(up + down, *limit);

    const std::optional<QDateTime> last =
        YabuResetDate(GetBetween(reply, QStringLiteral("<last_reset>"), QStringLiteral("</last_reset>")));
    const std::optional<QDateTime> next =
        YabuResetDate(GetBetween(reply, QStringLiteral("<next_reset>"), QStringLiteral("</next_reset>")));
    if (last && next) {
        // The next reset starts the next period: 1 May to 1 June is 31 days.
        const int length = core::DaysBetween(*last, *next, false);
        // The day of the last reset is day 1. With resets on 1 May and 1 June, 11 May lies 10 days
        // on and is day 11; the percentage is 1100 / 31 in whole numbers, so 35.
        const int day = core::DaysBetween(*last, now, false) + 1;
        YabuFigures::Period p;
        p.Period = QString::number(length);
        p.PeriodDay = QString::number(day);
        // Two resets on the same day give a length of 0; the percentage is then left out, as the
        // division would fail.
        if (length != 0)
            p.PeriodPercentage = QString::number(day * 100 / length);
        f.period = p;
    }
    return f;
}

void YabuRequest(int16_t step) {
    const core::Context &c = core::ctx();
    RequestStep request;
    // With another step number the request stays as constructed. Login and password are encoded,
    // so an "&" in either does not split the query.
    if (step == 1)
        request = RequestStep::Get(core::HostUrl(kUsageService,
                                                 QLatin1Char('/') + BareDomain(QStringLiteral("YabuDomain")) +
                                                     QStringLiteral("/usagedetails.asp?user=") +
                                                     FormEncode(c.settings.Login) + QStringLiteral("&pass=") +
                                                     FormEncode(c.settings.Password),
                                                 QStringLiteral("http")),
                                   FormHeaders());
    ProviderRequest(request);
}

void YabuGetUsage() {
    RunEntry([] {
        core::Context &c = core::ctx();
        StartReading();

        YabuRequest(1);
        LogStep(kDebugName, 1);
        // The last argument tells whether the text must be there (true) or must not be there
        // (false); the check shows the given message itself, so returning is enough.
        if (!CheckPage(QStringLiteral("package"), lang::ServerUnreachableText(), true))
            return;
        if (!CheckPage(QStringLiteral("user not found"), c.texts.TxtInvalidLogin, false))
            return;

        // Read once, so that the day of the period and the Date field rest on the same moment.
        const QDateTime now = c.clock->now();
        // Broadband figures that do not convert are no reading: the fetch
        // fails rather than adding this fetch's second class to old figures.
        const std::optional<YabuFigures> figures = YabuReadReply(c.PageBuffer, now);
        if (!figures) {
            FailFetch(lang::ServerUnreachableText());
            return;
        }
        core::UsageStats &s = c.stats;
        s.UsedDownstream = figures->UsedDownstream;
        s.UsedUpstream = figures->UsedUpstream;
        s.MaxTotal = figures->MaxTotal;
        s.UsedTotal = figures->UsedTotal;
        // Without a percentage the saved one stays. The period fields below likewise stay as they
        // were unless both reset dates could be read.
        if (figures->Total)
            s.Total = *figures->Total;
        if (figures->period) {
            s.Period = figures->period->Period;
            s.PeriodDay = figures->period->PeriodDay;
            if (figures->period->PeriodPercentage)
                s.PeriodPercentage = *figures->period->PeriodPercentage;
        }
        // Written in the user's own short format, unlike the reset dates, which are read the same
        // way under every locale.
        s.Date = QLocale().toString(now, QLocale::ShortFormat);
    });
}

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kYabuModule;
const ProviderDispatch kYabuModule = {"Yabu", "YabuGetUsage", MonthUse::None, true, &YabuGetUsage, nullptr};

} // namespace providers
