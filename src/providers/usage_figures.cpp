/*
 * Gives the provider modules shared helpers for a usage page: fetching it, cleaning it into lines,
 * and turning its figures into MB, percentages and limits. CleanTablePage rests on
 * CleanByReplacing, which runs its pairs in the order given, so an earlier replacement shapes what
 * a later one meets. WholePercentage and PackLimit report a missing result as nothing or an empty
 * text, so callers can tell it from 0.
 */
#include "providers/usage_figures.h"

#include "base/values.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/provider_catalogue.h"
#include "platform/inet.h"
#include "providers/frame.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace providers {

QString CleanByReplacing(QString text, std::initializer_list<std::pair<QString, QString>> replacements) {
    for (const auto &[find, with] : replacements)
        ReplaceUntilGone(text, find, with);
    return text;
}

QString CleanTablePage(const QString &text) {
    // Line feeds go before row ends become CR LF, or the new breaks would lose theirs; blanks are
    // joined before "| |" is looked for, so wider gaps between bars close too.
    return CleanByReplacing(text, {{QStringLiteral("\t"), QStringLiteral(" ")},
                                   {QStringLiteral("\n"), QString()},
                                   {QStringLiteral("&nbsp;"), QString()},
                                   {QStringLiteral("</tr>"), QStringLiteral("\r\n")},
                                   {QStringLiteral("  "), QStringLiteral(" ")},
                                   {QStringLiteral("| |"), QStringLiteral("|")}});
}

QString UnitFigureToMB(QString figure, std::initializer_list<UnitFactor> units) {
    // Val takes only a point as decimal sign. "1,5 GB" with a factor of 1024 gives 1536; the first
    // listed unit found decides, and without one the figure counts as MB.
    figure.replace(QLatin1Char(','), QLatin1Char('.'));
    double factor = 1;
    for (const UnitFactor &u : units) {
        const QString unit = QString::fromLatin1(u.unit);
        if (vb::InStr(figure, unit) > 0) {
            figure = vb::ReplaceCI(figure, unit, QString());
            factor = u.toMB;
            break;
        }
    }
    return vb::InvariantText(vb::Round(vb::Val(figure) * factor));
}

QString KiloGigaFigureToMB(const QString &figure) {
    return UnitFigureToMB(figure, {{"KB", 1.0 / 1024}, {"Ko", 1.0 / 1024}, {"GB", 1024}, {"Go", 1024}});
}

void StartReading() {
    constexpr int kRequestTimeoutSeconds = 60;
    if (platform::InetControl *inet = Frame().Inet)
        inet->RequestTimeout = kRequestTimeoutSeconds;
    ShowStatus(core::ctx().texts.TxtStatusReadingData);
}

bool HoldsNumber(const QString &text) {
    qsizetype i = 0;
    const auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
    };
    while (i < text.size() && blank(text[i]))
        ++i;
    // Blanks, one sign and one point may precede the digit: "-.5" passes, "- 5" does not.
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    if (i < text.size() && text[i] == QLatin1Char('.'))
        ++i;
    return i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9');
}

std::optional<QString> WholePercentage(double used, double max) {
    if (max == 0)
        return std::nullopt;
    const double percent = vb::Round(used / max * 100);
    if (!std::isfinite(percent))
        return std::nullopt;
    return vb::InvariantText(percent);
}

QString TodayText() { return QLocale().toString(core::ctx().clock->now().date(), QLocale::ShortFormat); }

QString BareDomain(const QString &role) {
    const QString value = core::HostSetting(role);
    // A setting with a colon, such as one with a port, is no bare domain; the role's default host
    // stands in, and an unknown role gives an empty text.
    if (!value.contains(QLatin1Char(':')))
        return value;
    for (const core::HostRole &r : core::HostRoles())
        if (role.compare(QLatin1String(r.role), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(r.defaultHost);
    return QString();
}

QString OpenPage(const QString &url) {
    constexpr int kRequestTimeoutSeconds = 60;
    FrameControls &frame = Frame();
    if (!frame.Inet)
        return QString();
    // Rounds the wait limit up to whole seconds, at least 1: 1500 ms gives 2. The timeout is
    // capped at 60 seconds and set to 60 again after the request.
    const int limitSeconds = std::max(1, (frame.waitLimitMs + 999) / 1000);
    frame.Inet->RequestTimeout = std::min(kRequestTimeoutSeconds, limitSeconds);
    const QString page = frame.Inet->OpenURL(url);
    frame.Inet->RequestTimeout = kRequestTimeoutSeconds;
    return page;
}

QString PackLimit(const QString &providerKey, const QString &type) {
    const core::PackList *list = core::ProviderPacks(providerKey);
    if (!list)
        return QString();
    for (const core::PackEntry &pack : list->packs)
        if (type == QLatin1String(pack.text))
            return QString::number(pack.limitMB);
    // A type that matches no pack gets the provider's other limit when it has one, else an empty
    // text.
    return list->otherLimitMB ? QString::number(*list->otherLimitMB) : QString();
}

double KeptValue(const QString &figure) { return vb::Val(figure); }

} // namespace providers
