#include "base/values.h"

#include <QDateTime>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <limits>

namespace vb {

namespace {

bool isSkippable(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Reads "&H..." or "&O..." the way the original does: up to 4 digits give a
// signed 16-bit value, up to 8 a signed 32-bit value.
double readRadix(const QString &digits, int radix) {
    if (digits.isEmpty())
        return 0;
    bool ok = false;
    const qulonglong v = digits.toULongLong(&ok, radix);
    if (!ok)
        return 0;
    // Hexadecimal goes by the number of digits and octal by the value. FFFF is cast through 16
    // bits and gives -1, while 10000 has five digits and gives 65536. Val strips leading zeros
    // first, so 0FFFF counts as four digits and gives -1 too.
    const bool fitsShort = radix == 16 ? digits.size() <= 4 : v <= 0xFFFFull;
    if (fitsShort)
        return static_cast<double>(static_cast<int16_t>(static_cast<uint16_t>(v)));
    if (v <= 0xFFFFFFFFull)
        return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(v)));
    return static_cast<double>(v);
}

// Decimal digits of |value| with 15 significant digits: digits and the
// decimal exponent of the first digit (value = 0.d1d2... * 10^exp10).
struct Decimal {
    bool negative = false;
    QString digits; // no leading zeros; empty for zero
    // 12.5 is digits 125 with exp10 2, and 0.05 is digits 5 with exp10 -1.
    int exp10 = 0;  // position of the decimal point relative to the digits
};

Decimal toDecimal(double value, int significant = 15) {
    Decimal d;
    // NaN and the infinities come out like zero, with no digits, so numText and Round test for
    // them before they call this.
    if (value == 0 || !std::isfinite(value))
        return d;
    d.negative = value < 0;
    // Invariant whatever the C library's locale: d.ddddde[+-]xx
    char buf[64];
    // The precision counts the digits after the point, hence one less than the significant digits
    // wanted.
    const auto written = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                                       significant - 1);
    QString s = QString::fromLatin1(buf, written.ptr - buf);
    const qsizetype e = s.indexOf(u'e');
    QString mant = s.left(e);
    mant.remove(u'.');
    const int exp = s.mid(e + 1).toInt();
    while (mant.endsWith(u'0'))
        mant.chop(1);
    d.digits = mant;
    // Scientific notation keeps one digit before the point and Decimal none, so the exponent grows
    // by one: 1.25e+01 becomes 0.125 * 10^2.
    d.exp10 = exp + 1;
    return d;
}

// Reads an invariant decimal text ("." as mark, optional sign and exponent)
// whatever the C library's locale; 0 when it is out of range.
double invariantDouble(const char *first, const char *last) {
    bool negative = false;
    // std::from_chars takes no leading plus sign, so the sign is read here and applied at the end.
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    double v = 0;
    const auto read = std::from_chars(first, last, v, std::chars_format::general);
    if (read.ec != std::errc() || !std::isfinite(v))
        return 0;
    return negative ? -v : v;
}

double invariantDouble(const QByteArray &text) {
    return invariantDouble(text.constData(), text.constData() + text.size());
}

// The reverse of toDecimal: the digits are put behind "0." with exp10 as the exponent and read as
// an invariant number.
double fromDecimal(const Decimal &d) {
    if (d.digits.isEmpty())
        return 0;
    const QString s = QStringLiteral("0.") + d.digits + QStringLiteral("e") + QString::number(d.exp10);
    const double v = invariantDouble(s.toLatin1());
    return d.negative ? -v : v;
}

// Rounds the decimal digits half to even so that `decimals` digits remain
// after the decimal point.
Decimal roundDecimal(Decimal d, int decimals) {
    if (d.digits.isEmpty())
        return d;
    // For 2.675 and two decimals, exp10 1 plus 2 keeps three digits: 267 stays and 5 decides the
    // rounding.
    const qsizetype keep = d.exp10 + decimals; // digits to keep
    if (keep >= d.digits.size())
        return d;
    // The value is below a tenth of the last unit and cannot round up: 0.04 to whole numbers has
    // keep -1. A keep of exactly 0 must go on, because 0.7 still rounds to 1.
    if (keep < 0) {
        d.digits.clear();
        d.exp10 = 0;
        return d;
    }
    QString kept = d.digits.left(keep);
    const QString rest = d.digits.mid(keep);
    bool roundUp = false;
    if (rest[0] > u'5') {
        roundUp = true;
    } else if (rest[0] == u'5') {
        bool beyond = false;
        for (qsizetype i = 1; i < rest.size(); ++i)
            if (rest[i] != u'0')
                beyond = true;
        if (beyond)
            roundUp = true;
        else {
            // An exact tie goes to the even neighbour. With no digit kept the neighbour is 0,
            // which is even, so 0.5 gives 0 while 1.5 gives 2.
            const int last = kept.isEmpty() ? 0 : kept.back().digitValue();
            roundUp = (last % 2) == 1;
        }
    }
    if (roundUp) {
        qsizetype i = kept.size() - 1;
        while (i >= 0 && kept[i] == u'9') {
            kept[i] = u'0';
            --i;
        }
        // The carry ran through every kept digit, so the number gains a place: 9.96 to one decimal
        // keeps 99, which becomes 100 with exp10 2, that is 10.
        if (i < 0) {
            kept.prepend(u'1');
            d.exp10 += 1;
        } else {
            kept[i] = QChar(kept[i].unicode() + 1);
        }
    }
    // Decimal holds no trailing zeros; splitFixed puts back those that belong before the point.
    while (kept.endsWith(u'0'))
        kept.chop(1);
    d.digits = kept;
    if (d.digits.isEmpty())
        d.exp10 = 0;
    return d;
}

// Fixed notation of a decimal: integer digits, fraction digits.
void splitFixed(const Decimal &d, QString &intPart, QString &fracPart) {
    intPart.clear();
    fracPart.clear();
    if (d.digits.isEmpty()) {
        intPart = QStringLiteral("0");
        return;
    }
    // The three cases by example: digits 5 with exp10 -1 give 0 and 05, digits 12 with exp10 3
    // give 120 and no fraction, digits 125 with exp10 2 give 12 and 5.
    if (d.exp10 <= 0) {
        intPart = QStringLiteral("0");
        fracPart = QString(-d.exp10, u'0') + d.digits;
    } else if (d.exp10 >= d.digits.size()) {
        intPart = d.digits + QString(d.exp10 - d.digits.size(), u'0');
    } else {
        intPart = d.digits.left(d.exp10);
        fracPart = d.digits.mid(d.exp10);
    }
}

// The text of a number that is a whole number of hundredths (what Round(x, 2)
// and Round(x) give, the figures shown every second), written from that
// whole number: the same text the decimal digits below give, for the double
// nearest to N / 100 is within half a unit of its fifteenth significant digit
// from it. False for any other number.
bool hundredthsText(double value, QChar decimalMark, QString &out) {
    // Written as a negated comparison so that NaN, which compares false with everything, is turned
    // away here as well.
    if (!(std::fabs(value) < 1e13))
        return false;
    const double scaled = std::nearbyint(value * 100);
    // Dividing back must give the very same double; 0.125 scales to 12.5, rounds to 12, gives 0.12
    // and is left to the digits.
    if (scaled / 100 != value)
        return false;
    const long long n = static_cast<long long>(scaled);
    if (n == 0) {
        out = QStringLiteral("0");
        return true;
    }
    const unsigned long long magnitude = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    char buf[32];
    char *end = buf + sizeof buf;
    char *p = end;
    const unsigned long long whole = magnitude / 100;
    const unsigned hundredths = static_cast<unsigned>(magnitude % 100);
    char fraction[2] = {'0', '0'};
    int fractionDigits = 0;
    if (hundredths != 0) {
        fraction[0] = static_cast<char>('0' + hundredths / 10);
        fraction[1] = static_cast<char>('0' + hundredths % 10);
        // A trailing zero is not shown: 1234.50 is written as 1234.5.
        fractionDigits = hundredths % 10 == 0 ? 1 : 2;
    }
    // The loop runs at least once, so 0.05 keeps the zero before its mark.
    unsigned long long rest = whole;
    do {
        *--p = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (n < 0)
        *--p = '-';
    // The digits were written from the end of the buffer backwards, so their count is known only
    // now; a fraction adds its own digits and one place for the mark.
    out.resize((end - p) + (fractionDigits ? fractionDigits + 1 : 0));
    QChar *to = out.data();
    for (const char *c = p; c != end; ++c)
        *to++ = QLatin1Char(*c);
    if (fractionDigits) {
        *to++ = decimalMark;
        for (int i = 0; i < fractionDigits; ++i)
            *to++ = QLatin1Char(fraction[i]);
    }
    return true;
}

QString numText(double value, QChar decimalMark) {
    QString quick;
    // This must come first only for speed; NaN, the infinities and numbers finer than hundredths
    // are refused there and handled below.
    if (hundredthsText(value, decimalMark, quick))
        return quick;
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    Decimal d = toDecimal(value, 15);
    if (d.digits.isEmpty())
        return QStringLiteral("0");
    QString out = d.negative ? QStringLiteral("-") : QString();
    const int sciExp = d.exp10 - 1;
    // Fixed notation covers first-digit exponents from -4 to 14: 0.0001 stays as it is, while
    // 0.00001234 becomes 1.234E-05 and 1e15 becomes 1E+15.
    if (sciExp >= 15 || sciExp < -4) {
        out += d.digits.left(1);
        if (d.digits.size() > 1)
            out += decimalMark + d.digits.mid(1);
        out += QStringLiteral("E");
        out += sciExp < 0 ? QStringLiteral("-") : QStringLiteral("+");
        out += QStringLiteral("%1").arg(std::abs(sciExp), 2, 10, QLatin1Char('0'));
        return out;
    }
    QString ip, fp;
    splitFixed(d, ip, fp);
    out += ip;
    if (!fp.isEmpty())
        out += decimalMark + fp;
    return out;
}

} // namespace

// Accepts an optional leading sign, digits and at most one point, with at least one digit. Blanks,
// exponents and trailing text give nullopt, which tells Val to use its full scan and does not mean
// that the text holds no number.
std::optional<double> PlainVal(std::string_view text) {
    bool digits = false, point = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else if (!((c == '-' || c == '+') && i == 0))
            return std::nullopt;
    }
    if (!digits)
        return std::nullopt;
    return invariantDouble(text.data(), text.data() + text.size());
}

double Val(const QString &text) {
    // The common shape of a stored figure, read without building a text.
    if (text.size() <= 64) {
        char buf[64];
        qsizetype i = 0;
        for (; i < text.size() && text[i].unicode() < 0x80; ++i)
            buf[i] = static_cast<char>(text[i].unicode());
        // Only a text that is ASCII to its end is tried; if it is not plain, the scan below starts
        // again from the first character.
        if (i == text.size())
            if (const std::optional<double> plain = PlainVal(std::string_view(buf, static_cast<size_t>(i))))
                return *plain;
    }
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && isSkippable(text[i]))
        ++i;
    if (i + 1 < n && text[i] == u'&') {
        const QChar kind = text[i + 1].toUpper();
        if (kind == u'H' || kind == u'O') {
            const int radix = kind == u'H' ? 16 : 8;
            QString digits;
            for (qsizetype j = i + 2; j < n; ++j) {
                const QChar c = text[j];
                if (isSkippable(c))
                    continue;
                // 99 stands for "no digit" and exceeds both radixes, so it ends the number, as
                // does an 8 in an octal one.
                const int dv = c.isDigit() ? c.digitValue() : (c.toUpper() >= u'A' && c.toUpper() <= u'F' ? c.toUpper().unicode() - 'A' + 10 : 99);
                if (dv >= radix)
                    break;
                digits += c;
            }
            // readRadix chooses the width by the digit count, so leading zeros must go first; one
            // digit stays, so a lone 0 remains.
            while (digits.size() > 1 && digits[0] == u'0')
                digits.remove(0, 1);
            return readRadix(digits, radix);
        }
        return 0;
    }
    QString num;
    bool sign = false, digits = false, point = false, exp = false, expSign = false, expDigits = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        // Blanks are skipped inside the number too: "12 34" reads as 1234.
        if (isSkippable(c))
            continue;
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9') {
            if (exp) {
                expDigits = true;
            } else {
                digits = true;
            }
            num += c;
        } else if ((u == '+' || u == '-') && !sign && !digits && !point && !exp) {
            sign = true;
            num += c;
        } else if (u == '.' && !point && !exp) {
            point = true;
            num += c;
        } else if ((u == 'e' || u == 'E' || u == 'd' || u == 'D') && !exp && (digits || point)) {
            // D marks an exponent as E does, and both are stored as e, the letter std::from_chars
            // reads: 1D3 gives 1000.
            exp = true;
            num += u'e';
        } else if ((u == '+' || u == '-') && exp && !expSign && !expDigits) {
            expSign = true;
            num += c;
        } else {
            // The first character that does not fit ends the number without an error: "12abc"
            // gives 12 and "1.5.2" gives 1.5.
            break;
        }
    }
    if (!digits)
        return 0;
    if (exp && !expDigits) {
        // An exponent mark without digits ends the number before it.
        num = num.left(num.indexOf(u'e'));
    }
    return invariantDouble(num.toLatin1());
}

// Tries the given locale before the invariant form, so a text that both can read takes the
// locale's meaning. Empty text, trailing characters and results that are not finite give nullopt,
// where Val would give a number.
std::optional<double> ToDouble(const QString &text, const QLocale &locale) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (t.startsWith(u'&') && t.size() > 2 && (t[1].toUpper() == u'H' || t[1].toUpper() == u'O')) {
        const int radix = t[1].toUpper() == u'H' ? 16 : 8;
        bool ok = false;
        // This conversion only checks that every digit is valid; the value comes from Val, which
        // applies the signed widths, so &HFFFF gives -1.
        t.mid(2).toULongLong(&ok, radix);
        if (!ok)
            return std::nullopt;
        return Val(t);
    }
    bool ok = false;
    double v = locale.toDouble(t, &ok);
    if (ok && std::isfinite(v))
        return v;
    // The locale without its group separator (e.g. "1234,5" in Dutch).
    QLocale plain(locale);
    plain.setNumberOptions(plain.numberOptions() & ~QLocale::RejectGroupSeparator);
    v = plain.toDouble(t, &ok);
    if (ok && std::isfinite(v))
        return v;
    // The invariant form, when it cannot be read otherwise.
    v = QLocale::c().toDouble(t, &ok);
    if (ok && std::isfinite(v))
        return v;
    return std::nullopt;
}

std::optional<int32_t> ToLong(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    // Rounding comes before the range test, and the test before the cast, since casting a double
    // that the integer cannot hold is undefined. 2147483647.4 therefore fits and 2147483647.5 does
    // not.
    const double r = Round(value, 0);
    if (r < -2147483648.0 || r > 2147483647.0)
        return std::nullopt;
    return static_cast<int32_t>(r);
}

std::optional<int16_t> ToInt(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    // Ties to even decide at the limits: 32767.5 rounds to 32768 and is refused, while -32768.5
    // rounds to -32768 and fits.
    const double r = Round(value, 0);
    if (r < -32768.0 || r > 32767.0)
        return std::nullopt;
    return static_cast<int16_t>(r);
}

std::optional<int32_t> ToLong(const QString &text, const QLocale &locale) {
    auto d = ToDouble(text, locale);
    if (!d)
        return std::nullopt;
    return ToLong(*d);
}

std::optional<int16_t> ToInt(const QString &text, const QLocale &locale) {
    auto d = ToDouble(text, locale);
    if (!d)
        return std::nullopt;
    return ToInt(*d);
}

std::optional<uint8_t> ToByte(const QString &text, const QLocale &locale) {
    auto d = ToDouble(text, locale);
    if (!d)
        return std::nullopt;
    const double r = Round(*d, 0);
    if (r < 0 || r > 255)
        return std::nullopt;
    return static_cast<uint8_t>(r);
}

QChar DecimalMark(const QLocale &locale) {
    const QString mark = locale.decimalPoint();
    return mark.isEmpty() ? QChar(u'.') : mark[0];
}

QString NumText(double value, const QLocale &locale) { return numText(value, DecimalMark(locale)); }

QString NumText(double value, QChar decimalMark) { return numText(value, decimalMark); }

QString InvariantText(double value) { return numText(value, u'.'); }

std::optional<double> StoredNumber(const QString &text) {
    static const QRegularExpression form(
        QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    const QString t = text.trimmed();
    if (!form.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString ShownNumber(const QString &text, const QLocale &locale) {
    const QChar mark = DecimalMark(locale);
    // Text that is not one whole number is returned untouched, so the points in something like
    // "1.2.3" are not replaced.
    if (mark == u'.' || !StoredNumber(text))
        return text;
    QString shown = text;
    shown.replace(u'.', mark);
    return shown;
}

// Gives the double that results from writing the value with fifteen significant digits and reading
// it again: 0.1 + 0.2, stored as 0.30000000000000004, becomes 0.3.
double ReadBack(double value) {
    if (!std::isfinite(value))
        return value;
    // A whole number of hundredths below 1e13 has at most fifteen digits:
    // its text reads back as the number itself.
    if (std::fabs(value) < 1e13 && std::nearbyint(value * 100) / 100 == value)
        return value;
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    double out = 0;
    std::from_chars(buf, written.ptr, out, std::chars_format::scientific);
    return out;
}

QString SingleText(float value, const QLocale &locale) {
    // A float carries about seven decimal digits. Cutting to seven first removes the tail that
    // widening exposes: 0.1f is 0.100000001490116 as a double but shows as 0.1.
    Decimal d = toDecimal(static_cast<double>(value), 7);
    const QString mark = locale.decimalPoint();
    return numText(fromDecimal(d), mark.isEmpty() ? QChar(u'.') : mark[0]);
}

double Round(double value, int decimals) {
    if (!std::isfinite(value))
        return value;
    // Clear of a half, the nearest whole number of units is the answer, and
    // it is worked out without the digits: below 1e9 units the product is
    // within 1e-7 of the exact one and the fifteen digits within 5e-7 of the
    // value, far inside the margin kept around a half.
    static constexpr double kUnits[] = {1, 10, 100, 1000, 10000};
    if (decimals >= 0 && decimals <= 4) {
        const double scaled = value * kUnits[decimals];
        if (std::fabs(scaled) < 1e9) {
            const double whole = std::floor(scaled);
            const double fraction = scaled - whole;
            // 1.237 with two decimals scales to 123.7 and gives 1.24 here. A fraction near .5 may
            // be a decimal tie blurred by binary storage, so it is left to the digits below.
            if (std::fabs(fraction - 0.5) > 1e-5) {
                const double units = fraction < 0.5 ? whole : whole + 1;
                // 0, not -0, as the digits give it.
                return units == 0 ? 0.0 : units / kUnits[decimals];
            }
        }
    }
    // 2.675 is stored slightly below its decimal value, but its fifteen digits show an exact tie;
    // the kept 7 is odd, so the result is 2.68. Decimals outside 0..4 and large values also come
    // this way.
    Decimal d = toDecimal(value, 15);
    d = roundDecimal(d, decimals);
    return fromDecimal(d);
}

// Positions count from 1 and 0 means not found. A start just past the end is still valid, so an
// empty needle is found there; a start beyond that gives 0.
int InStr(int start, const QString &haystack, const QString &needle, bool ignoreCase) {
    if (start < 1)
        start = 1;
    if (start > haystack.size() + 1)
        return 0;
    if (needle.isEmpty())
        return start;
    const qsizetype p = haystack.indexOf(needle, start - 1, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return p < 0 ? 0 : static_cast<int>(p + 1);
}

// The position is that of the match's first character, counted from 1; an empty needle gives the
// length of the text.
int InStrRev(const QString &haystack, const QString &needle, bool ignoreCase) {
    if (needle.isEmpty())
        return static_cast<int>(haystack.size());
    const qsizetype p = haystack.lastIndexOf(needle, -1, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return p < 0 ? 0 : static_cast<int>(p + 1);
}

QString Mid(const QString &text, int start, int length) {
    if (start < 1)
        start = 1;
    if (start > text.size())
        return QString();
    // A negative length asks for the rest of the text, while 0 gives an empty one.
    if (length < 0)
        return text.mid(start - 1);
    return text.mid(start - 1, length);
}

QString Left(const QString &text, int length) { return length <= 0 ? QString() : text.left(length); }

QString Right(const QString &text, int length) { return length <= 0 ? QString() : text.right(length); }

QString ReplaceCI(const QString &text, const QString &find, const QString &with) {
    if (find.isEmpty())
        return text;
    QString out = text;
    return out.replace(find, with, Qt::CaseInsensitive);
}

// Walks the pattern in runs of the same letter, ignoring case, and the length of a run picks the
// form: d, dd, ddd and dddd give 5, 05, the short and the long day name. Other characters are
// copied; there is no escape, so d, m, y, h, n and s cannot stand as literal text.
QString FormatDate(const QDateTime &when, const QString &pattern, const QLocale &locale) {
    const QDate date = when.date();
    const QTime time = when.time();
    QString out;
    bool afterHour = false;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern[i];
        const QChar lc = c.toLower();
        qsizetype run = 1;
        while (i + run < n && pattern[i + run].toLower() == lc)
            ++run;
        if (lc == u'd') {
            if (run == 1) out += QString::number(date.day());
            else if (run == 2) out += QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
            else if (run == 3) out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            afterHour = false;
        } else if (lc == u'm') {
            // One or two m's after an hour mean minutes. In "dd-mm-yyyy hh:mm" the first mm is the
            // month and the second the minutes; the colon leaves afterHour set, while a day, year,
            // n or second field clears it.
            if (afterHour && run <= 2) {
                out += run == 1 ? QString::number(time.minute()) : QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'));
                afterHour = false;
            } else if (run == 1) out += QString::number(date.month());
            else if (run == 2) out += QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
            else if (run == 3) out += locale.monthName(date.month(), QLocale::ShortFormat);
            else out += locale.standaloneMonthName(date.month(), QLocale::LongFormat);
        } else if (lc == u'y') {
            if (run <= 2) out += QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0'));
            else out += QString::number(date.year());
            afterHour = false;
        } else if (lc == u'h') {
            out += run == 1 ? QString::number(time.hour()) : QStringLiteral("%1").arg(time.hour(), 2, 10, QLatin1Char('0'));
            afterHour = true;
        } else if (lc == u'n') {
            out += run == 1 ? QString::number(time.minute()) : QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'));
            afterHour = false;
        } else if (lc == u's') {
            out += run == 1 ? QString::number(time.second()) : QStringLiteral("%1").arg(time.second(), 2, 10, QLatin1Char('0'));
            afterHour = false;
        } else {
            out += QString(run, c);
        }
        i += run;
    }
    return out;
}

QString FormatNumber(double value, const QString &pattern, const QLocale &locale) {
    const qsizetype dot = pattern.indexOf(u'.');
    const QString intPat = dot < 0 ? pattern : pattern.left(dot);
    const QString fracPat = dot < 0 ? QString() : pattern.mid(dot + 1);
    // A comma anywhere before the point turns on grouping by threes; its place does not matter.
    // Zeros set the least number of digits, and # adds optional places after the point only.
    const bool group = intPat.contains(u',');
    const int minInt = static_cast<int>(intPat.count(u'0'));
    const int minFrac = static_cast<int>(fracPat.count(u'0'));
    const int maxFrac = minFrac + static_cast<int>(fracPat.count(u'#'));

    Decimal d = roundDecimal(toDecimal(value, 15), maxFrac);
    QString ip, fp;
    splitFixed(d, ip, fp);
    // Without a 0 before the point the lone zero is dropped, so 0.5 with "#.00" starts at its
    // decimal mark.
    if (ip == QStringLiteral("0") && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(u'0');
    while (fp.size() < minFrac)
        fp += u'0';
    if (group && ip.size() > 3) {
        const QString sep = locale.groupSeparator();
        QString g;
        int count = 0;
        for (qsizetype i = ip.size() - 1; i >= 0; --i) {
            g.prepend(ip[i]);
            // The i > 0 test keeps a separator from opening the number: 123456 becomes 123,456
            // where the separator is a comma.
            if (++count % 3 == 0 && i > 0)
                g.prepend(sep);
        }
        ip = g;
    }
    // The sign is decided after rounding, so -0.001 with "0.00" shows as 0.00 without a minus.
    QString out = (d.negative && !d.digits.isEmpty()) ? QStringLiteral("-") : QString();
    out += ip;
    if (!fp.isEmpty())
        out += locale.decimalPoint() + fp;
    // Zero with a pattern such as "#" leaves nothing to show, and a 0 is written instead.
    if (out.isEmpty() || out == QStringLiteral("-"))
        out = QStringLiteral("0");
    return out;
}

} // namespace vb
