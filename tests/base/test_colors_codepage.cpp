/*
 * Checks three conversions: packed colour numbers to and from QColor, twips to and from pixels,
 * and text to and from Windows-1252 bytes. Where a conversion has an inverse, both directions are
 * tried. The palette is passed in explicitly, so the system colours do not depend on the desktop
 * running the tests.
 */
#include "base/codepage.h"
#include "base/colors.h"
#include "support/printers.h"

#include <QPalette>
#include <gtest/gtest.h>

using namespace vb;

// 16711680 is 0xFF0000, so the highest of the three bytes is blue.
TEST(Colors, RedIsTheLowestByte) {
    EXPECT_EQ(ColorFromLong(255), QColor(255, 0, 0));
    EXPECT_EQ(ColorFromLong(16711680), QColor(0, 0, 255));
    EXPECT_EQ(ColorFromLong(0x00336699), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(LongFromColor(QColor(0x99, 0x66, 0x33)), 0x00336699);
    EXPECT_EQ(RGB(1, 2, 3), 0x030201);
}

// With the top bit set, the low part is an index: 0x0F finds Button and 0x12 ButtonText. An index
// outside the table, such as 31 or -1, has no colour, and ColorFromLong then falls back to black.
TEST(Colors, SystemColoursMapToThePalette) {
    QPalette p;
    p.setColor(QPalette::Active, QPalette::Button, QColor(1, 2, 3));
    p.setColor(QPalette::Active, QPalette::ButtonText, QColor(4, 5, 6));
    EXPECT_EQ(ColorFromLong(0x8000000F, p), QColor(1, 2, 3));
    EXPECT_EQ(ColorFromLong(0x80000012, p), QColor(4, 5, 6));
    EXPECT_FALSE(SystemColor(31, p).has_value());
    EXPECT_FALSE(SystemColor(-1, p).has_value());
    EXPECT_EQ(ColorFromLong(0x800000FF, p), QColor(Qt::black));
}

TEST(Colors, StoredTextsDecimalOrHex) {
    EXPECT_EQ(ParseColorText("16711680"), 16711680);
    EXPECT_EQ(ParseColorText("&H8000000F"), 0x8000000F);
    EXPECT_EQ(ParseColorText("&HFF&"), 255);
    EXPECT_EQ(ParseColorText("&H0"), 0);
    // The same 32 bits as &H8000000F, written as a signed number: 2147483663 - 4294967296.
    EXPECT_EQ(ParseColorText("-2147483633"), -2147483633LL);
    EXPECT_FALSE(ParseColorText("abc").has_value());
    EXPECT_FALSE(ParseColorText("").has_value());
}

// Fifteen is odd, so a whole number of twips never lands exactly on half a pixel.
TEST(Twips, FifteenToAPixelHalvesToEven) {
    EXPECT_EQ(PixelsToTwips(100), 1500);
    EXPECT_EQ(TwipsToPixels(1500), 100);
    EXPECT_EQ(TwipsToPixels(22), 1);   // 1.47
    EXPECT_EQ(TwipsToPixels(23), 2);   // 1.53
    EXPECT_EQ(TwipsToPixels(-1500), -100);
    EXPECT_EQ(TwipsToPixels(PixelsToTwips(5000)), 5000); // beyond 16 bits of twips
}

TEST(Windows1252, RoundTripsEveryByteAndMarksMissingCharacters) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(ToWindows1252(FromWindows1252(all)), all);
    EXPECT_EQ(FromWindows1252(QByteArray("\x80\x93\xe9", 3)), QString::fromUtf8("€“é"));
    // The literal is split after \x80 because the 5 would otherwise be read as part of the hex
    // escape.
    EXPECT_EQ(ToWindows1252(QString::fromUtf8("Zoë €5 ✓")), QByteArray("Zo\xeb \x80" "5 ?"));
    EXPECT_TRUE(FitsWindows1252(QString::fromUtf8("Crème brûlée, Straße, €")));
    EXPECT_FALSE(FitsWindows1252(QString::fromUtf8("✓")));
    EXPECT_EQ(Asc(QChar(0x20AC)), 0x80);
    EXPECT_EQ(Chr(0x80), QChar(0x20AC));
    EXPECT_EQ(Chr(65), QChar('A'));
}
