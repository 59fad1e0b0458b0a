// HTML character references: the table of named and numbered references
// with the character each stands for, and the decoding that CleanHTML
// applies with it.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace providers {

// One reference of the table.
struct HtmlEntity {
    QString Entity;     // "&eacute;" (with "&" and ";"), or empty when unnamed
    int32_t Code = 0;   // the number written in a numeric reference
    QString Char;       // the replacement: one character, or empty (removed)
    QString Ascii;      // a plain-ASCII stand-in; "REMOVE" for controls 0 to 31
};

constexpr int kEntityTableSize = 301;   // indices 0 to 300
using HtmlEntityTable = std::array<HtmlEntity, kEntityTableSize>;

// The table, filled on first use (InitHtmlEntities).
const HtmlEntityTable &EntityTable();

// Fills the table unless it is filled already (record 131 holds Code 131
// once filled).
void InitHtmlEntities();

// Replaces the references of the table in text, record by record in index
// order, each replacement exact and case-sensitive: "&#<code>;",
// "&#0<code>;", "&#x<CODE in capital hex>;", then the record's name. A record
// without a number (Code 0) removes the references to 0; one without a
// character removes its references. Text that one record produces can be
// decoded again by a later one ("&#38;lt;" ends as "<").
QString DecodeEntities(const QString &text);

// The page text cleaning of the main window: "&amp;" to "&", "\"" to '"',
// curly double quotes and their references 8220/8221 to '"', "\'" to "'",
// CDATA marks removed, double blanks made single (one pass), then the
// references decoded with the table.
QString CleanHTML(const QString &text);

// Text that holds UTF-8 bytes read one byte per character (Windows-1252)
// read again as UTF-8: "Ã©" gives "é". Text whose bytes are no valid UTF-8,
// or that holds a character Windows-1252 has no byte for (so it is no byte
// reading), comes back unchanged; empty text stays empty.
QString DecodeUTF8(const QString &text);

} // namespace providers
