// Reading figures and texts out of the providers' pages, and building the
// values the requests send.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace providers {

// The piece of text between startMark and endMark. All searches ignore
// letter case; positions are 1-based.
//  - The search for startMark begins at startPos when it is not "-1" (read
//    as a number, rounded to a whole position), else after the first anchor
//    when anchor is not "-1", else at 1.
//  - The piece runs from just after startMark to just before the next
//    endMark.
//  - asText -1 returns the piece; any other value returns the leading number
//    of the piece (blanks skipped, "." decimals) as the locale's number text.
//  - "Error" (asText -1) or "-1" (otherwise) when endMark does not follow, a
//    start position is below 1, or the number overflows.
// An absent startMark (or anchor) is no failure: its position counts as 0,
// so the piece starts at the position equal to the marker's length. Callers
// that must know whether a marker is there check it themselves.
QString GetBetween(const QString &text, const QString &startMark, const QString &endMark,
                   const QString &anchor = QStringLiteral("-1"), int16_t asText = -1,
                   const QString &startPos = QStringLiteral("-1"));

// Checks the current page (ctx().PageBuffer) for marker, ignoring letter
// case. When its presence equals mustBe: FetchOK True, result True.
// Otherwise: FetchOK False, failText shown in the status bar, result False.
// With the debug switch on, the check is written to the debug log.
bool CheckPage(const QString &marker, const QString &failText, bool mustBe);

// text without its tags: spaces trimmed from both ends, every CR LF removed,
// and every tag "<...>" removed unless the characters after its "<" begin
// with one of the comma-separated keepList items (trimmed, any letter case).
// A tag left open at the end cuts the text before its "<". An empty result
// is a single space.
QString StripTags(const QString &text, const QString &keepList = QString());

// A form or query value percent-encoded as UTF-8: every byte but the
// unreserved letters, digits, "-", ".", "_" and "~" becomes %XX. Values
// taken from outside (logins, passwords, page tokens) go through it before
// they join a form body or an address.
QString FormEncode(const QString &value);

// "name=value&name=value" with every value FormEncoded; the names are sent
// as given.
QString FormBody(std::initializer_list<std::pair<QString, QString>> fields);

// Replaces find (any letter case) until the text no longer holds it; nothing
// is done when that would never end (find empty, or held by with).
void ReplaceUntilGone(QString &text, const QString &find, const QString &with);

// Fails the fetch: FetchOK False and failText in the status bar.
void FailFetch(const QString &failText);

// The current month's number (1 to 12) and year, by ctx().clock.
int CurrentMonth();
int CurrentYear();

} // namespace providers
