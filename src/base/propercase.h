// Proper case: the first letter of every word in upper case, every other
// letter in lower case.
#pragma once

#include <QString>

namespace vb {

// text with each word's first letter upper case and the rest lower case. A
// word begins at the start of the text and after a blank, tab, line feed,
// vertical tab, form feed, carriage return or NUL; any other character
// (a hyphen, an apostrophe, a digit) continues the word it stands in.
QString ProperCase(const QString &text);

} // namespace vb
