/*
 * Paints the tray icon's histogram and its two-sided meter from the speed histories. Colour texts
 * are first turned into pixel values, either on each call or through a cache that remembers one
 * set of settings. Each drawing function checks its colours and scales before it creates a canvas,
 * so a picture is either complete or not returned at all. Sample values then become bar rows or
 * meter segments by scaling, rounding down and clamping to the area inside the frame.
 */
#include "mainwindow/speed_icons.h"

#include "base/colors.h"
#include "base/values.h"

#include <algorithm>
#include <cmath>

namespace mainwindow {

namespace {

// A colour text as the picture holds its pixels: opaque, or transparent
// (0) where it is the mask colour.
std::optional<QRgb> pixelOf(const QString &text, QRgb mask, const QLocale &locale) {
    const auto v = vb::ToLong(text, locale);
    if (!v)
        return std::nullopt;
    // Alpha is left out of the comparison, so only red, green and blue decide whether a colour is
    // the mask.
    const QRgb rgb = vb::ColorFromLong(*v).rgb();
    return (rgb & 0x00FFFFFF) == (mask & 0x00FFFFFF) ? qRgba(0, 0, 0, 0) : (rgb | 0xFF000000u);
}

// The 16 x 16 picture, painted by filling rectangles of its rows.
class Canvas {
public:
    // The stride is kept in pixels, not bytes, because rows are reached by QRgb pointer
    // arithmetic.
    explicit Canvas(QRgb background)
        : image(16, 16, QImage::Format_ARGB32), pixels_(reinterpret_cast<QRgb *>(image.bits())),
          stride_(image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb))) {
        fill(0, 0, 15, 15, background);
    }
    // Pixels (x0, y0) to (x1, y1), both included, as far as they lie in the picture.
    void fill(int x0, int y0, int x1, int y1, QRgb colour) {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, 15);
        y1 = std::min(y1, 15);
        // A first row below the last one paints nothing; bars of no rows rely on this.
        for (int y = y0; y <= y1; ++y) {
            QRgb *row = pixels_ + y * stride_;
            std::fill(row + x0, row + x1 + 1, colour);
        }
    }
    // Must stay declared before the two members below, which are initialised from its buffer.
    QImage image;

private:
    QRgb *pixels_;
    qsizetype stride_;
};

// The callers divide by the result, so a maximum of 0 or one that is not finite becomes nullopt.
std::optional<double> scaleMax(const History &h, int start, bool upload, bool force, const SpeedIconSettings &s) {
    const double m = ReturnMaxValue(h, start, upload, force, s.scale);
    if (m == 0 || !std::isfinite(m))
        return std::nullopt;
    return m;
}

// A meter of n two-row segments, each topped by a one-row gap, in columns
// x0..x1. From five segments on the picture is full: the walk's rows above
// the picture are not painted and row 0 always falls on a gap.
void meter(Canvas &c, int x0, int x1, double n, QRgb colour) {
    // Written as a negation so that a NaN is turned away too, before the cast to int.
    if (!(n >= 1))
        return;
    // Clamped before the cast, as a double too large for an int has no defined conversion. With n
    // = 2 the rows 13 to 14 and 10 to 11 are painted, leaving 12 and 9 as gaps.
    const int segments = n >= 5 ? 5 : static_cast<int>(n);
    for (int k = 0; k < segments; ++k)
        c.fill(x0, 13 - 3 * k, x1, 14 - 3 * k, colour);
}

// The first row of a bar of v rows whose bottom row is bottom, no higher
// than highest; bottom + 1 (no rows) for a bar of no rows or a negative one.
int barTop(double v, int bottom, int highest) {
    if (!(v >= 1))
        return bottom + 1;
    // Large values, infinity included, stop here and never reach the cast. With bottom 14 and
    // highest 1, a value of 5 gives row 10, so rows 10 to 14 are painted.
    if (v >= bottom - highest + 1)
        return highest;
    return bottom - static_cast<int>(v) + 1;
}

} // namespace

SpeedIconColours SpeedIconColoursOf(const SpeedIconSettings &s, const QColor &maskColor, const QLocale &locale) {
    const QRgb mask = maskColor.rgb();
    SpeedIconColours c;
    c.back = pixelOf(s.TrayBackColor, mask, locale);
    c.frame = pixelOf(s.TrayFrameColor, mask, locale);
    c.down = pixelOf(s.TrayDownstreamColor, mask, locale);
    c.up = pixelOf(s.TrayUpstreamColor, mask, locale);
    return c;
}

// Returns a reference to the cache's own member, so a later call with other settings changes what
// the caller sees.
const SpeedIconColours &SpeedIconColourCache::colours(const SpeedIconSettings &s, const QColor &maskColor,
                                                      const QLocale &locale) {
    const QRgb mask = maskColor.rgb();
    // The flag is needed because the initial members could equal the first settings asked for
    // before any colour was read.
    if (!filled_ || s.TrayBackColor != back_ || s.TrayFrameColor != frame_ || s.TrayDownstreamColor != down_ ||
        s.TrayUpstreamColor != up_ || mask != mask_ || locale != locale_) {
        colours_ = SpeedIconColoursOf(s, maskColor, locale);
        back_ = s.TrayBackColor;
        frame_ = s.TrayFrameColor;
        down_ = s.TrayDownstreamColor;
        up_ = s.TrayUpstreamColor;
        mask_ = mask;
        locale_ = locale;
        filled_ = true;
    }
    return colours_;
}

// Works on a copy: scanLine detaches it, so the caller's picture keeps its pixels. The conversion
// to ARGB32 lets each row be handled as QRgb values.
QImage ApplyMaskColor(const QImage &picture, const QColor &maskColor) {
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb mask = maskColor.rgb() & 0x00FFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        std::replace_if(row, row + out.width(), [mask](QRgb p) { return (p & 0x00FFFFFF) == mask; }, qRgba(0, 0, 0, 0));
    }
    return out;
}

std::optional<QImage> DrawHistogramIcon(const core::TrafficState &traffic, const SpeedIconSettings &s,
                                        const QColor &maskColor, const QLocale &locale) {
    return DrawHistogramIcon(traffic, s, SpeedIconColoursOf(s, maskColor, locale));
}

std::optional<QImage> DrawVUMeter(const core::TrafficState &traffic, const SpeedIconSettings &s,
                                  const QColor &maskColor, const QLocale &locale) {
    return DrawVUMeter(traffic, s, SpeedIconColoursOf(s, maskColor, locale));
}

std::optional<QImage> DrawHistogramIcon(const core::TrafficState &traffic, const SpeedIconSettings &s,
                                        const SpeedIconColours &colours) {
    if (!colours.back || !colours.frame)
        return std::nullopt;
    // With both directions, download bars stand on row 6 and upload bars on row 14; a single
    // direction uses the whole height.
    const bool both = s.TrayHist == 2;
    const int h = both ? 5 : 13;
    const int b = both ? 6 : 14;
    // The scales of the directions drawn.
    std::optional<double> downMax, upMax;
    // Only a direction that is drawn needs a scale and a colour, so an idle upload does not block
    // a download-only icon.
    if (s.TrayHist != 1) {
        downMax = scaleMax(traffic.DownloadHistory, 586, false, false, s);
        if (!downMax || !colours.down)
            return std::nullopt;
    }
    if (s.TrayHist != 0) {
        upMax = scaleMax(traffic.UploadHistory, 586, true, false, s);
        if (!upMax || !colours.up)
            return std::nullopt;
    }
    Canvas c(*colours.back);
    const QRgb frame = *colours.frame;
    c.fill(0, 0, 15, 0, frame);
    c.fill(0, 15, 15, 15, frame);
    c.fill(0, 0, 0, 15, frame);
    c.fill(15, 0, 15, 15, frame);
    if (both)
        c.fill(0, 7, 15, 8, frame);
    if (downMax) {
        // With both directions and a maximum of 100, a sample of 70 gives 3.5, rounded down to 3
        // rows: 4 to 6. A sample above a fixed scale is cut off at row 1.
        const double f = h / *downMax;
        for (int x = 1; x <= 14; ++x)
            c.fill(x, barTop(std::floor(f * traffic.DownloadHistory[585 + x]), b, 1), x, b, *colours.down);
    }
    if (upMax) {
        const double f = h / *upMax;
        for (int x = 1; x <= 14; ++x)
            c.fill(x, barTop(std::floor(f * traffic.UploadHistory[585 + x]), 14, 14 - h), x, 14, *colours.up);
    }
    return c.image;
}

std::optional<QImage> DrawVUMeter(const core::TrafficState &traffic, const SpeedIconSettings &s,
                                  const SpeedIconColours &colours) {
    // Unlike the histogram, the meter shows both directions whatever TrayHist says, so one missing
    // colour or scale gives no picture.
    if (!colours.back || !colours.frame)
        return std::nullopt;
    const auto downMax = scaleMax(traffic.DownloadHistory, 595, false, true, s);
    if (!downMax || !colours.down)
        return std::nullopt;
    const auto upMax = scaleMax(traffic.UploadHistory, 595, true, false, s);
    if (!upMax || !colours.up)
        return std::nullopt;
    Canvas c(*colours.back);
    const QRgb frame = *colours.frame;
    c.fill(0, 0, 15, 0, frame);
    c.fill(0, 15, 15, 15, frame);
    // The frame columns leave 1 to 6 for download and 9 to 14 for upload.
    for (int x : {0, 7, 8, 15})
        c.fill(x, 0, x, 15, frame);
    // Only the newest sample is shown: 130 on a scale of 200 gives 3.25, so three of five segments
    // light up.
    meter(c, 1, 6, std::floor(5 / *downMax * traffic.DownloadHistory[600]), *colours.down);
    meter(c, 9, 14, std::floor(5 / *upMax * traffic.UploadHistory[600]), *colours.up);
    return c.image;
}

} // namespace mainwindow
