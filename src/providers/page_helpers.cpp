/*
 * Cuts values out of page text, strips tags, builds form bodies and reports failed checks.
 * GetBetween and CheckPage search with one-based positions, where 0 means not found. CheckPage and
 * FailFetch both write the shared FetchOK flag and show the failure text, and CheckPage reads the
 * shared page buffer; the text functions work on their arguments alone.
 */
#include "providers/page_helpers.h"

#include "base/values.h"
#include "core/context.h"
#include "core/debuglog.h"
#include "providers/frame.h"

#include <QUrl>
#include <cmath>

namespace providers {

namespace {

QString failure(int16_t asText) { return asText == -1 ? QStringLiteral("Error") : QStringLiteral("-1"); }

QString boolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

QString quoted(const QString &line) { return QLatin1Char('"') + line + QLatin1Char('"'); }

// Blanks off both ends (tabs and line breaks stay).
QString trimSpaces(const QString &text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString GetBetween(const QString &text, const QString &startMark, const QString &endMark, const QString &anchor,
                   int16_t asText, const QString &startPos) {
    qsizetype from = 1;
    // An explicit position wins over the anchor; "-1" means not given for both, and with neither
    // the search starts at 1.
    if (startPos != QLatin1String("-1")) {
        const double value = vb::Val(startPos);
        const std::optional<int32_t> pos = vb::ToLong(value);
        if (!pos || *pos < 1)
            return failure(asText);
        from = *pos;
    } else if (anchor != QLatin1String("-1")) {
        // Moves to just after the anchor: one of 3 characters found at 5 gives 8.
        from = vb::InStr(1, text, anchor) + anchor.size();
        if (from < 1)
            return failure(asText);
    }

    const qsizetype p = vb::InStr(static_cast<int>(from), text, startMark);
    const qsizetype s = p + startMark.size();
    if (s < 1)
        return failure(asText);
    // In "a<b>12</b>" the mark "<b>" is at 2, so s is 5; "</b>" is at 7 and the length is 2. A
    // missing end mark leaves e at 0 and the length negative, which is a failure; an end mark
    // right at s gives an empty piece.
    const qsizetype e = vb::InStr(static_cast<int>(s), text, endMark);
    const qsizetype length = e - s;
    if (length < 0)
        return failure(asText);
    const QString piece = text.mid(s - 1, length);
    if (asText == -1)
        return piece;
    const double number = vb::Val(piece);
    if (!std::isfinite(number))
        return failure(asText);
    return vb::NumText(number);
}

bool CheckPage(const QString &marker, const QString &failText, bool mustBe) {
    core::Context &c = core::ctx();
    const bool found = vb::InStr(1, c.PageBuffer, marker) > 0;
    const bool passed = found == mustBe;
    // Written on each call, so a later check that passes clears an earlier failure: a caller must
    // act on false before it checks again.
    c.app.FetchOK = passed;
    if (!passed)
        ShowStatus(failText);
    if (core::DebugMode()) {
        core::WriteDebugLogLines({quoted(QString(53, QLatin1Char('-'))), quoted(QStringLiteral("Check for: ") + marker),
                                  quoted(QStringLiteral("Returned: ") + boolText(found)),
                                  quoted(QStringLiteral("Must Be: ") + boolText(mustBe))});
    }
    return passed;
}

QString StripTags(const QString &text, const QString &keepList) {
    QStringList keep;
    if (!keepList.isEmpty()) {
        // Items are compared as beginnings, so "/td" keeps "</td>"; an empty item, as a trailing
        // comma leaves, matches at once and keeps every tag.
        for (const QString &item : keepList.split(QLatin1Char(',')))
            keep << trimSpaces(item);
    }

    // The text is read with its blanks off both ends and every CR LF pair
    // out, as if those were removed first; a tag is then judged on that text.
    const QChar *s = text.constData();
    const QChar *stop = s + text.size();
    while (s < stop && *s == QLatin1Char(' '))
        ++s;
    while (stop > s && stop[-1] == QLatin1Char(' '))
        --stop;
    const auto isCrLf = [&stop](const QChar *p) {
        return *p == QLatin1Char('\r') && p + 1 < stop && p[1] == QLatin1Char('\n');
    };
    // Whether the text from p (CR LF pairs skipped) begins with item.
    const auto beginsWith = [&](const QChar *p, const QString &item) {
        for (const QChar c : item) {
            while (p < stop && isCrLf(p))
                p += 2;
            if (p == stop || p->toCaseFolded() != c.toCaseFolded())
                return false;
            ++p;
        }
        return true;
    };

    // One pass: the text between tags is copied, a removed tag is skipped, a
    // kept tag's "<" is copied and the scan goes on inside it.
    QString out(stop - s, Qt::Uninitialized);
    // Each step writes at most one character for each one it reads, so the input length bounds the
    // output and o stays inside out.
    QChar *o = out.data();
    while (s < stop) {
        if (*s != QLatin1Char('<')) {
            if (isCrLf(s))
                s += 2;
            else
                *o++ = *s++;
            continue;
        }
        bool kept = false;
        for (const QString &item : keep) {
            if (beginsWith(s + 1, item)) {
                kept = true;
                break;
            }
        }
        if (kept) {
            *o++ = *s++;
            continue;
        }
        const QChar *close = s + 1;
        while (close < stop && *close != QLatin1Char('>'))
            ++close;
        if (close == stop)
            break;   // a tag left open: the text ends before it
        s = close + 1;
    }
    out.truncate(o - out.constData());
    // A text of nothing but tags gives one blank, so the result is never empty.
    return out.isEmpty() ? QStringLiteral(" ") : out;
}

// A blank becomes "%20", and characters beyond ASCII are escaped byte by byte from their UTF-8
// form.
QString FormEncode(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

QString FormBody(std::initializer_list<std::pair<QString, QString>> fields) {
    QStringList parts;
    // Only values are encoded; names go in as given. The fields a with "x y" and b with "1&2" give
    // "a=x%20y&b=1%262".
    for (const auto &field : fields)
        parts << field.first + QLatin1Char('=') + FormEncode(field.second);
    return parts.join(QLatin1Char('&'));
}

void ReplaceUntilGone(QString &text, const QString &find, const QString &with) {
    // With a replacement that contains find, each pass would leave a match and the loop below
    // would not end.
    if (find.isEmpty() || with.contains(find, Qt::CaseInsensitive))
        return;
    // Repeated because a pass can leave new matches: four blanks become two, then one.
    while (vb::InStr(text, find) > 0)
        text = vb::ReplaceCI(text, find, with);
}

void FailFetch(const QString &failText) {
    core::ctx().app.FetchOK = false;
    ShowStatus(failText);
}

int CurrentMonth() { return core::ctx().clock->now().date().month(); }
int CurrentYear() { return core::ctx().clock->now().date().year(); }

} // namespace providers
