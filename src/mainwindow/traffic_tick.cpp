#include "mainwindow/traffic_tick.h"

#include "base/values.h"
#include "core/utils.h"

#include <QStringList>

namespace mainwindow {

bool AcceptTrafficSample(core::TrafficState &traffic, const QString &networkStats, const QLocale &locale) {
    const QStringList fields = networkStats.split(u';');
    if (fields.size() <= 3)
        return false;
    traffic.ServiceMarker = fields[0];
    traffic.ServiceBytesSent = fields[1];
    traffic.ServiceBytesReceived = fields[2];
    if (auto ts = vb::ToDouble(fields[3], locale))
        traffic.ServiceTimeStamp = *ts;
    return true;
}

TickResult ComputeTrafficTick(core::TrafficState &traffic, const QString &networkStats, const TickSettings &settings,
                              const QLocale &locale) {
    TickResult r;
    // The previous sample; an empty or non-numeric byte count counts as 0.
    const double prevSent = vb::ToDouble(traffic.ServiceBytesSent, locale).value_or(0);
    const double prevReceived = vb::ToDouble(traffic.ServiceBytesReceived, locale).value_or(0);
    const double prevStamp = traffic.ServiceTimeStamp;
    const QString prevMarker = traffic.ServiceMarker;

    AcceptTrafficSample(traffic, networkStats, locale);

    if (prevStamp == 0)
        return r;
    if (traffic.ServiceMarker != prevMarker) {
        // A new period: the service's counters started again at 0, so this
        // sample only primes the next tick.
        r.markerChanged = true;
        return r;
    }
    const auto dt = vb::ToInt(traffic.ServiceTimeStamp - prevStamp);
    if (!dt || *dt == 0)
        return r;
    r.computed = true;

    const auto sent = vb::ToDouble(traffic.ServiceBytesSent, locale);
    const auto received = vb::ToDouble(traffic.ServiceBytesReceived, locale);
    double downBps = 0, upBps = 0;
    if (received)
        downBps = vb::Round((*received - prevReceived) / *dt);
    if (sent)
        upBps = vb::Round((*sent - prevSent) / *dt);

    r.DDEDUUp = vb::NumText(upBps, locale);
    r.DDEDUDown = vb::NumText(downBps, locale);

    auto totalCaption = [&](double bytes) -> std::optional<QString> {
        if (settings.NetworkTotals == QLatin1String("0"))
            return vb::NumText(vb::Round(bytes / 1024), locale) + QStringLiteral(" KB");
        if (settings.NetworkTotals == QLatin1String("1"))
            return vb::NumText(vb::Round(bytes / 1048576, 2), locale) + QStringLiteral(" MB");
        if (settings.NetworkTotals == QLatin1String("2"))
            return core::FormatSize(vb::InvariantText(bytes / 1048576), QStringLiteral("1"));
        return std::nullopt;
    };
    if (sent)
        r.SentCaption = totalCaption(*sent);
    if (received)
        r.ReceivedCaption = totalCaption(*received);

    if (sent && received)
        traffic.LocalTotalMB = vb::NumText(vb::Round(*sent / 1048576 + *received / 1048576), locale);

    if (settings.NetworkSpeed == QLatin1String("0")) {
        traffic.DownloadSpeed = vb::NumText(vb::Round(downBps / 1024, 2), locale);
        traffic.UploadSpeed = vb::NumText(vb::Round(upBps / 1024, 2), locale);
        r.DownloadCaption = traffic.DownloadSpeed + QStringLiteral(" KB/s");
        r.UploadCaption = traffic.UploadSpeed + QStringLiteral(" KB/s");
    } else if (settings.NetworkSpeed == QLatin1String("1")) {
        traffic.DownloadSpeed = vb::NumText(vb::Round(downBps / 128), locale);
        traffic.UploadSpeed = vb::NumText(vb::Round(upBps / 128), locale);
        r.DownloadCaption = traffic.DownloadSpeed + QStringLiteral(" Kbps");
        r.UploadCaption = traffic.UploadSpeed + QStringLiteral(" Kbps");
    }

    if (settings.ProviderKey == QLatin1String("Other")) {
        r.OtherUsedTotal = vb::InvariantText(vb::Val(traffic.LocalTotalMB) + vb::Val(traffic.PeriodStartTotal));
        if (sent)
            r.OtherUsedUpstream =
                vb::InvariantText(vb::Round(*sent / 1048576) + vb::Val(traffic.PeriodStartUpstream));
    }
    return r;
}

} // namespace mainwindow
