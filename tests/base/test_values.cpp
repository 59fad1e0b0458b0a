/*
 * Pins down how numbers are read, rounded and written, and how texts are searched and dates
 * formatted. The tables for Val, Round and NumText are shared: they run once in plain tests and
 * again in a parameterised suite that changes the C library's locale. Functions that take a
 * QLocale get it explicitly, while ScopedLocale covers the calls made without one. Round is also
 * compared with a slower reference that works on decimal digits, over fixed and generated values.
 */
#include "base/values.h"
#include "support/printers.h"
#include "support/tempenv.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <random>
#include <string>
#include <vector>

using namespace vb;

namespace {
// These two differ in both marks: 1,234.5 in the first is 1.234,5 in the second, so a mix-up of
// decimal and group mark shows.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kDutch(QLocale::Dutch, QLocale::Belgium);
} // namespace

struct ValCase { const char *text; double expected; };
// Blanks inside a number are skipped, a comma ends it, and d works as an exponent letter like e.
// An exponent without digits is dropped, so "1E" is 1. Four hex digits are taken as a signed
// 16-bit number: &HFFFF is -1 and &H8000 is -32768, while &H10000 is 65536. A number too large for
// a double, 1e400, gives 0.
const ValCase kValCases[] = {
    {"", 0}, {"abc", 0}, {"12abc", 12}, {"  42", 42}, {"\t\n 7", 7}, {"1 615 198th", 1615198},
    {"12,5", 12}, {"12.5", 12.5}, {"-3.25x", -3.25}, {"+4", 4}, {".5", 0.5}, {"1e3", 1000},
    {"1E", 1}, {"2d2", 200}, {"1.2.3", 1.2}, {"--5", 0}, {"-", 0}, {"&H10", 16}, {"&HFFFF", -1},
    {"&H8000", -32768}, {"&H10000", 65536}, {"&O17", 15}, {"&Hzz", 0}, {"45x", 45}, {"10240", 10240},
    {"1e400", 0}, {"-2.5e-3", -0.0025},
};

TEST(Val, ReadsTheLeadingNumberAndNeverFails) {
    for (const auto &c : kValCases)
        EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(Val, IgnoresTheLocale) {
    testsupport::ScopedLocale dutch(kDutch);
    EXPECT_DOUBLE_EQ(Val("1.5"), 1.5);
    // The comma ends the number even while Dutch is in force; reading 1.5 here would make stored
    // texts depend on the user.
    EXPECT_DOUBLE_EQ(Val("1,5"), 1);
}

// Unlike Val, which takes 12 from "12abc", these need the whole text to be a number and return no
// value otherwise.
TEST(LocaleConversion, FailsOnTextThatIsNoNumber) {
    for (const char *bad : {"", " ", "abc", "12abc", "1.2.3x", "--1"}) {
        EXPECT_FALSE(ToDouble(bad, kEnglish).has_value()) << bad;
        EXPECT_FALSE(ToDouble(bad, kDutch).has_value()) << bad;
        EXPECT_FALSE(ToLong(bad, kEnglish).has_value()) << bad;
    }
}

// "1.5" under Dutch is the delicate case: the point is that locale's group mark, yet the result
// must be 1.5 and not 15.
TEST(LocaleConversion, ReadsTheLocalesFormAndTheInvariantForm) {
    struct Case { QLocale locale; const char *text; double expected; } cases[] = {
        {kEnglish, "1.5", 1.5}, {kEnglish, " 2.25 ", 2.25}, {kEnglish, "1,234.5", 1234.5}, {kEnglish, "-7", -7},
        {kDutch, "1,5", 1.5}, {kDutch, "1.234,5", 1234.5}, {kDutch, "1234,5", 1234.5}, {kDutch, "1.5", 1.5},
        {kDutch, "-0,25", -0.25},
    };
    for (const auto &c : cases) {
        auto v = ToDouble(c.text, c.locale);
        // ASSERT rather than EXPECT, because dereferencing an empty optional in the next line
        // would be undefined.
        ASSERT_TRUE(v.has_value()) << c.text << " " << c.locale.name().toStdString();
        EXPECT_DOUBLE_EQ(*v, c.expected) << c.text;
    }
}

TEST(LocaleConversion, WholeNumbersRoundHalfToEvenAndCheckTheRange) {
    EXPECT_EQ(ToLong("2.5", kEnglish), 2);
    EXPECT_EQ(ToLong("3.5", kEnglish), 4);
    EXPECT_EQ(ToLong("-2.5", kEnglish), -2);
    EXPECT_EQ(ToLong("62,5", kDutch), 62);
    EXPECT_EQ(ToLong("63,5", kDutch), 64);
    EXPECT_EQ(ToLong("2147483647", kEnglish), 2147483647);
    // One past the largest 32-bit number must give no value instead of wrapping round to a
    // negative one.
    EXPECT_FALSE(ToLong("2147483648", kEnglish).has_value());
    EXPECT_EQ(ToInt("32767", kEnglish), 32767);
    EXPECT_FALSE(ToInt("32768", kEnglish).has_value());
    // Too long even for 64 bits, so the range check has to hold before any narrowing.
    EXPECT_FALSE(ToInt("123456789012345678901234567890", kEnglish).has_value());
    EXPECT_EQ(ToByte("255", kEnglish), 255);
    EXPECT_FALSE(ToByte("-1", kEnglish).has_value());
    EXPECT_EQ(ToLong(0.5), 0);
    EXPECT_EQ(ToLong(1.5), 2);
}

struct RoundCase { double value; int decimals; double expected; };
// The half is judged on the decimal value, not on the binary one: 1.015 is stored slightly below
// the half, yet gives 1.02 because the 1 before it is odd, while 1.005 gives 1.0 because 0 is
// even. 9.995 carries through all its digits to 10.
const RoundCase kRoundCases[] = {
        {2.5, 0, 2}, {3.5, 0, 4}, {-2.5, 0, -2}, {62.5, 0, 62}, {63.5, 0, 64}, {2.125, 2, 2.12},
        {2.135, 2, 2.14}, {1.005, 2, 1.0}, {1.015, 2, 1.02}, {0.125, 2, 0.12}, {9.995, 2, 10.0},
        {1234.5678, 1, 1234.6}, {0.0, 2, 0.0}, {2.126, 2, 2.13}, {999.95, 1, 1000.0}, {0.045, 2, 0.04},
};

TEST(Round, HalvesGoToTheEvenNeighbourOnTheDecimalValue) {
    for (const auto &c : kRoundCases)
        EXPECT_DOUBLE_EQ(Round(c.value, c.decimals), c.expected) << c.value << " to " << c.decimals;
}

struct NumTextCase { double value; const char *english; const char *dutch; };
// Fifteen significant digits are kept, which turns 0.1 + 0.2 into 0.3. 123456789012345 just fits
// and stays plain, while 1e15 needs a sixteenth digit and takes the exponent form. On the small
// side the change comes between 0.0001 and 0.00001.
const NumTextCase kNumTextCases[] = {
        {0, "0", "0"}, {1.5, "1.5", "1,5"}, {10, "10", "10"}, {-0.25, "-0.25", "-0,25"},
        {1234567.5, "1234567.5", "1234567,5"}, {0.1 + 0.2, "0.3", "0,3"}, {1e15, "1E+15", "1E+15"},
        {123456789012345.0, "123456789012345", "123456789012345"}, {0.0001, "0.0001", "0,0001"},
        {0.00001, "1E-05", "1E-05"}, {2.0 / 3.0, "0.666666666666667", "0,666666666666667"},
};

TEST(NumText, ShortestFormWithTheLocalesDecimalMark) {
    for (const auto &c : kNumTextCases) {
        EXPECT_EQ(NumText(c.value, kEnglish), QString(c.english)) << c.value;
        EXPECT_EQ(NumText(c.value, kDutch), QString::fromUtf8(c.dutch)) << c.value;
    }
}

namespace {

// The decimal rule written out on digits, as a reference: the value's
// fifteen significant digits rounded half to even at `decimals` places.
double roundByDigits(double value, int decimals) {
    // Fourteen places after the point in scientific form make fifteen digits in all. The sign is
    // taken off first and put back at the end, which is right because half to even treats both
    // signs alike.
    char buf[64];
    const char *end = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14).ptr;
    // Skips buf[1], the decimal point, to leave the bare digits.
    const std::string digits = std::string(buf, 1) + std::string(buf + 2, 14);
    const char *e = std::find(static_cast<const char *>(buf), end, 'e') + 1;
    int exp = 0;
    // from_chars accepts a minus but no plus, so a plus has to be stepped over.
    std::from_chars(*e == '+' ? e + 1 : e, end, exp);
    // Counts the digits left of the cut. For 999.95 to one decimal, exp is 2 and keep is 4: kept
    // is "9999" and the rest starts with 5.
    const int keep = std::min(exp + 1 + decimals, 15);
    // The first digit then lies at least two places past the last kept one, so the value is below
    // a tenth of a unit and cannot round up.
    if (keep < 0)
        return 0;
    std::string kept = digits.substr(0, size_t(keep));
    if (keep < 15) {
        const std::string rest = digits.substr(size_t(keep));
        const bool exactHalf = rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string::npos;
        // With keep at 0 nothing is kept, which counts as an even zero: 0.005 to two decimals
        // stays 0, but 0.006 rounds up.
        const bool oddBefore = !kept.empty() && (kept.back() - '0') % 2 == 1;
        if (rest[0] > '5' || (rest[0] == '5' && (!exactHalf || oddBefore))) {
            int i = int(kept.size()) - 1;
            while (i >= 0 && kept[size_t(i)] == '9')
                kept[size_t(i--)] = '0';
            // All digits were nines, or none were kept, so a new leading 1 is needed: "9999"
            // becomes "10000".
            if (i < 0)
                kept.insert(0, "1");
            else
                ++kept[size_t(i)];
        }
    }
    // Returning here keeps a negative value from ending as -0, and keeps an empty digit string
    // from reaching the parser.
    if (kept.find_first_not_of('0') == std::string::npos)
        return 0;
    // The exponent puts the point back: "10000" with exp 2 and keep 4 gives 10000e-1, which is
    // 1000.
    const std::string text = kept + "e" + std::to_string(exp + 1 - keep);
    double out = 0;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return value < 0 ? -out : out;
}

} // namespace

// A kept figure is read strictly and shown with the user's decimal mark,
// digits as kept, whatever the C library's locale says.
TEST(StoredNumber, IsReadStrictlyAndShownWithTheLocalesDecimalMark) {
    // Accepted texts change only in their decimal mark: "1234.50" keeps its last zero and "  42 "
    // its blanks. Rejected texts are shown untouched.
    const struct {
        const char *text;
        std::optional<double> value;
        const char *shownComma;
    } cases[] = {
        {"1234.5", 1234.5, "1234,5"}, {"  42 ", 42, "  42 "},   {"-3.25", -3.25, "-3,25"},
        {"1234.50", 1234.5, "1234,50"}, {".5", 0.5, ",5"},     {"Error", std::nullopt, "Error"},
        {"", std::nullopt, ""},       {"1234,5", std::nullopt, "1234,5"}, {"1,234.5", std::nullopt, "1,234.5"},
        {"12abc", std::nullopt, "12abc"}, {"&H10", std::nullopt, "&H10"}, {"1e3", 1000, "1e3"},
        {"143.06", 143.06, "143,06"}, {"1.2.3", std::nullopt, "1.2.3"},
    };
    for (const QLocale &comma : {kDutch, QLocale(QLocale::French, QLocale::Belgium)}) {
        testsupport::ScopedLocale locale(comma);
        for (const auto &c : cases) {
            EXPECT_EQ(StoredNumber(c.text), c.value) << c.text;
            EXPECT_EQ(ShownNumber(c.text), QString(c.shownComma)) << c.text;
        }
    }
    testsupport::ScopedLocale english(kEnglish);
    EXPECT_EQ(ShownNumber("1234.5"), "1234.5");
    // A locale passed as an argument wins over the one in force, which is English here.
    EXPECT_EQ(ShownNumber("1234.5", kDutch), "1234,5");
}

TEST(Round, AgreesWithTheDecimalRuleNearHalvesAndAtEveryMagnitude) {
    // Halves, their binary neighbours and plain values, from hundredths to
    // beyond a billion; then the text of each hundredths result.
    std::mt19937_64 random(60);
    // The seed is fixed, so a failure repeats. 3.4999999999999996 is 3.5 at fifteen digits and
    // must therefore round to 4, although its binary value lies below the half.
    std::vector<double> values = {3.4999999999999996, 2.4999999999999996, 1.135, 1.125, 0.045, 999.995,
                                  123456789.125, 999999999.5, 1e9 + 0.5, 4503599627370495.5, -2.5, -0.005};
    for (int i = 0; i < 20000; ++i) {
        const double magnitude = std::pow(10.0, double(random() % 14) - 3);
        // Whole hundredths plus 0, 0.005 or 0.01, so that many values sit on a half; the nextafter
        // calls below add the doubles directly beside them.
        const double base = std::floor(double(random() % 100000) * magnitude) / 100 + 0.005 * double(random() % 3);
        for (double v : {base, std::nextafter(base, 0.0), std::nextafter(base, 1e300), -base,
                         double(random() % 1000000) / 1024, double(random() % 100000000000) / 1048576})
            values.push_back(v);
    }
    for (double v : values) {
        for (int decimals = 0; decimals <= 2; ++decimals) {
            const double r = Round(v, decimals);
            // Exact equality, without a tolerance: both ways must end at the same double.
            ASSERT_EQ(r, roundByDigits(v, decimals)) << std::setprecision(17) << v << " to " << decimals;
            // -0.0 equals 0.0, so the comparison above would let a negative zero through.
            ASSERT_FALSE(std::signbit(r) && r == 0) << v;
            // Within these bounds neither text has an exponent, which QString::number would write
            // with a small e. Below 1e13 the two decimals also still fit in fifteen digits.
            if (std::fabs(r) < 1e13 && std::fabs(r) >= 1e-2) {
                ASSERT_EQ(NumText(r, kEnglish), QString::number(r, 'g', 15)) << std::setprecision(17) << r;
            }
        }
    }
}

TEST(NumText, InvariantFormReadsBackWithValUnderEveryLocale) {
    for (const QLocale &loc : {kEnglish, kDutch}) {
        testsupport::ScopedLocale scoped(loc);
        for (double v : {0.0, 1.5, 1234.56, -98.125, 1e-3, 4608.0, 12345678.9}) {
            const QString stored = InvariantText(v);
            // Val stops at a comma, so one in the stored text would lose the fraction when read
            // back.
            EXPECT_FALSE(stored.contains(u',')) << stored.toStdString();
            EXPECT_DOUBLE_EQ(Val(stored), v) << stored.toStdString();
        }
    }
}

// The same tables with the C library's locale really set, as QCoreApplication
// sets it from the environment of a start under that locale: no conversion may
// depend on it.
class ValueRulesUnderCLocale : public ::testing::TestWithParam<const char *> {};

TEST_P(ValueRulesUnderCLocale, GiveTheSameResultsAsUnderC) {
    // The QLocale arguments stay the same as in the plain tests; only the C library's setting
    // varies.
    testsupport::ScopedCLocale c(GetParam());
    for (const auto &v : kValCases)
        EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(v.text)), v.expected) << v.text;
    for (const auto &r : kRoundCases)
        EXPECT_DOUBLE_EQ(Round(r.value, r.decimals), r.expected) << r.value << " to " << r.decimals;
    for (const auto &n : kNumTextCases) {
        EXPECT_EQ(NumText(n.value, kEnglish), QString(n.english)) << n.value;
        EXPECT_EQ(NumText(n.value, kDutch), QString::fromUtf8(n.dutch)) << n.value;
        // The English column doubles as the expected invariant form.
        EXPECT_EQ(InvariantText(n.value), QString(n.english)) << n.value;
        // Both sides go through Val because the text holds only fifteen digits: 2.0 / 3.0 does not
        // come back exactly.
        EXPECT_DOUBLE_EQ(Val(InvariantText(n.value)), Val(QString(n.english))) << n.value;
    }
    EXPECT_EQ(SingleText(45296.123456f, kEnglish), QString("45296.12"));
    EXPECT_EQ(ToLong("62,5", kDutch), 62);
    EXPECT_EQ(ToDouble("1.234,5", kDutch), 1234.5);
    EXPECT_EQ(FormatNumber(1234.5, "#,##0.00", kEnglish), QString("1,234.50"));
}

// GoogleTest allows only letters, digits and underscores in these names, so the text is cut to
// "nl_BE" and the like. The first five characters must stay distinct between locales.
INSTANTIATE_TEST_SUITE_P(Locales, ValueRulesUnderCLocale,
                         ::testing::Values("nl_BE.UTF-8", "fr_BE.UTF-8", "de_DE.UTF-8", "en_US.UTF-8"),
                         [](const auto &info) { return std::string(info.param).substr(0, 5); });

TEST(SingleText, KeepsAboutSevenSignificantDigits) {
    // The nearest float is 45296.125, so the seven digits shown end in a half that goes to the
    // even 2.
    EXPECT_EQ(SingleText(45296.123456f, kEnglish), QString("45296.12"));
    EXPECT_EQ(SingleText(45296.123456f, kDutch), QString("45296,12"));
    EXPECT_EQ(SingleText(0.5f, kEnglish), QString("0.5"));
}

TEST(Search, IsOneBasedAndIgnoresCaseByDefault) {
    EXPECT_EQ(InStr("Hello World", "world"), 7);
    EXPECT_EQ(InStr("Hello World", "world", false), 0);
    // From position 8 only "bc" is left, so nothing matches; from 5 the next match starts at 7.
    EXPECT_EQ(InStr(8, "abcabcabc", "ABC"), 0);
    EXPECT_EQ(InStr(5, "abcabcabc", "ABC"), 7);
    EXPECT_EQ(InStr(-1, "abc", "a"), 1);
    // An empty search text is found at the start position itself, up to one past the end; beyond
    // that the answer is 0.
    EXPECT_EQ(InStr(4, "abc", ""), 4);
    EXPECT_EQ(InStr(5, "abc", ""), 0);
    EXPECT_EQ(InStr("", "a"), 0);
    EXPECT_EQ(InStrRev("a;b;c", ";"), 4);
    EXPECT_EQ(Mid("abcdef", 3, 2), QString("cd"));
    EXPECT_EQ(Mid("abcdef", 10), QString());
    EXPECT_EQ(Mid("abcdef", 4), QString("def"));
    EXPECT_EQ(Left("abc", 5), QString("abc"));
    EXPECT_EQ(Right("abc", 2), QString("bc"));
    EXPECT_EQ(Left("abc", -1), QString());
    EXPECT_EQ(ReplaceCI("<TD>a<td>b", "<td>", ";"), QString(";a;b"));
}

TEST(FormatDate, PatternsOfTheProgram) {
    // Month 3 and minute 4 differ on purpose: mm means the month in dd/mm/yyyy but the minutes
    // after h, while nn means minutes.
    const QDateTime t(QDate(2026, 3, 5), QTime(7, 4, 9));
    EXPECT_EQ(FormatDate(t, "dd/mm/yyyy", kEnglish), QString("05/03/2026"));
    EXPECT_EQ(FormatDate(t, "dd/mm/yyyy hh:nn", kEnglish), QString("05/03/2026 07:04"));
    EXPECT_EQ(FormatDate(t, "h:mm:ss", kEnglish), QString("7:04:09"));
    EXPECT_EQ(FormatDate(t, "yyyymmdd", kEnglish), QString("20260305"));
    EXPECT_EQ(FormatDate(t, "yyyy", kEnglish), QString("2026"));
    EXPECT_EQ(FormatDate(t, "mmmm yyyy", kEnglish), QString("March 2026"));
    EXPECT_EQ(FormatDate(t, "mmmm yyyy", kDutch), QString("maart 2026"));
}

// A 0 in the pattern forces a digit and # leaves it out when it is not needed, so 0.5 with #.##
// has no leading zero.
TEST(FormatNumber, DigitPlaceholdersGroupingAndHalfEven) {
    struct Case { double v; const char *pattern; const char *english; const char *dutch; } cases[] = {
        {5, "00", "05", "05"}, {5, "#0", "5", "5"}, {0, "#0", "0", "0"}, {2.5, "0", "2", "2"},
        {3.5, "0", "4", "4"}, {1.25, "0.0", "1.2", "1,2"}, {1.5, "0.00", "1.50", "1,50"},
        {1234567.891, "#,##0.00", "1,234,567.89", "1.234.567,89"}, {12, "000", "012", "012"},
        {0.5, "#.##", ".5", ",5"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FormatNumber(c.v, c.pattern, kEnglish), QString(c.english)) << c.pattern;
        EXPECT_EQ(FormatNumber(c.v, c.pattern, kDutch), QString(c.dutch)) << c.pattern;
    }
}
