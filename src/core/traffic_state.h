#pragma once

#include <QString>
#include <array>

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
    QString LocalTotalMB;
    QString PeriodStartTotal;
    QString PeriodStartUpstream;

    std::array<double, kHistorySize> DownloadHistory{};
    std::array<double, kHistorySize> UploadHistory{};
    QString AutoScaleKbps;
};

} // namespace core
