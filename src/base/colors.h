// Colours as the original keeps them: one integer, red in the lowest byte
// (0x00BBGGRR). A value with the high bit set (0x800000nn) names a system
// colour nn, mapped to the palette role that stands for it.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <cstdint>
#include <optional>

namespace vb {

QColor ColorFromLong(int64_t value, const QPalette &palette = QPalette());
int64_t LongFromColor(const QColor &color);
// Reads a stored colour text: decimal, or "&H" hexadecimal; nullopt when it is no number.
std::optional<int64_t> ParseColorText(const QString &text);
// The system colour nn (0..30) as the palette shows it; nullopt for an index out of range.
std::optional<QColor> SystemColor(int index, const QPalette &palette = QPalette());
inline constexpr int64_t RGB(int r, int g, int b) { return (r & 255) | ((g & 255) << 8) | ((b & 255) << 16); }

// Twips: 15 twips to a pixel at 96 dots per inch.
inline constexpr int kTwipsPerPixel = 15;
inline constexpr int64_t PixelsToTwips(int64_t px) { return px * kTwipsPerPixel; }
// Twips to pixels, rounding half to even.
int64_t TwipsToPixels(int64_t twips);

} // namespace vb
