// The values written by the store race: each names its writer and its number
// and carries a long body derived from both, so a torn or mixed value shows.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace racetest {

inline constexpr int kWrites = 1000;

inline QString payload(const QString &tag, int n) {
    QString body;
    body.reserve(3000);
    for (int i = 0; i < 3000; ++i)
        body += QChar(u'a' + (n * 7 + i * 13 + int(tag.size())) % 26);
    return tag + QLatin1Char(':') + QString::number(n) + QLatin1Char(':') + body + QStringLiteral(":end");
}

// The writer and number of a whole value; nullopt for anything else.
struct Parsed {
    QString tag;
    int n;
};
inline std::optional<Parsed> parse(const QString &value) {
    const QStringList parts = value.split(QLatin1Char(':'));
    if (parts.size() != 4)
        return std::nullopt;
    bool ok = false;
    const int n = parts[1].toInt(&ok);
    if (!ok || value != payload(parts[0], n))
        return std::nullopt;
    return Parsed{parts[0], n};
}

} // namespace racetest
