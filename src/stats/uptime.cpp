/*
 * Turns the first field of /proc/uptime into whole seconds, compares them with the record kept in
 * the settings and builds one line of text from the system's name and both times. UptimeSummary
 * drives it: Capture reads, ParseUptime checks and TickToString formats, while the name takes its
 * own path through OsReleasePrettyName. Total and Uptime hold a measurement only after Capture has
 * returned true.
 */
#include "stats/uptime.h"

#include "base/values.h"
#include "core/context.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "platform/registry.h"
#include "stats/disk_sources.h"

#include <QList>
#include <limits>

namespace stats {

namespace {

// Two is the least width, so 5 gives "05" and a longer number is not cut.
QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// Stricter than toLongLong, which would also take a sign: an empty text, "-5" and "+5" all fail
// here.
bool isDigits(const QByteArray &text) {
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// One value of an os-release line: shell-style words with single quotes
// (literal), double quotes (backslash escapes "$", "`", '"', "\" and a line
// end) and backslash escapes outside quotes.
QString unquoteValue(const QString &raw) {
    QString out;
    enum { Plain, Single, Double } state = Plain;
    // An escape takes two characters, so the branches that handle one advance i themselves; their
    // size check leaves a backslash at the very end as plain text.
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        switch (state) {
        case Plain:
            if (c == QLatin1Char('\''))
                state = Single;
            else if (c == QLatin1Char('"'))
                state = Double;
            else if (c == QLatin1Char('\\') && i + 1 < raw.size())
                out += raw[++i];
            else if (c == QLatin1Char('#') && (i == 0 || raw[i - 1].isSpace()))
                return out.trimmed();
            else
                out += c;
            break;
        case Single:
            if (c == QLatin1Char('\''))
                state = Plain;
            else
                out += c;
            break;
        case Double:
            if (c == QLatin1Char('"')) {
                state = Plain;
            } else if (c == QLatin1Char('\\') && i + 1 < raw.size() &&
                       QStringLiteral("$`\"\\\n").contains(raw[i + 1])) {
                // Before any other character the backslash stays: "a\$b" in double quotes gives
                // a$b, but "a\nb" keeps all four characters.
                out += raw[++i];
            } else {
                out += c;
            }
            break;
        }
    }
    // Any state but Plain means the quote was never closed on this line; the text read so far is
    // then returned with its blanks.
    return state == Plain ? out.trimmed() : out;
}

} // namespace

bool CUpTime::Capture() {
    const auto text = sys::ReadSysFile(sys::SysPath(QStringLiteral("/proc/uptime")));
    if (!text)
        return false;
    const auto seconds = ParseUptime(*text);
    if (!seconds)
        return false;
    // Both members change together, and only after reading and parsing have succeeded.
    total_ = *seconds;
    uptime_ = TickToString(total_);
    return true;
}

// Splits by remainders: 93784 is 1 day, 7384 s left for 2 hours, then 3 minutes and 4 seconds,
// giving "1d 02h 03m 04s".
QString CUpTime::TickToString(const int32_t &seconds) {
    const int days = seconds / 86400;
    const int hours = (seconds % 86400) / 3600;
    const int minutes = (seconds % 3600) / 60;
    const int secs = seconds % 60;
    QString out;
    if (days > 0)
        out += QString::number(days) + QStringLiteral("d ");
    if (hours > 0 || days > 0)
        out += twoDigits(hours) + QStringLiteral("h ");
    // Only the unit directly above is looked at, so 86400 gives "1d 00h " with its end blank and
    // no minutes.
    if (minutes > 0 || hours > 0)
        out += twoDigits(minutes) + QStringLiteral("m ");
    if (secs > 0 || minutes > 0)
        out += twoDigits(secs) + QStringLiteral("s");
    return out;
}

// "12345.67 54321.00" gives 12345.
std::optional<int32_t> ParseUptime(const QByteArray &text) {
    const QList<QByteArray> fields = text.simplified().split(' ');
    const QByteArray first = fields.value(0);
    const qsizetype dot = first.indexOf('.');
    const QByteArray whole = dot < 0 ? first : first.left(dot);
    // An empty text ends here too, its first field being empty; "12." fails because a dot needs
    // digits after it.
    if (!isDigits(whole) || (dot >= 0 && !isDigits(first.mid(dot + 1))))
        return std::nullopt;
    bool ok = false;
    const qlonglong value = whole.toLongLong(&ok);
    // ok is false for digits beyond 64 bits; the limit keeps the cast below from changing the
    // value.
    if (!ok || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

QString OsReleasePrettyName(const QByteArray &text) {
    QString name;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (!line.startsWith(QLatin1String("PRETTY_NAME=")))
            continue;
        // A later assignment replaces an earlier one, as in the shell.
        name = unquoteValue(line.mid(12));
    }
    return name;
}

QString GetWindowsName() {
    const auto text = sys::ReadSysFile(sys::SysPath(QStringLiteral("/etc/os-release")));
    // An unreadable file, a missing PRETTY_NAME and an empty one all end in the same fallback.
    const QString name = text ? OsReleasePrettyName(*text) : QString();
    return name.isEmpty() ? QStringLiteral("Linux") : name;
}

QString UptimeSummary() {
    CUpTime uptime;
    if (!uptime.Capture())
        return GetWindowsName() + QStringLiteral(" / Uptime info not found");
    core::SettingsValues &settings = core::ctx().settings;
    // A record that is no number, or none a 32-bit count can hold, counts as 0.
    const double stored = vb::Val(settings.UptimeRecord);
    int32_t record = vb::ToLong(stored).value_or(0);
    // The first test also replaces a record that cannot be converted, even when the up time is 0.
    // An equal record is not saved again.
    if (!vb::ToLong(stored) || stored < uptime.Total()) {
        record = uptime.Total();
        settings.UptimeRecord = QString::number(record);
        core::SaveSetting(QStringLiteral("UptimeRecord"), settings.UptimeRecord, QString(), QStringLiteral("Premium"),
                          platform::HKEY_CURRENT_USER);
    }
    return GetWindowsName() + QStringLiteral(" / Uptime: ") + uptime.Uptime() + QStringLiteral(" / Record: ") +
           CUpTime::TickToString(record);
}

} // namespace stats
