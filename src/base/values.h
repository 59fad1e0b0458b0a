// The value rules of the original program, written once.
//
// Two ways of reading a number from text:
//  - Val: the leading-number reading. Never fails; "." is the only decimal
//    mark; leading blanks, tabs and line feeds are skipped; reading stops at
//    the first character that cannot continue the number; "&H"/"&O" prefixes
//    read hexadecimal and octal; no number gives 0.
//  - ToDouble / ToLong / ToInt: the locale-aware conversions. They fail on a
//    text that is no number (std::nullopt); the caller then leaves its target
//    unchanged.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vb {

// Leading-number reading.
double Val(const QString &text);
// Val of a text made of an optional sign, digits and at most one "." (the
// form of the figures the program stores); nullopt for any other text, which
// Val itself then reads.
std::optional<double> PlainVal(std::string_view text);

// Locale-aware conversions (CDbl, CSng, CLng, CInt, CByte). The locale
// defaults to the user's (QLocale(), which follows QLocale::setDefault).
// Accepts surrounding blanks, the locale's decimal mark and group separator,
// a leading sign, and also the invariant form ("." decimals) when the locale's
// own reading fails and the text is unambiguous. Whole-number conversions
// round halves to even and check the range.
std::optional<double> ToDouble(const QString &text, const QLocale &locale = QLocale());
std::optional<int32_t> ToLong(const QString &text, const QLocale &locale = QLocale());
std::optional<int16_t> ToInt(const QString &text, const QLocale &locale = QLocale());
std::optional<uint8_t> ToByte(const QString &text, const QLocale &locale = QLocale());

// Whole-number conversion of a number (CLng/CInt): halves to even, range checked.
std::optional<int32_t> ToLong(double value);
std::optional<int16_t> ToInt(double value);

// Number to text as the original shows it (CStr/Str): up to 15 significant
// digits, no trailing zeros, no grouping, the locale's decimal mark.
QString NumText(double value, const QLocale &locale = QLocale());
// The same with the decimal mark given (the locale's: DecimalMark), for
// code that writes several numbers at once.
QString NumText(double value, QChar decimalMark);
QChar DecimalMark(const QLocale &locale = QLocale());
// The same in the invariant form ("." decimals): for numbers the program
// keeps for itself and reads back with Val.
QString InvariantText(double value);
// A kept figure read strictly: the invariant form with an optional sign,
// "." decimals and an optional exponent, blanks around it allowed. Empty,
// "Error", letters, a group separator or another locale's decimal comma give
// nullopt.
std::optional<double> StoredNumber(const QString &text);
// A kept figure as it is shown: when the text is a StoredNumber its "."
// becomes the locale's decimal mark (digits kept as kept, no rounding); any
// other text is shown unchanged.
QString ShownNumber(const QString &text, const QLocale &locale = QLocale());
// The number a value reads back as once written by NumText or InvariantText
// and read again (fifteen significant digits): code that keeps a number
// where the original kept its text gets the same figure. Not-a-number and
// the infinities come back as they are.
double ReadBack(double value);
// Single precision number to text (about seven significant digits).
QString SingleText(float value, const QLocale &locale = QLocale());

// Rounding half to even on the decimal value: Round(2.5) = 2,
// Round(2.125, 2) = 2.12, Round(2.135, 2) = 2.14.
double Round(double value, int decimals = 0);

// 1-based search; 0 when not found. start is 1-based (values below 1 read 1).
int InStr(int start, const QString &haystack, const QString &needle, bool ignoreCase = true);
inline int InStr(const QString &haystack, const QString &needle, bool ignoreCase = true) {
    return InStr(1, haystack, needle, ignoreCase);
}
// 1-based search from the end (InStrRev); 0 when not found.
int InStrRev(const QString &haystack, const QString &needle, bool ignoreCase = true);
// Mid$/Left$/Right$ with the original's tolerance of out-of-range arguments.
QString Mid(const QString &text, int start, int length = -1);
QString Left(const QString &text, int length);
QString Right(const QString &text, int length);
// Replace ignoring letter case (the original's text-compare Replace).
QString ReplaceCI(const QString &text, const QString &find, const QString &with);

// Format patterns used by the program.
//  Dates: "dd/mm/yyyy", "dd/mm/yyyy hh:nn", "mmmm yyyy", "yyyy", "h:mm:ss",
//  "m:ss", "yyyymmdd" ("mm" after "h"/"hh" means minutes; "nn" is minutes;
//  month names in the locale's language).
QString FormatDate(const QDateTime &when, const QString &pattern, const QLocale &locale = QLocale());
//  Numbers: "0", "00", "000", "#0", "0.0", "0.00", "#,##0" ...: digits
//  placeholders, the locale's decimal mark and group separator, halves to even.
QString FormatNumber(double value, const QString &pattern, const QLocale &locale = QLocale());

} // namespace vb
