// The page helpers: cutting pieces out of a page, checking a page for a
// marker, stripping tags, walking a text line by line, and encoding the
// values a request sends.
#include "core/context.h"
#include "core/interfaces.h"
#include "core/lang_texts.h"
#include "providers/page_helpers.h"
#include "providers/textbox.h"
#include "support/tempenv.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace providers;
using testsupport::ScopedLocale;
using testsupport::TempEnv;

namespace {

// Feeds the page helpers small tables of inputs and compares their results with exact texts. The
// tests of cutting, stripping, line walking and encoding call a helper directly, while those of
// the marker check need a context, because CheckPage reads the page from PageBuffer and reports
// through FetchOK, the status text and the debug log. Their fixture builds that context on a
// temporary environment and installs this sink, which keeps the shown texts in order, so a test
// compares the whole list and also notices a text too many.
struct StatusLog : core::StatusSink {
    void SetStatusText(const QString &text) override { texts << text; }
    QStringList texts;
};

// The fields after the name stand in the order of GetBetween's parameters. "-1" as anchor or
// startPos means none is given, and other values below 1 as startPos make the call fail.
struct BetweenCase {
    const char *name;
    QString text, startMark, endMark, anchor;
    // -1 asks for the piece as text, with "Error" on failure. The other values tried, 0 and 3, ask
    // for a number, with "-1" on failure.
    int16_t asText;
    // A position counted from 1 and passed as text. In "[1][2][3]" position 4 is the second "[",
    // so "4.5" rounded to 4 gives "2", while rounding it up to 5 would give "3".
    QString startPos;
    QString expected;
};

} // namespace

TEST(GetBetween, CutsPiecesByTheMarkerRules) {
    // An absent mark counts as found at position 0, to which its length is added. With "zz" the
    // piece starts at 0 + 2, the "b" of "abcdef|x"; with "zzz" it starts at 3, on the "|" itself,
    // so the piece is empty and reads as 0. A start position of 50 in "[1]" finds no "[", so the
    // piece starts at 1 and includes the bracket.
    const BetweenCase cases[] = {
        {"plain piece", "<b>12</b>", "<b>", "</b>", "-1", -1, "-1", "12"},
        {"markers in other letter case", "<TD>Used</TD>", "<td>", "</td>", "-1", -1, "-1", "Used"},
        {"end searched after the start", "</b>x<b>5</b>", "<b>", "</b>", "-1", -1, "-1", "5"},
        {"first start mark wins", "[a][b]", "[", "]", "-1", -1, "-1", "a"},
        {"after the anchor", "x=1; total x=2;", "x=", ";", "total", -1, "-1", "2"},
        {"anchor in other case", "x=1; TOTAL x=2;", "x=", ";", "total", -1, "-1", "2"},
        {"from a start position", "[1][2][3]", "[", "]", "-1", -1, "4", "2"},
        {"start position wins over anchor", "[1][2][3]", "[", "]", "[2]", -1, "1", "1"},
        {"start position rounded half to even", "[1][2][3]", "[", "]", "-1", -1, "4.5", "2"},
        {"start position read by its leading number", "[1][2][3]", "[", "]", "-1", -1, " 7 pos", "3"},
        {"empty end mark gives an empty piece", "abc", "b", "", "-1", -1, "-1", ""},
        {"end mark missing", "<b>12", "<b>", "</b>", "-1", -1, "-1", "Error"},
        {"end mark missing, number asked", "<b>12", "<b>", "</b>", "-1", 0, "-1", "-1"},
        {"end mark only before the start", "</b><b>12", "<b>", "</b>", "-1", -1, "-1", "Error"},
        {"start position 0", "[1][2]", "[", "]", "-1", -1, "0", "Error"},
        {"start position below 0, number asked", "[1][2]", "[", "]", "-1", 0, "-3", "-1"},
        {"start position past the end finds no start mark", "[1]", "[", "]", "-1", -1, "50", "[1"},
        // An absent start mark is no failure: the piece runs from the
        // position equal to the mark's length to the next end mark.
        {"absent start mark", "abcdef|x", "zz", "|", "-1", -1, "-1", "bcdef"},
        {"absent anchor", "ab[1]cd[2]", "[", "]", "nope", -1, "-1", "2"},
        {"absent start mark, number asked", "12|x", "zzz", "|", "-1", 0, "-1", "0"},
        {"number: blanks skipped, comma ends it", "<v>1 234,5 MB</v>", "<v>", "</v>", "-1", 0, "-1", "1234"},
        {"number with decimals", "<v>12.5 GB</v>", "<v>", "</v>", "-1", 0, "-1", "12.5"},
        {"number of a piece without digits", "<v>n/a</v>", "<v>", "</v>", "-1", 0, "-1", "0"},
        {"number in hexadecimal", "<v>&H1F</v>", "<v>", "</v>", "-1", 0, "-1", "31"},
        {"any asText but -1 asks a number", "<v>7 MB</v>", "<v>", "</v>", "-1", 3, "-1", "7"},
    };
    for (const BetweenCase &c : cases) {
        // All rows share one expectation, so a failure could not be told apart without the case
        // name in the trace.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetBetween(c.text, c.startMark, c.endMark, c.anchor, c.asText, c.startPos), c.expected);
    }
}

TEST(GetBetween, NumbersAreShownInTheUsersLocale) {
    // The locale changes how a number is written, not how it is read: "12.5" still has its decimal
    // point recognised and comes out as "12,5".
    ScopedLocale dutch(QLocale(QLocale::Dutch, QLocale::Belgium));
    EXPECT_EQ(GetBetween("<v>12.5 GB</v>", "<v>", "</v>", "-1", 0), "12,5");
    // The comma ends the number even where it is the user's own decimal sign, so the ",5" is
    // dropped here too.
    EXPECT_EQ(GetBetween("<v>1 234,5 MB</v>", "<v>", "</v>", "-1", 0), "1234");
}

TEST(StripTags, RemovesTagsByTheKeepList) {
    struct Case {
        const char *name;
        // keep is a comma-separated list of tag beginnings without the "<". A closing tag begins
        // with "/", so the item "b" keeps "<br>" and "<body>" but not "</b>".
        QString text, keep, expected;
    };
    // CR LF pairs go first, in a single pass, and tags afterwards. That is why "\r<b>\n" ends as a
    // CR LF that stays, and why "a\r\r\n\nb" keeps the pair that forms once the inner one is gone.
    // In "<td <b>x</b>>" the outer tag is kept, but the scan goes on inside it and removes "<b>"
    // and "</b>", leaving "<td x>".
    const Case cases[] = {
        {"every tag removed, texts join", "<p>Used: <b>12</b> MB</p>", "", "Used: 12 MB"},
        {"kept by prefix in any case and with a blank before '>'", "<tr><td>a</td><td>b</TD ></tr>", "/td",
         "a</td>b</TD >"},
        {"several items, blanks around them", "<tr><td>a</td><br></tr>", " /td , br", "a</td><br>"},
        {"an item keeps every tag it begins", "<b>x</b><br><body>", "b", "<b>x<br><body>"},
        {"tag left open cuts the text before it", "abc<b>def<span class", "", "abcdef"},
        {"only tags gives one blank", "<a><b></b>", "", " "},
        {"empty text gives one blank", "", "", " "},
        {"CR LF removed, lone LF and CR kept", "a\r\nb<br>\nc\rd", "", "ab\nc\rd"},
        {"CR LF pairs are taken left to right", "a\r\r\n\nb", "", "a\r\nb"},
        {"a tag is judged with its CR LF removed", "<t\r\nd>x<b\r\n>y", "td", "<td>xy"},
        {"CR and LF apart around a removed tag stay", "\r<b>\n", "", "\r\n"},
        {"blanks trimmed before, not after", "  <p> x </p>  ", "", " x "},
        {"tabs are not trimmed", "\t<p>x</p>", "", "\tx"},
        {"'>' without '<' stays", "a > b", "", "a > b"},
        {"a removed tag ends at its first '>'", "<<b>>", "", ">"},
        {"kept tag's inside is scanned on", "<td <b>x</b>>", "td", "<td x>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StripTags(c.text, c.keep), c.expected);
    }
}

TEST(TextBoxLines, LinesBreakAtCrLfOnly) {
    struct Case {
        const char *name;
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {"empty text has one empty line", "", {""}},
        {"two lines", "a\r\nb", {"a", "b"}},
        {"lone LF and CR do not break", "a\nb\rc", {"a\nb\rc"}},
        {"trailing CR LF opens an empty line", "a\r\n", {"a", ""}},
        {"empty line between", "a\r\n\r\nb", {"a", "", "b"}},
        {"CR before CR LF belongs to the line", "x\r\r\ny", {"x\r", "y"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TextBox box;
        box.setText(c.text);
        // The count comes back as text, and it is "1" for an empty box, so a loop over the lines
        // runs at least once.
        EXPECT_EQ(GetTextBoxLineCount(box), QString::number(c.lines.size()));
        for (int i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(GetTextBoxLine(box, i), c.lines[i]) << "line " << i;
        // The index equal to the count is the first one past the end. It gives an empty text, as
        // -1 does, so a caller can't tell it from an empty line by the result alone.
        EXPECT_EQ(GetTextBoxLine(box, static_cast<int32_t>(c.lines.size())), QString());
        EXPECT_EQ(GetTextBoxLine(box, -1), QString());
    }
}

TEST(TextBoxLines, NewTextReplacesTheOldLines) {
    TextBox box;
    box.setText("1\r\n2\r\n3");
    box.setText("only");
    EXPECT_EQ(GetTextBoxLineCount(box), "1");
    EXPECT_EQ(GetTextBoxLine(box, 0), "only");
    EXPECT_EQ(GetTextBoxLine(box, 1), QString());
}

// env is declared before context because the context is opened on env's registry path and members
// are built in the order of their declaration.
class CheckPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is the one debugLog reads from. A fatal failure here makes gtest skip the
        // test body.
        ASSERT_TRUE(QDir().mkpath(env.dataFolder()));
        context->status = &status;
    }
    // A missing file reads as an empty text, so "no log written" needs no separate check. The file
    // is opened without text mode, which keeps CR LF visible to the comparison.
    QString debugLog() const {
        QFile f(env.dataFolder() + "/pellor-debug.log");
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    TempEnv env;
    core::ScopedContext context{env.registryPath()};
    StatusLog status;
};

TEST_F(CheckPageTest, PresenceAgainstMustBeDecidesFetchOkAndTheStatusText) {
    struct Case {
        const char *name;
        QString page, marker;
        // In each row the starting FetchOK is the opposite of the expected result, so the row
        // passes only if CheckPage sets the flag, to true as well as to false.
        bool mustBe, initialFetchOk, result;
    };
    const Case cases[] = {
        {"present, must be", "<h1>Welcome back</h1>", "welcome BACK", true, false, true},
        {"absent, must be", "<h1>Sign in</h1>", "Welcome", true, true, false},
        {"present, must not be", "Invalid LOGIN", "invalid login", false, true, false},
        {"absent, must not be", "<h1>Welcome</h1>", "Invalid login", false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so the failure text of an earlier row would otherwise count
        // against the next one.
        status.texts.clear();
        context->PageBuffer = c.page;
        context->app.FetchOK = c.initialFetchOk;
        EXPECT_EQ(CheckPage(c.marker, "failed text", c.mustBe), c.result);
        EXPECT_EQ(context->app.FetchOK, c.result);
        // A passed check shows nothing, which leaves the status text of the running step in place.
        EXPECT_EQ(status.texts, c.result ? QStringList() : QStringList{"failed text"});
    }
}

TEST_F(CheckPageTest, DebugModeWritesTheCheckAsFourQuotedLines) {
    context->PageBuffer = "<html>Welcome</html>";
    CheckPage("Welcome", "x", true);
    // With debug mode off the check writes nothing. The exact comparison at the end relies on
    // this, as it expects the lines of the second call alone.
    EXPECT_EQ(debugLog(), QString());

    context->app.DebugMode = true;
    // The marker is present but must not be, so the check fails, yet the log says "Returned:
    // True": that line records whether the marker was found, not the outcome of the check.
    CheckPage("Welcome", "x", false);
    const QString dashes(53, '-');
    EXPECT_EQ(debugLog(), "\"" + dashes + "\"\r\n\"Check for: Welcome\"\r\n\"Returned: True\"\r\n\"Must Be: False\"\r\n");
}

TEST(FormValues, OutsideTextIsPercentEncodedAsUtf8) {
    struct Case {
        QString value, encoded;
    };
    // A blank becomes %20 and not "+", and a real "+" becomes %2B, so the two can't be confused.
    // Characters outside ASCII take one escape for each UTF-8 byte: "é" gives %C3%A9 and "€" gives
    // %E2%82%AC.
    const Case cases[] = {
        {"plain", "plain"},
        {"unreserved-._~09AZ", "unreserved-._~09AZ"},
        {"p&s=w+d #1", "p%26s%3Dw%2Bd%20%231"},
        {QString::fromUtf8("caf\u00e9 \u20ac"), "caf%C3%A9%20%E2%82%AC"},
        {"a/b?c%d:e@f", "a%2Fb%3Fc%25d%3Ae%40f"},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(FormEncode(c.value), c.encoded);
        // And any form reader gets the value back.
        QUrlQuery query(QStringLiteral("v=") + FormEncode(c.value));
        EXPECT_EQ(query.queryItemValue("v", QUrl::FullyDecoded), c.value);
    }
    // Only the values are encoded: the "$" in the field name goes out as it is. Pairs keep their
    // order, and an empty value still sends its name with "=".
    EXPECT_EQ(FormBody({{"login", "jan"}, {"pwd", "a&b=c"}, {"ctl00$go", ""}}), "login=jan&pwd=a%26b%3Dc&ctl00$go=");
}
