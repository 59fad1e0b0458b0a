// Small readings shared by the provider modules that take a used volume and a
// limit out of a page: cleaning by repeated replacement, figures with a unit
// turned into whole MB, the whole percentage, and today's date as shown.
#pragma once

#include "providers/page_helpers.h"

#include <QString>
#include <initializer_list>
#include <optional>
#include <utility>

namespace providers {

// Applies the replacements in their order, each repeated until the text no
// longer holds what it replaces (letter case ignored).
QString CleanByReplacing(QString text, std::initializer_list<std::pair<QString, QString>> replacements);

// The cleaning of table pages that several modules share: tabs become
// blanks; line feeds and "&nbsp;" go; "</tr>" becomes CR LF; runs of blanks
// become one; "| |" becomes "|"; each repeated until none is left, letter
// case ignored.
QString CleanTablePage(const QString &text);

// A unit a module accepts and what one of it is in MB.
struct UnitFactor {
    const char *unit;
    double toMB;
};

// A figure with its unit as whole MB in the kept form: every "," becomes
// "."; the first unit of units found in the text (any letter case) is
// removed everywhere and the plain value multiplied by its factor; without
// any of them the plain value is MB. Halves round to even.
QString UnitFigureToMB(QString figure, std::initializer_list<UnitFactor> units);

// A figure with "KB", "Ko", "GB" or "Go" (the first found decides; else MB)
// as whole MB, kept form.
QString KiloGigaFigureToMB(const QString &figure);

// The start of reading shared by the entries: the request time-out 60
// seconds, the "reading data" status text.
void StartReading();

// True when text begins, after blanks, tabs and line breaks, with a number
// the plain value rule reads (a digit, or a sign or "." before a digit).
bool HoldsNumber(const QString &text);

// Round(used / max * 100) in the kept form; nothing when max is 0 or the
// quotient is no finite number.
std::optional<QString> WholePercentage(double used, double max);

// Today's date (ctx().clock) in the user's short date format.
QString TodayText();

// A domain name kept in section "Hosts" and sent as a value: the role's
// setting when it is a bare domain (no scheme, no port), else its default.
QString BareDomain(const QString &role);

// A synchronous fetch of a page (the transfer control's OpenURL) within the
// control's request time-out of 60 seconds, or the frame's wait limit when
// that is shorter; the time-out is 60 seconds again afterwards. A fetch that
// fails gives an empty page, never an older one.
QString OpenPage(const QString &url);

// The volume limit in MB of the pack named type (exact comparison) in the
// pack list of providerKey, as text; for a name not in the list the list's
// limit for other names. Empty when the key has no list or no such limit.
QString PackLimit(const QString &providerKey, const QString &type);

// The leading number of a figure kept by the program (the kept form).
double KeptValue(const QString &figure);

} // namespace providers
