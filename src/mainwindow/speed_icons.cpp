#include "mainwindow/speed_icons.h"

#include "base/colors.h"
#include "base/values.h"

#include <cmath>

namespace mainwindow {

namespace {

std::optional<QColor> colorOf(const QString &text, const QLocale &locale) {
    const auto v = vb::ToLong(text, locale);
    if (!v)
        return std::nullopt;
    return vb::ColorFromLong(*v);
}

struct Canvas {
    QImage image{16, 16, QImage::Format_RGB32};
    void set(int x, int y, const QColor &c) {
        if (x >= 0 && x < 16 && y >= 0 && y < 16)
            image.setPixel(x, y, c.rgb());
    }
};

std::optional<double> scaleMax(const History &h, int start, bool upload, bool force,
                               const SpeedIconSettings &s, const QLocale &locale) {
    const auto m = vb::ToDouble(ReturnMax(h, start, upload, force, s.scale, locale), locale);
    if (!m || *m == 0)
        return std::nullopt;
    return m;
}

// A meter of n two-row segments, each topped by a one-row gap, in columns
// x0..x1. From five segments on the picture is full: the walk's rows above
// the picture are not painted and row 0 always falls on a gap.
void meter(Canvas &c, int x0, int x1, double n, const QColor &colour) {
    if (!(n >= 1))
        return;
    const int segments = n >= 5 ? 5 : static_cast<int>(n);
    const int top = 15 - 3 * segments;
    for (int x = x0; x <= x1; ++x)
        for (int y = top; y <= 14; ++y)
            if ((y - top) % 3 != 0)
                c.set(x, y, colour);
}

// The first row of a bar of v rows whose bottom row is bottom, no higher
// than highest; bottom + 1 (no rows) for a bar of no rows or a negative one.
int barTop(double v, int bottom, int highest) {
    if (!(v >= 1))
        return bottom + 1;
    if (v >= bottom - highest + 1)
        return highest;
    return bottom - static_cast<int>(v) + 1;
}

} // namespace

QImage ApplyMaskColor(const QImage &picture, const QColor &maskColor) {
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb mask = maskColor.rgb() & 0x00FFFFFF;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if ((out.pixel(x, y) & 0x00FFFFFF) == mask)
                out.setPixel(x, y, qRgba(0, 0, 0, 0));
    return out;
}

std::optional<QImage> DrawHistogramIcon(const core::TrafficState &traffic, const SpeedIconSettings &s,
                                        const QColor &maskColor, const QLocale &locale) {
    const auto back = colorOf(s.TrayBackColor, locale);
    const auto frame = colorOf(s.TrayFrameColor, locale);
    if (!back || !frame)
        return std::nullopt;
    Canvas c;
    c.image.fill(*back);
    for (int i = 0; i <= 15; ++i) {
        c.set(i, 0, *frame);
        c.set(i, 15, *frame);
        c.set(0, i, *frame);
        c.set(15, i, *frame);
    }
    const bool both = s.TrayHist == 2;
    if (both)
        for (int x = 0; x <= 15; ++x) {
            c.set(x, 7, *frame);
            c.set(x, 8, *frame);
        }
    const int h = both ? 5 : 13;
    const int b = both ? 6 : 14;
    if (s.TrayHist != 1) {
        const auto m = scaleMax(traffic.DownloadHistory, 586, false, false, s, locale);
        const auto colour = colorOf(s.TrayDownstreamColor, locale);
        if (!m || !colour)
            return std::nullopt;
        const double f = h / *m;
        for (int x = 1; x <= 14; ++x) {
            const int top = barTop(std::floor(f * traffic.DownloadHistory[585 + x]), b, 1);
            for (int y = top; y <= b; ++y)
                c.set(x, y, *colour);
        }
    }
    if (s.TrayHist != 0) {
        const auto m = scaleMax(traffic.UploadHistory, 586, true, false, s, locale);
        const auto colour = colorOf(s.TrayUpstreamColor, locale);
        if (!m || !colour)
            return std::nullopt;
        const double f = h / *m;
        for (int x = 1; x <= 14; ++x) {
            const int top = barTop(std::floor(f * traffic.UploadHistory[585 + x]), 14, 14 - h);
            for (int y = top; y <= 14; ++y)
                c.set(x, y, *colour);
        }
    }
    return ApplyMaskColor(c.image, maskColor);
}

std::optional<QImage> DrawVUMeter(const core::TrafficState &traffic, const SpeedIconSettings &s,
                                  const QColor &maskColor, const QLocale &locale) {
    const auto back = colorOf(s.TrayBackColor, locale);
    const auto frame = colorOf(s.TrayFrameColor, locale);
    if (!back || !frame)
        return std::nullopt;
    Canvas c;
    c.image.fill(*back);
    for (int i = 0; i <= 15; ++i)
        for (int x : {0, 15, 7, 8}) {
            c.set(x, i, *frame);
            c.set(i, 0, *frame);
            c.set(i, 15, *frame);
        }
    const auto downMax = scaleMax(traffic.DownloadHistory, 595, false, true, s, locale);
    const auto down = colorOf(s.TrayDownstreamColor, locale);
    if (!downMax || !down)
        return std::nullopt;
    meter(c, 1, 6, std::floor(5 / *downMax * traffic.DownloadHistory[600]), *down);
    const auto upMax = scaleMax(traffic.UploadHistory, 595, true, false, s, locale);
    const auto up = colorOf(s.TrayUpstreamColor, locale);
    if (!upMax || !up)
        return std::nullopt;
    meter(c, 9, 14, std::floor(5 / *upMax * traffic.UploadHistory[600]), *up);
    return ApplyMaskColor(c.image, maskColor);
}

} // namespace mainwindow
