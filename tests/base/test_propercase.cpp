/*
 * Runs a table of UTF-8 texts through ProperCase and compares each result with the expected text.
 */
#include "base/propercase.h"

#include <gtest/gtest.h>

// A tab starts a word too, and a leading digit uses up the first position, so "3de" keeps its
// small d.
TEST(ProperCase, UpperCasesEachWordsFirstLetterAndLowerCasesTheRest) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"", ""},
        {"januari 2005", "Januari 2005"},
        {"JANUARI 2005", "Januari 2005"},
        {"dEcEmBeR", "December"},
        {"  twee  blanks ", "  Twee  Blanks "},
        {"tab\tlf\nCR\rend", "Tab\tLf\nCr\rEnd"},
        {"jean-pierre o'brien", "Jean-pierre O'brien"},   // only blanks and line breaks start a word
        {"3de week", "3de Week"},
        {"\xc3\xa9t\xc3\xa9 \xc3\x89MILE", "\xc3\x89t\xc3\xa9 \xc3\x89mile"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vb::ProperCase(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}
