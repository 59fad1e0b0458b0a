/*
 * Pairs HTML character references with replacement texts in one table and rewrites page text with
 * it. The table is filled once, on first request: indices 0 to 255 go by byte value, 256 to 287 go
 * by the Unicode numbers of a few more references, and the rest stay empty. A second static list
 * holds the ready-made search texts, which DecodeEntities walks in index order. CleanHTML makes
 * its own fixed replacements before that walk, while DecodeUTF8 uses no table and goes through the
 * code page conversions.
 */
#include "providers/html_entities.h"

#include "base/codepage.h"
#include "providers/in_code_page.h"

#include <mutex>

namespace providers {

namespace {

const QString kDoubleQuote = QStringLiteral("\"");

// Latin-1 names of the code points 160 to 255.
const char *const kLatin1Names[96] = {
    "nbsp",   "iexcl",  "cent",  "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",   "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil", "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",  "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc", "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc", "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",  "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",  "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc", "uuml",   "yacute", "thorn",  "yuml"};

// Plain-ASCII stand-ins of 160 to 191.
const char *const kLatin1Ascii[32] = {" ",     "!", "cent", "pound", "",     "yen", "|",   "",   "",    "(C)", "a",
                                      "\"",    "-", "",     "(R)",   " ",    "deg", "+/-", "^2", "^3",  "'",   "micro",
                                      "",      ".", " ",    "^1",    "o",    "\"",  "1/4", "1/2", "3/4", "?"};

// Plain-ASCII stand-ins of the letters 192 to 255.
const char *const kLetterAscii[64] = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",   // 192-207
    "",  "N", "O", "O", "O", "O", "O",  "*", "O", "U", "U", "U", "U", "Y", "",  "",    // 208-223
    "a", "a", "a", "a", "a", "a", "a",  "c", "e", "e", "e", "e", "i", "i", "i", "i",   // 224-239
    "",  "n", "o", "o", "o", "o", "o",  "/", "o", "u", "u", "u", "u", "y", "",  "y"};  // 240-255

// Records 128 to 159: name and stand-in; a null name marks a byte without a
// name, noChar one whose character the table leaves empty.
struct HighRecord {
    const char *name;
    const char *ascii;
    bool noChar;
};
const HighRecord kHigh[32] = {
    {"&euro;", "euro", false},  {nullptr, "", true},         {"&sbquo;", "'", false},   {"&fnof;", "f", false},
    {"&bdquo;", "\"", false},   {"&hellip;", "...", false},  {"&dagger;", "", false},   {"&Dagger;", "", false},
    {"&circ;", "^", false},     {"&permil;", "0/00", false}, {"&Scaron;", "S", false},  {"&lsaquo;", "<", false},
    {"&OElig;", "OE", false},   {nullptr, "", true},         {nullptr, "Z", false},     {nullptr, "", true},
    {nullptr, "", true},        {"&lsquo;", "`", false},     {"&rsquo;", "'", false},   {"&ldquo;", "\"", false},
    {"&rdquo;", "\"", false},   {"&bull;", "*", false},      {"&ndash;", "-", false},   {"&mdash;", "-", false},
    {"&tilde;", "~", false},    {"&trade;", "(tm)", false},  {"&scaron;", "s", false},  {"&rsaquo;", ">", false},
    {"&oelig;", "oe", false},   {nullptr, "", true},         {nullptr, "z", false},     {"&Yuml;", "Y", false}};

// Records 256 to 287: the same characters under their Unicode numbers.
// byte 0: no character.
struct UnicodeRecord {
    int32_t code;
    const char *name;
    // Char comes from ansiChar(byte), the same call that fills the record at that index, so
    // "&#8364;" and "&#128;" decode to the same text. With 0 the Char is empty: "&ensp;" is
    // removed, and its blank is kept in Ascii only.
    int byte;
    const char *ascii;
};
const UnicodeRecord kUnicode[32] = {
    {8482, "&trade;", 153, "(tm)"}, {338, "&OElig;", 140, "OE"},   {339, "&oelig;", 156, "oe"},
    {352, "&Scaron;", 138, "S"},    {353, "&scaron;", 154, "s"},   {376, "&Yuml;", 159, "Y"},
    {710, "&circ;", 136, "^"},      {732, "&tilde;", 152, "~"},    {8194, "&ensp;", 0, " "},
    {8195, "&emsp;", 0, " "},       {8201, "&thinsp;", 0, " "},    {8204, "&zwnj;", 0, "|"},
    {8205, "&zwj;", 0, "|"},        {8206, "&lrm;", 0, ""},        {8207, "&rlm;", 0, ""},
    {8211, "&ndash;", 150, "-"},    {8212, "&mdash;", 151, "-"},   {8216, "&lsquo;", 145, "`"},
    {8217, "&rsquo;", 146, "'"},    {8218, "&sbquo;", 130, "'"},   {8220, "&ldquo;", 147, "\""},
    {8221, "&rdquo;", 148, "\""},   {8222, "&bdquo;", 132, "\""},  {8224, "&dagger;", 134, ""},
    {8225, "&Dagger;", 135, ""},    {8240, "&permil;", 137, "0/00"}, {8249, "&lsaquo;", 139, "<"},
    {8250, "&rsaquo;", 155, ">"},   {8364, "&euro;", 128, "euro"}, {402, "&fnof;", 131, "f"},
    {8230, "&hellip;", 133, "..."}, {8226, "&bull;", 149, "*"}};

QString ansiChar(int byte) { return QString(vb::Chr(byte)); }

HtmlEntity record(const QString &entity, int32_t code, const QString &character, const QString &ascii) {
    return HtmlEntity{entity, code, character, ascii};
}

// The table before filling: empty texts and Code 0 everywhere.
HtmlEntityTable &table() {
    static HtmlEntityTable entities;
    return entities;
}

// Indices 0 to 191.
void FillEntitiesLow(HtmlEntityTable &t) {
    // An empty Char means removal, so "&#10;" and "&#010;" vanish from decoded text and give no
    // line break.
    for (int i = 0; i < 32; ++i)
        t[i] = record(QString(), i, QString(), QStringLiteral("REMOVE"));
    // This record also owns the name "&nbsp;", so the name is already a plain blank when record
    // 160, which bears it too, has its turn.
    t[32] = record(QStringLiteral("&nbsp;"), 32, QStringLiteral(" "), QStringLiteral(" "));
    t[34] = record(QStringLiteral("&quot;"), 34, kDoubleQuote, kDoubleQuote);
    // Indices below 128 that are not set in this function keep Code 0 and an empty name, so
    // "&#65;" matches no record and stays in the text.
    for (const int plain : {35, 36, 39, 40, 41})
        t[plain] = record(QString(), plain, ansiChar(plain), ansiChar(plain));
    t[38] = record(QStringLiteral("&amp;"), 38, QStringLiteral("&"), QStringLiteral("&"));
    t[60] = record(QStringLiteral("&lt;"), 60, QStringLiteral("<"), QStringLiteral("<"));
    t[62] = record(QStringLiteral("&gt;"), 62, QStringLiteral(">"), QStringLiteral(">"));
    t[127] = record(QString(), 127, QString(), QString());
    for (int i = 128; i < 160; ++i) {
        const HighRecord &h = kHigh[i - 128];
        // The bytes marked noChar, such as 129, get an empty Char, so "&#129;" is removed; 142 has
        // no name but keeps its character and is matched by number alone.
        t[i] = record(h.name ? QString::fromLatin1(h.name) : QString(), i, h.noChar ? QString() : ansiChar(i),
                      QString::fromLatin1(h.ascii));
    }
    for (int i = 160; i < 192; ++i)
        t[i] = record(QStringLiteral("&%1;").arg(QLatin1String(kLatin1Names[i - 160])), i,
                      i == 160 ? QStringLiteral(" ") : ansiChar(i), QString::fromLatin1(kLatin1Ascii[i - 160]));
}

// Indices 192 to 255.
void FillEntitiesHigh(HtmlEntityTable &t) {
    for (int i = 192; i < 256; ++i)
        t[i] = record(QStringLiteral("&%1;").arg(QLatin1String(kLatin1Names[i - 160])), i, ansiChar(i),
                      QString::fromLatin1(kLetterAscii[i - 192]));
}

void fillUnicode(HtmlEntityTable &t) {
    for (int i = 0; i < 32; ++i) {
        const UnicodeRecord &u = kUnicode[i];
        t[256 + i] = record(QString::fromLatin1(u.name), u.code, u.byte ? ansiChar(u.byte) : QString(),
                            QString::fromLatin1(u.ascii));
    }
}

std::once_flag g_filled;

} // namespace

void InitHtmlEntities() {
    // A thread that calls while another is filling waits here until the table is complete;
    // afterwards the table is only read, so readers take no lock.
    std::call_once(g_filled, [] {
        HtmlEntityTable &t = table();
        if (t[131].Code == 131)
            return;
        FillEntitiesLow(t);
        FillEntitiesHigh(t);
        fillUnicode(t);
    });
}

const HtmlEntityTable &EntityTable() {
    InitHtmlEntities();
    return table();
}

namespace {

// The references each record replaces, in the order they are replaced,
// written once for all the calls.
struct RecordReferences {
    std::array<QString, 4> texts; // decimal, decimal with a zero, hexadecimal, the name (may be empty)
};

const std::array<RecordReferences, kEntityTableSize> &recordReferences() {
    // Built once, through EntityTable, so the numbers and names are in place before they are
    // turned into search texts.
    static const std::array<RecordReferences, kEntityTableSize> references = [] {
        std::array<RecordReferences, kEntityTableSize> out;
        const HtmlEntityTable &t = EntityTable();
        for (int i = 0; i < kEntityTableSize; ++i) {
            const QString code = QString::number(t[i].Code);
            // Code 233 gives "&#233;", "&#0233;", "&#xE9;" and "&eacute;". The search is
            // case-sensitive, so "&#xe9;" is not matched.
            out[i].texts = {QStringLiteral("&#") + code + QLatin1Char(';'), QStringLiteral("&#0") + code + QLatin1Char(';'),
                            QStringLiteral("&#x") + QString::number(t[i].Code, 16).toUpper() + QLatin1Char(';'),
                            t[i].Entity};
        }
        return out;
    }();
    return references;
}

} // namespace

// Index order decides what is decoded twice: in "&#38;#60;" record 38 leaves "&#60;", which record
// 60 turns into "<", while "&#38;#34;" ends as "&#34;" because record 34 has already had its turn.
QString DecodeEntities(const QString &text) {
    QString out = text;
    const HtmlEntityTable &table = EntityTable();
    const auto &references = recordReferences();
    for (int i = 0; i < kEntityTableSize; ++i) {
        // Every reference begins with "&": once none is left, no record
        // can match (a replacement is only made where one matched).
        if (!out.contains(QLatin1Char('&')))
            break;
        // The test for an empty text matters for unnamed records: replacing an empty search text
        // would insert Char around each character of the page.
        for (const QString &reference : references[i].texts)
            if (!reference.isEmpty())
                out.replace(reference, table[i].Char, Qt::CaseSensitive);
    }
    return out;
}

QString CleanHTML(const QString &text) {
    QString out = text;
    // Done first so that doubly escaped references decode as well: "&amp;eacute;" becomes
    // "&eacute;" here and "é" in the table step.
    out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    out.replace(QStringLiteral("\\\""), kDoubleQuote);
    out.replace(QChar(0x201C), kDoubleQuote);
    out.replace(QChar(0x201D), kDoubleQuote);
    out.replace(QStringLiteral("\\'"), QStringLiteral("'"));
    // The table would turn these two numbers into the characters of bytes 147 and 148; replacing
    // them here gives a straight quote. The names "&ldquo;" and "&rdquo;" are not covered and take
    // the table's characters.
    out.replace(QStringLiteral("&#8220;"), kDoubleQuote);
    out.replace(QStringLiteral("&#8221;"), kDoubleQuote);
    out.replace(QStringLiteral("<![CDATA["), QString());
    out.replace(QStringLiteral("]]>"), QString());
    // A single pass halves a run: four blanks become two. It comes before the decoding, so
    // "&nbsp;&nbsp;" still ends as two blanks.
    out.replace(QStringLiteral("  "), QStringLiteral(" "));
    return DecodeEntities(out);
}

QString DecodeUTF8(const QString &text) {
    if (text.isEmpty())
        return QString();
    // A character outside Windows-1252 would turn into "?" in the conversion below and be lost, so
    // such text is returned before any bytes are made.
    if (!vb::FitsWindows1252(text))
        return text;
    const QByteArray bytes = StringToCodePage(text, kCodePageAnsi);
    // "Ã©" gives the bytes C3 A9, which read as "é"; "été" gives E9 74 E9, which is no UTF-8, so
    // decoded is empty and the text is returned unchanged.
    const QString decoded = StringFromCodePage(bytes, kCodePageUtf8);
    // Bytes that are no UTF-8 (or that stop at a zero byte) are no
    // re-reading of the text: it stays as it is.
    if (decoded.isEmpty() || bytes.contains('\0'))
        return text;
    return decoded;
}

} // namespace providers
