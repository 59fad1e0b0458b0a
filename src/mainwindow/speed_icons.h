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

// Pixels of maskColor (the button-face colour) come out transparent. An empty
// result means the picture cannot be painted (a scale maximum of 0, a colour
// that is no number): the icon keeps its previous picture.
std::optional<QImage> DrawHistogramIcon(const core::TrafficState &traffic, const SpeedIconSettings &settings,
                                        const QColor &maskColor, const QLocale &locale = QLocale());
std::optional<QImage> DrawVUMeter(const core::TrafficState &traffic, const SpeedIconSettings &settings,
                                  const QColor &maskColor, const QLocale &locale = QLocale());

// Turns the mask colour transparent.
QImage ApplyMaskColor(const QImage &picture, const QColor &maskColor);

} // namespace mainwindow
