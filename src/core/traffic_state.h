#pragma once

#include <QString>
#include <array>
#include <optional>

namespace core {

// The traffic service's last sample, the speeds and totals worked out from it,
// and the two speed histories (601 samples, newest at 600, entry 0 stays 0).
struct TrafficState {
    static constexpr int kHistorySize = 601;

    QString ServiceMarker;
    QString ServiceBytesSent;
    QString ServiceBytesReceived;
    double ServiceTimeStamp = 0;   // 0: no previous sample

    QString UploadSpeed;
    QString DownloadSpeed;
    // The same two speeds as numbers (nullopt while their text is no
    // number), kept with the texts by the traffic tick: the histories and
    // the speed pictures take them as they are.
    std::optional<double> UploadSpeedValue;
    std::optional<double> DownloadSpeedValue;
    QString LocalTotalMB;
    QString PeriodStartTotal;
    QString PeriodStartUpstream;

    std::array<double, kHistorySize> DownloadHistory{};
    std::array<double, kHistorySize> UploadHistory{};
    QString AutoScaleKbps;
};

} // namespace core
