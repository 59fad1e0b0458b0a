/*
 * Turns usage statistics and tray settings into a tooltip, up to two whole percentages and a 16 x
 * 16 picture. ComputeTrayIcon picks the tooltip pattern and the values by the provider's tray
 * figure, rounds the stored texts with whole, takes a colour from UsageBandColor and hands the
 * result to one of the two drawing functions. These paint on a Canvas filled with the mask colour,
 * and finished makes what is left of that colour transparent. No state outlives a call: a picture
 * of kind Keep or a tooltip without a value tells the caller to leave what the tray shows.
 */
#include "mainwindow/usage_tray_icon.h"

#include "base/colors.h"
#include "base/values.h"
#include "core/provider_catalogue.h"
#include "mainwindow/speed_icons.h"
#include "mainwindow/usage_display.h"
#include "ui/fonts.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <climits>

namespace mainwindow {

namespace {

constexpr int kSize = 16;
// 96 dots per inch, so that point sizes give the pixel sizes of the original.
constexpr int kDotsPerMeter = 3780;

// A field as a whole number: its leading number, halves to even.
int whole(const QString &text) {
    // "44.5" gives 44 and "45.5" gives 46, so "50.5" still lands in the green band.
    const double v = vb::Round(vb::Val(text), 0);
    // Both tests are negated so that a value that is not a number, which fails every comparison,
    // takes this first return; casting it or an out-of-range double to int would be undefined. As
    // a first value, INT_MIN is negative and so leaves the tray picture alone.
    if (!(v > INT_MIN))
        return INT_MIN;
    if (!(v < INT_MAX))
        return INT_MAX;
    return static_cast<int>(v);
}

struct Canvas {
    QImage image;
    explicit Canvas(const QColor &mask) : image(kSize, kSize, QImage::Format_RGB32) {
        image.setDotsPerMeterX(kDotsPerMeter);
        image.setDotsPerMeterY(kDotsPerMeter);
        image.fill(mask);
    }
    void set(int x, int y, const QColor &c) {
        if (x >= 0 && x < kSize && y >= 0 && y < kSize)
            image.setPixel(x, y, c.rgb());
    }
};

int barTop(int percent) {
    // 0 gives row 15, so the fill loops, which end at row 14, draw nothing; 50 gives row 8 and
    // fills seven rows; 100 gives row 1, just below the top frame line. Both callers cap the
    // percentage at 100 first, as a smaller row would run over the frame.
    const auto top = vb::ToLong(15.0 - percent / 100.0 * 14.0);
    return top ? *top : 15;
}

TrayPicture finished(const Canvas &c, const QColor &mask) {
    TrayPicture p;
    p.kind = TrayPicture::Image;
    p.image = ApplyMaskColor(c.image, mask);
    return p;
}

TrayPicture textPicture(int percent, const QString &textColor, const QColor &mask) {
    const auto colourValue = vb::ParseColorText(textColor);
    if (!colourValue)
        return {};
    const QColor colour = vb::ColorFromLong(*colourValue);
    Canvas c(mask);
    {
        // The inner block ends the painter before finished reads the image.
        QPainter p(&c.image);
        const QFont font = TrayTextFont(percent);
        p.setFont(font);
        p.setPen(colour);
        const QFontMetrics fm = p.fontMetrics();
        const QString digits = QString::number(percent);
        // The width covers the digits alone; the shift of 3 pixels (2 for the smaller font) makes
        // up for the blank drawn before them. At 45 percent, digits 12 pixels wide give x = 8 - 6
        // - 3 = -1.
        const double w = fm.horizontalAdvance(digits);
        const double h = fm.height();
        // The printed number: the sign position (a blank), the digits, a blank.
        const double x = kSize / 2.0 - w / 2.0 - (percent < 100 ? 3.0 : 2.0);
        const double y = kSize / 2.0 - h / 2.0;
        const int px = vb::ToLong(x).value_or(0);
        const int py = vb::ToLong(y).value_or(0);
        p.drawText(QPoint(px, py + fm.ascent()), QLatin1Char(' ') + digits + QLatin1Char(' '));
    }
    return finished(c, mask);
}

// Serves both drawing functions for the styles other than 1. They call it before capping the
// percentage at 100, so the digits style can show 120.
TrayPicture styledPicture(int percent, int style, const QString &textColor, const QColor &mask) {
    if (style == 0) {
        TrayPicture p;
        p.kind = TrayPicture::ProgramIcon;
        return p;
    }
    if (style == 2)
        return textPicture(percent, textColor, mask);
    // No picture of its own: fully transparent.
    return finished(Canvas(mask), mask);
}

} // namespace

std::optional<QColor> UsageBandColor(int percent) {
    if (percent < 0)
        return std::nullopt;
    if (percent <= 50)
        return QColor(0, 255, 0);
    if (percent <= 70)
        return QColor(255, 255, 0);
    if (percent <= 90)
        return QColor(255, 128, 0);
    return QColor(255, 0, 0);
}

QFont TrayTextFont(int percent) {
    QFont font(ui::ReplacementFamily(QStringLiteral("MS Serif")));
    if (percent < 100) {
        font.setPointSize(8);
        font.setBold(true);
    } else {
        font.setPointSize(6);
        font.setBold(false);
    }
    // With smoothed edges, pixels blended from text and background would differ from the mask
    // colour and stay as an opaque fringe around the digits.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
    return font;
}

QColor TrayMaskColor() { return vb::ColorFromLong(0x8000000F); }

TrayPicture DrawUsageTrayIcon(int percent, const QColor &colour, int style, const QString &textColor,
                              const QColor &mask) {
    if (style != 1)
        return styledPicture(percent, style, textColor, mask);
    Canvas c(mask);
    percent = std::min(percent, 100);
    for (int x = 2; x <= 13; ++x)
        c.set(x, 0, kTrayGrey);
    for (int x = 2; x <= 13; ++x)
        c.set(x, 15, kTrayWhite);
    for (int y = 0; y <= 15; ++y)
        c.set(2, y, kTrayGrey);
    for (int y = 0; y <= 15; ++y)
        c.set(13, y, kTrayWhite);
    for (int x = 3; x <= 12; ++x)
        for (int y = barTop(percent); y <= 14; ++y)
            c.set(x, y, colour);
    return finished(c, mask);
}

TrayPicture DrawUsageTrayIconDouble(int percent1, const QColor &colour1, int percent2, const QColor &colour2,
                                    int style, const QString &textColor, const QColor &mask) {
    if (style != 1)
        return styledPicture(percent1, style, textColor, mask);
    Canvas c(mask);
    percent1 = std::min(percent1, 100);
    percent2 = std::min(percent2, 100);
    // The order of writes decides the shared pixels: (15, 0) is white after the first pass but
    // grey after the last, and (7, 0) turns grey at i = 7.
    for (int i = 0; i <= 15; ++i) {
        c.set(i, 0, kTrayGrey);
        c.set(i, 15, kTrayWhite);
        c.set(0, i, kTrayGrey);
        c.set(15, i, kTrayWhite);
        c.set(7, i, kTrayWhite);
    }
    for (int y = 0; y <= 14; ++y)
        c.set(8, y, kTrayGrey);
    for (int x = 1; x <= 6; ++x)
        for (int y = barTop(percent1); y <= 14; ++y)
            c.set(x, y, colour1);
    for (int x = 9; x <= 14; ++x)
        for (int y = barTop(percent2); y <= 14; ++y)
            c.set(x, y, colour2);
    return finished(c, mask);
}

UsageTrayIcon ComputeTrayIcon(bool updating, const core::UsageStats &s, const core::SettingsValues &settings,
                              const core::LangTexts &t, const QColor &mask) {
    UsageTrayIcon out;
    if (updating) {
        out.tooltip = t.TxtStatusUpdating;
        out.picture.kind = TrayPicture::ProgramIcon;
        return out;
    }

    const QString &key = settings.ProviderKey;
    // A stored text that names no style draws the transparent picture.
    int style = settings.choice(core::setting::TrayIcon).value_or(-1);
    const bool twoBars = settings.flag(core::setting::TrayDouble);
    // The patterns below are lambdas, so a text is built only when its case asks for it; P and R
    // extend T, and U extends M. They show the stored figures, not the rounded values the picture
    // uses.
    const QString sep = QStringLiteral(": ");

    // Tooltip patterns.
    auto T = [&] {
        return t.TxtTotal + sep + vb::ShownNumber(s.Total) + QStringLiteral("% (") + vb::ShownNumber(s.UsedTotal) +
               QStringLiteral(" MB)");
    };
    auto M = [&] { return t.TxtTotal + sep + vb::ShownNumber(s.UsedTotal) + QStringLiteral(" MB"); };
    auto P = [&] {
        return T() + QStringLiteral(" | ") + t.TxtPack + sep + vb::ShownNumber(s.Pack) + QStringLiteral("% (") +
               vb::ShownNumber(s.UsedPack) + QStringLiteral(" MB)");
    };
    auto R = [&] {
        return T() + QStringLiteral(" | ") + t.TxtPeriod + sep + vb::ShownNumber(s.PeriodPercentage) +
               QStringLiteral("% (") + vb::ShownNumber(s.PeriodDay) + QStringLiteral(" / ") + vb::ShownNumber(s.Period) +
               QLatin1Char(')');
    };
    auto U = [&] {
        return M() + QStringLiteral(" | ") + t.TxtUpload + sep + vb::ShownNumber(s.Upstream) + QStringLiteral("% (") +
               vb::ShownNumber(s.UsedUpstream) + QStringLiteral(" MB)");
    };
    auto D = [&] { return t.TxtDownload + sep + vb::ShownNumber(s.UsedDownstream) + QStringLiteral(" MB"); };

    int v1 = 0, v2 = 0;
    const core::ProviderDescriptor *provider = core::ProviderDescriptorOf(key);
    // A key without a descriptor counts as None: the tooltip stays unset and both values stay 0,
    // which still draws a picture, in the bar style an empty frame.
    switch (provider ? provider->tray : core::TrayFigure::None) {
    case core::TrayFigure::TotalOrUpload:
        out.tooltip = T();
        if (twoBars || !settings.notZero(core::setting::TrayUpload)) {
            // The second value is set even when only the total is wanted: with TrayDouble "0" it
            // is returned in value2, but the test after the switch draws one bar.
            v1 = whole(s.Total);
            v2 = whole(s.Upstream);
        } else {
            v1 = whole(s.Upstream);
        }
        break;
    case core::TrayFigure::TotalOrPack: {
        // The pack counts once the total is above 99 and some of the pack is used: Total 100,
        // UsedPack 300 and Pack 6 give the value 6, or the pair 100 and 6 with two bars.
        const bool packInUse = vb::Val(s.UsedPack) > 0 && vb::Val(s.Total) > 99;
        out.tooltip = packInUse ? P() : T();
        v1 = packInUse ? whole(s.Pack) : whole(s.Total);
        if (twoBars) {
            v1 = whole(s.Total);
            v2 = whole(s.Pack);
        }
        break;
    }
    case core::TrayFigure::Total:
        out.tooltip = T();
        v1 = whole(s.Total);
        break;
    case core::TrayFigure::UsedTotal:
        out.tooltip = M();
        v1 = whole(s.Total);
        break;
    case core::TrayFigure::Download:
        out.tooltip = D();
        v1 = whole(s.Downstream);
        break;
    case core::TrayFigure::TotalWhileLimit:
        if (vb::Val(s.MaxTotal) <= 0) {
            out.tooltip = M();
            // The settings are const here, so the local style changes the picture drawn below,
            // while trayIconSetting passes the change on to the caller.
            style = 0;
            out.trayIconSetting = QStringLiteral("0");
        } else {
            out.tooltip = T();
        }
        v1 = whole(s.Total);
        break;
    case core::TrayFigure::TotalAndPeriod:
        out.tooltip = R();
        v1 = whole(s.Total);
        v2 = whole(s.PeriodPercentage);
        break;
    case core::TrayFigure::Upload:
        out.tooltip = U();
        v1 = whole(s.Upstream);
        break;
    case core::TrayFigure::TotalWithPack:
        out.tooltip = P();
        v1 = whole(s.Total);
        break;
    case core::TrayFigure::TrafficLog:
        // The local traffic counts: the used total, as for the other
        // providers without a limit.
        out.tooltip = M();
        break;
    case core::TrayFigure::None:
        break;
    }
    out.value1 = v1;
    out.value2 = v2;

    // One bar for a second value of 0 or TrayDouble "0"; two for any other text.
    if (v2 == 0 || !settings.notZero(core::setting::TrayDouble)) {
        const auto band = UsageBandColor(v1);
        // A negative first value keeps the previous picture whatever the style, even the program
        // icon; the tooltip and values set above are still returned.
        if (!band)
            return out;
        out.picture = DrawUsageTrayIcon(v1, *band, style, settings.TrayTextColor, mask);
    } else {
        // A negative second value has no band. The black is never painted, since barTop then gives
        // row 15 or more and the fill loop does not run.
        const QColor colour2 = UsageBandColor(v2).value_or(QColor(0, 0, 0));
        const auto band = UsageBandColor(v1);
        if (!band)
            return out;
        out.picture = DrawUsageTrayIconDouble(v1, *band, v2, colour2, style, settings.TrayTextColor, mask);
    }
    return out;
}

} // namespace mainwindow
