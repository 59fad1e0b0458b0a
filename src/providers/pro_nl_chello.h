// The Chello Netherlands usage retrieval (its body is shared with Chello
// Belgium, see pro_be_chello.h): the figure in MB follows the first "|" at
// or after the arrow picture "pfeile.gif" and ends at "megabyte".
#pragma once

#include <QString>
#include <cstdint>

namespace providers {

void ChelloNlGetUsage();
void ChelloNlRequest(int16_t step);   // 1 the login post; other steps issue nothing

// Cleans a page in place and returns it: tabs become blanks; line feeds and
// "&nbsp;" go; runs of blanks become one; "</td>" becomes "|"; "| |"
// becomes "|"; each repeated until none is left, letter case ignored.
QString ChelloNlCleanHtml(QString &text);

} // namespace providers
