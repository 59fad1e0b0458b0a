// The two speed histories and the scale maximum the graph and the speed tray
// icons share.
#pragma once

#include "core/traffic_state.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace mainwindow {

using History = std::array<double, core::TrafficState::kHistorySize>;

// Shifts both histories one place and stores the new samples at 600. The
// texts are read with the locale's conversion; a text that is no number
// leaves that history's newest entry as it was after the shift.
void UpgradeGraphTable(core::TrafficState &traffic, const QString &upload, const QString &download,
                       const QLocale &locale = QLocale());
// The same with the samples as numbers; nullopt stands for a text that is no
// number.
void UpgradeGraphTable(core::TrafficState &traffic, std::optional<double> upload, std::optional<double> download);

// Empties both histories (entries 1 to 600).
void ClearHistories(core::TrafficState &traffic);

struct ScaleSettings {
    QString GraphScaleDownload = "0";
    QString GraphScaleUpload = "0";
    QString AutoScaleKbps;
    // On: the samples are Kbps and a line speed is their scale as it is;
    // otherwise they are KB/s and a line speed in Kbps is divided by 8.
    bool NetworkSpeed = false;
};

// The scale maximum as text: the highest sample from start to 600 for a
// dynamic scale ("0" or forceDynamic), the automatic line speed for "1"
// (the highest sample too while no line speed is known), else the fixed line speed in Kbps, both in the samples' unit. A fixed
// choice is read as the settings list writes it, "14,4" or "14.4", under
// every locale; one that is no number gives "0".
QString ReturnMax(const History &samples, int start, bool upload, bool forceDynamic, const ScaleSettings &scale,
                  const QLocale &locale = QLocale());
// The same maximum as a number: what the text above reads back as.
double ReturnMaxValue(const History &samples, int start, bool upload, bool forceDynamic, const ScaleSettings &scale);

// The automatic line speed in Kbps as text, from the traffic service's
// adapter records ("index;hardware address;name;IPv4 address;bit/s;type"):
// the speed of the record named monitorAdapter or, when no adapter is named,
// of the one record that is not the loopback. Empty when there is no such
// single record or its link speed is unknown (0).
QString LinkSpeedKbps(const QStringList &records, const QString &monitorAdapter);

} // namespace mainwindow
