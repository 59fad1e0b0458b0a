// The speed tray icon's two pictures, painted into 16 x 16 images.
#pragma once

#include "core/traffic_state.h"
#include "mainwindow/speed_history.h"

#include <QColor>
#include <QImage>
#include <QLocale>
#include <QString>
#include <optional>

namespace mainwindow {

struct SpeedIconSettings {
    QString TrayBackColor = "16777215";
    QString TrayFrameColor = "0";
    QString TrayDownstreamColor;
    QString TrayUpstreamColor;
    int TrayHist = 2;      // 0 download, 1 upload, 2 both
    ScaleSettings scale;
};

// The four colours of the settings as the picture's pixels hold them
// (opaque, or fully transparent where a colour is the mask colour); nullopt
// for a colour text that is no number.
struct SpeedIconColours {
    std::optional<QRgb> back, frame, down, up;
};
SpeedIconColours SpeedIconColoursOf(const SpeedIconSettings &settings, const QColor &maskColor,
                                    const QLocale &locale = QLocale());

// The colours of the last settings and mask colour asked for, read again
// only when one of them changed.
class SpeedIconColourCache {
public:
    const SpeedIconColours &colours(const SpeedIconSettings &settings, const QColor &maskColor,
                                    const QLocale &locale = QLocale());

private:
    bool filled_ = false;
    QString back_, frame_, down_, up_;
    QRgb mask_ = 0;
    QLocale locale_;
    SpeedIconColours colours_;
};

// Pixels of maskColor (the button-face colour) come out transparent. An empty
// result means the picture cannot be painted (a scale maximum of 0, a colour
// that is no number): the icon keeps its previous picture.
std::optional<QImage> DrawHistogramIcon(const core::TrafficState &traffic, const SpeedIconSettings &settings,
                                        const QColor &maskColor, const QLocale &locale = QLocale());
std::optional<QImage> DrawVUMeter(const core::TrafficState &traffic, const SpeedIconSettings &settings,
                                  const QColor &maskColor, const QLocale &locale = QLocale());
// The same with the colours read already.
std::optional<QImage> DrawHistogramIcon(const core::TrafficState &traffic, const SpeedIconSettings &settings,
                                        const SpeedIconColours &colours);
std::optional<QImage> DrawVUMeter(const core::TrafficState &traffic, const SpeedIconSettings &settings,
                                  const SpeedIconColours &colours);

// Turns the mask colour transparent.
QImage ApplyMaskColor(const QImage &picture, const QColor &maskColor);

} // namespace mainwindow
