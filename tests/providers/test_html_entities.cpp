// The reference table, its decoding as the page text cleaning applies it, and
// the code-page conversions with the re-reading of UTF-8 bytes.
#include "providers/html_entities.h"
#include "providers/in_code_page.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

using namespace providers;

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

} // namespace

TEST(HtmlEntityTable, RecordsHoldTheirNumbersNamesCharactersAndStandIns) {
    const HtmlEntityTable &t = EntityTable();
    struct Case {
        int index;
        const char *entity;
        int code;
        const char *character;   // UTF-8
        const char *ascii;
    };
    const Case cases[] = {
        {0, "", 0, "", "REMOVE"},           {9, "", 9, "", "REMOVE"},
        {31, "", 31, "", "REMOVE"},         {32, "&nbsp;", 32, " ", " "},
        {33, "", 0, "", ""},                {34, "&quot;", 34, "\"", "\""},
        {35, "", 35, "#", "#"},             {38, "&amp;", 38, "&", "&"},
        {41, "", 41, ")", ")"},             {60, "&lt;", 60, "<", "<"},
        {62, "&gt;", 62, ">", ">"},         {65, "", 0, "", ""},
        {127, "", 127, "", ""},             {128, "&euro;", 128, "\u20ac", "euro"},
        {129, "", 129, "", ""},             {142, "", 142, "\u017d", "Z"},
        {145, "&lsquo;", 145, "\u2018", "`"}, {153, "&trade;", 153, "\u2122", "(tm)"},
        {157, "", 157, "", ""},             {159, "&Yuml;", 159, "\u0178", "Y"},
        {160, "&nbsp;", 160, " ", " "},     {169, "&copy;", 169, "\u00a9", "(C)"},
        {191, "&iquest;", 191, "\u00bf", "?"}, {198, "&AElig;", 198, "\u00c6", "AE"},
        {208, "&ETH;", 208, "\u00d0", ""},  {215, "&times;", 215, "\u00d7", "*"},
        {230, "&aelig;", 230, "\u00e6", "a"}, {233, "&eacute;", 233, "\u00e9", "e"},
        {247, "&divide;", 247, "\u00f7", "/"}, {255, "&yuml;", 255, "\u00ff", "y"},
        {256, "&trade;", 8482, "\u2122", "(tm)"}, {264, "&ensp;", 8194, "", " "},
        {279, "&dagger;", 8224, "\u2020", ""}, {284, "&euro;", 8364, "\u20ac", "euro"},
        {287, "&bull;", 8226, "\u2022", "*"}, {288, "", 0, "", ""},
        {300, "", 0, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        const HtmlEntity &e = t[c.index];
        EXPECT_EQ(e.Entity, QString::fromLatin1(c.entity));
        EXPECT_EQ(e.Code, c.code);
        EXPECT_EQ(e.Char, u(c.character));
        EXPECT_EQ(e.Ascii, QString::fromLatin1(c.ascii));
    }
    // Every named Latin-1 record carries its own code point as character,
    // but 160, which is a plain blank.
    for (int i = 161; i < 256; ++i)
        EXPECT_EQ(t[i].Char, QString(QChar(i))) << i;
}

TEST(HtmlEntityTable, FillingASecondTimeChangesNothing) {
    const HtmlEntityTable before = EntityTable();
    InitHtmlEntities();
    const HtmlEntityTable &after = EntityTable();
    for (int i = 0; i < kEntityTableSize; ++i) {
        EXPECT_EQ(after[i].Entity, before[i].Entity) << i;
        EXPECT_EQ(after[i].Code, before[i].Code) << i;
        EXPECT_EQ(after[i].Char, before[i].Char) << i;
    }
}

TEST(CleanHtml, ReferencesDecodeByTheTableRule) {
    struct Case {
        const char *in;
        const char *out;   // UTF-8
    };
    const Case cases[] = {
        {"caf&eacute;", "caf\u00e9"},
        {"caf&#233;", "caf\u00e9"},
        {"caf&#0233;", "caf\u00e9"},
        {"caf&#00233;", "caf&#00233;"},   // more than one leading zero stays
        {"caf&#xE9;", "caf\u00e9"},
        {"caf&#xe9;", "caf&#xe9;"},       // hexadecimal only in capitals
        {"caf&Eacute;", "caf\u00c9"},
        {"caf&EACUTE;", "caf&EACUTE;"},   // names are exact
        {"&euro;|&#128;|&#8364;|&#x20AC;", "\u20ac|\u20ac|\u20ac|\u20ac"},
        {"a&ensp;b&#8194;c&#9;d", "abcd"},
        {"x&#0;y&#00;z&#x0;", "xyz"},
        {"&#65;", "&#65;"},               // a number without a record stays
        {"&#129;&#x81;", ""},
        {"&amp;lt;", "<"},                // CleanHTML's "&amp;" first, then the table
        {"&#38;lt;", "<"},                // one record's result read by a later one
        {"&nbsp;&#160;", "  "},
        {"&quot;&lt;&gt;", "\"<>"},
        // Curly quotes and their references 8220/8221 become straight ones;
        // the names come later, through the table, and stay curly.
        {"&ldquo;x&rdquo; &#8220;y&#8221; \u201cz\u201d", "\u201cx\u201d \"y\" \"z\""},
        {"\\\"q\\\" it\\'s", "\"q\" it's"},
        {"<![CDATA[data]]>", "data"},
        {"a    b", "a  b"},               // two blanks become one, once over
        {"a   b", "a  b"},
        {"&#9999;&unknown;", "&#9999;&unknown;"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CleanHTML(u(c.in)), u(c.out)) << c.in;
}

TEST(CodePages, ConversionsOfTheAnsiPageAndUtf8) {
    EXPECT_EQ(StringToCodePage(QString(), 0), QByteArray());
    EXPECT_EQ(StringFromCodePage(QByteArray(), 0), QString());
    EXPECT_EQ(StringFromCodePage(QByteArray(), kCodePageUtf8), QString());
    struct Case {
        int32_t codePage;
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {0, u("\u00e9\u20ac\u0081"), "\xe9\x80\x81"},
        {-1, u("Zo\u00eb \u2122"), "Zo\xeb \x99"},
        {kCodePageUtf8, u("\u00e9\u20ac"), "\xc3\xa9\xe2\x82\xac"},
        {kCodePageUtf8, u("\U0001F600"), "\xf0\x9f\x98\x80"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codePage);
        EXPECT_EQ(StringToCodePage(c.text, c.codePage), c.bytes);
        EXPECT_EQ(StringFromCodePage(c.bytes, c.codePage), c.text);
    }
    // A character the page lacks becomes "?"; so does half a surrogate pair.
    EXPECT_EQ(StringToCodePage(u("a\u03a9b"), 0), QByteArray("a?b"));
    EXPECT_EQ(StringToCodePage(QString(QChar(0xD800)) + "x", kCodePageUtf8), QByteArray("?x"));
    // Reading stops at the first zero byte.
    EXPECT_EQ(StringFromCodePage(QByteArray("ab\0cd", 5), 0), QString("ab"));
    // No other code page; no invalid UTF-8.
    EXPECT_EQ(StringFromCodePage("abc", 1251), QString());
    EXPECT_EQ(StringToCodePage("abc", 437), QByteArray());
    for (const QByteArray &bad : {QByteArray("\xc3"), QByteArray("a\xe9z"), QByteArray("\xc0\xaf"),
                                  QByteArray("\xed\xa0\x80")})
        EXPECT_EQ(StringFromCodePage(bad, kCodePageUtf8), QString()) << bad.toHex().toStdString();
}

TEST(DecodeUtf8, RecoversAccentsReadByteForByteAndKeepsOtherText) {
    struct Case {
        QString in, out;
    };
    const Case cases[] = {
        // The Windows-1252 reading of the UTF-8 bytes of é, Á (C3 81: an
        // unassigned byte) and Ý (C3 9D).
        {u("\u00c3\u00a9"), u("\u00e9")},
        {u("\u00c3\u0081"), u("\u00c1")},
        {u("\u00c3\u009d"), u("\u00dd")},
        {u("Caf\u00c3\u00a9 \u00e2\u201a\u00ac"), u("Caf\u00e9 \u20ac")},
        {u("plain"), u("plain")},
        {QString(), QString()},
        // Not a byte reading of UTF-8: unchanged.
        {u("caf\u00e9"), u("caf\u00e9")},
        {u("\u00c3"), u("\u00c3")},
        {u("\u03a9 \u00c3\u00a9"), u("\u03a9 \u00c3\u00a9")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeUTF8(c.in), c.out) << c.in.toStdString();
}
