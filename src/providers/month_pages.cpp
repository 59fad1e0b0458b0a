/*
 * Works out which month and year to ask for, cleans table pages, and reads the day numbers and
 * figures in them. PageOrFail and TableIntoBox work on the shared page buffer, which a request
 * must have filled before; TableIntoBox overwrites it with the cleaned page.
 */
#include "providers/month_pages.h"

#include "base/values.h"
#include "core/context.h"
#include "core/interfaces.h"
#include "lang/language.h"
#include "providers/frame.h"
#include "providers/page_helpers.h"

#include <cmath>

namespace providers {

namespace {
constexpr qsizetype kAcceptedLength = 100;
}

QString CleanTotalTable(QString &text) {
    // The order counts: tabs must be blanks before runs of blanks are joined, so two tabs between
    // words become two blanks and end as one.
    ReplaceUntilGone(text, QStringLiteral("\t"), QStringLiteral(" "));
    ReplaceUntilGone(text, QStringLiteral("\n"), QString());
    ReplaceUntilGone(text, QStringLiteral("&nbsp;"), QStringLiteral("total"));
    ReplaceUntilGone(text, QStringLiteral("  "), QStringLiteral(" "));
    return text;
}

void TakeCurrentMonth(QString &month) {
    if (month != QLatin1String("-1"))
        return;
    const int current = CurrentMonth();
    month = QString::number(current);
    // The item index is one less than the month number: January passes 0.
    core::CheckOnlyMonthItem(current - 1);
}

int MonthNumber(const QString &month) {
    if (month == QLatin1String("-1"))
        return CurrentMonth();
    const double value = vb::Val(month);
    // The range is tested before the cast, which thus only sees values that fit an int; "7.5"
    // fails the last test and gives the current month.
    if (value >= 1 && value <= 12 && value == static_cast<int>(value))
        return static_cast<int>(value);
    return CurrentMonth();
}

// In March, month 11 gives last year, while 3 itself gives this year.
int AskedYear(int month) { return CurrentMonth() < month ? CurrentYear() - 1 : CurrentYear(); }

QString AskedMonthSuffix(const QString &month) {
    const int number = MonthNumber(month);
    return QLatin1Char('/') + TwoDigits(number) + QLatin1Char('/') + QString::number(AskedYear(number));
}

QString TwoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

std::optional<int> DayNumber(const QString &cell) {
    const QString text = cell.trimmed();
    // The limit of two characters also keeps toInt within range; "007" is refused.
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    for (const QChar ch : text)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return std::nullopt;
    const int day = text.toInt();
    if (day < 1 || day > 31)
        return std::nullopt;
    return day;
}

QString FigureText(const QString &text) { return vb::InvariantText(vb::Val(text)); }

std::optional<QString> Percentage(const QString &used, const QString &max) {
    if (max.trimmed().isEmpty())
        return std::nullopt;
    const double limit = vb::Val(max);
    if (limit == 0)
        return std::nullopt;
    const double percent = vb::Round(vb::Val(used) * 100 / limit);
    if (!std::isfinite(percent))
        return std::nullopt;
    return vb::InvariantText(percent);
}

void FailUnreachable() {
    core::ctx().app.FetchOK = false;
    ShowStatus(lang::ServerUnreachableText());
}

bool HasPage() { return core::ctx().PageBuffer.size() > kAcceptedLength; }

bool PageOrFail() {
    if (HasPage())
        return true;
    FailUnreachable();
    return false;
}

int TableIntoBox(TextBox &box, QString (*clean)(QString &)) {
    QString &buffer = core::ctx().PageBuffer;
    QString page = StripTags(buffer, QStringLiteral("/tr,/td"));
    // The next step turns the row ends that StripTags kept into line breaks, so clean must leave
    // "</tr>" in place.
    buffer = clean(page);
    box.setText(vb::ReplaceCI(buffer, QStringLiteral("</tr>"), QStringLiteral("\r\n")));
    return GetTextBoxLineCount(box).toInt();
}

// Chosen once, at construction: a frame installed later does not change the box.
ScratchBox::ScratchBox() : box_(Frame().txtLog ? *Frame().txtLog : own_) {}

} // namespace providers
