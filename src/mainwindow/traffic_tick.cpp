#include "mainwindow/traffic_tick.h"

#include "base/values.h"
#include "core/provider_catalogue.h"
#include "core/utils.h"

#include <QStringView>

#include <charconv>

namespace mainwindow {

std::optional<double> ServiceNumber(QStringView text, const QLocale &locale) {
    // Up to 15 digits, with an optional minus: exact as a double, and the
    // same number in every locale (no decimal mark, no group separator).
    constexpr qsizetype kMaxDigits = 15;
    const qsizetype sign = !text.isEmpty() && text.front() == u'-' ? 1 : 0;
    const qsizetype digits = text.size() - sign;
    if (digits > 0 && digits <= kMaxDigits) {
        char buffer[kMaxDigits + 1];
        bool plain = true;
        for (qsizetype i = 0; i < text.size() && plain; ++i) {
            const char16_t c = text[i].unicode();
            plain = (c >= u'0' && c <= u'9') || (i == 0 && sign);
            buffer[i] = static_cast<char>(c);
        }
        long long value = 0;
        if (plain && std::from_chars(buffer, buffer + text.size(), value).ec == std::errc())
            return static_cast<double>(value);
    }
    return vb::ToDouble(text.toString(), locale);
}

bool AcceptTrafficSample(core::TrafficState &traffic, const QString &networkStats, const QLocale &locale) {
    // "marker;sent;received;seconds", further fields ignored.
    QStringView fields[4];
    qsizetype from = 0;
    for (int i = 0; i < 4; ++i) {
        const qsizetype end = networkStats.indexOf(u';', from);
        if (end < 0) {
            if (i < 3)
                return false;
            fields[i] = QStringView(networkStats).mid(from);
        } else {
            fields[i] = QStringView(networkStats).mid(from, end - from);
            from = end + 1;
        }
    }
    if (traffic.ServiceMarker != fields[0])
        traffic.ServiceMarker = fields[0].toString();
    traffic.ServiceBytesSent = fields[1].toString();
    traffic.ServiceBytesReceived = fields[2].toString();
    if (auto ts = ServiceNumber(fields[3], locale))
        traffic.ServiceTimeStamp = *ts;
    return true;
}

TickResult ComputeTrafficTick(core::TrafficState &traffic, const QString &networkStats, const TickSettings &settings,
                              const QLocale &locale) {
    TickResult r;
    // The previous sample; an empty or non-numeric byte count counts as 0.
    const double prevSent = ServiceNumber(traffic.ServiceBytesSent, locale).value_or(0);
    const double prevReceived = ServiceNumber(traffic.ServiceBytesReceived, locale).value_or(0);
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

    const auto sent = ServiceNumber(traffic.ServiceBytesSent, locale);
    const auto received = ServiceNumber(traffic.ServiceBytesReceived, locale);
    double downBps = 0, upBps = 0;
    if (received)
        downBps = vb::Round((*received - prevReceived) / *dt);
    if (sent)
        upBps = vb::Round((*sent - prevSent) / *dt);

    r.DDEDUUp = vb::NumText(upBps, locale);
    r.DDEDUDown = vb::NumText(downBps, locale);

    auto totalCaption = [&](double bytes) -> std::optional<QString> {
        if (settings.NetworkTotals == 0)
            return vb::NumText(vb::Round(bytes / 1024), locale) + QStringLiteral(" KB");
        if (settings.NetworkTotals == 1)
            return vb::NumText(vb::Round(bytes / 1048576, 2), locale) + QStringLiteral(" MB");
        if (settings.NetworkTotals == 2)
            return core::FormatSize(vb::InvariantText(bytes / 1048576), QStringLiteral("1"));
        return std::nullopt;
    };
    if (sent)
        r.SentCaption = totalCaption(*sent);
    if (received)
        r.ReceivedCaption = totalCaption(*received);

    if (sent && received)
        traffic.LocalTotalMB = vb::NumText(vb::Round(*sent / 1048576 + *received / 1048576), locale);

    if (settings.NetworkSpeed == 0) {
        traffic.DownloadSpeed = vb::NumText(vb::Round(downBps / 1024, 2), locale);
        traffic.UploadSpeed = vb::NumText(vb::Round(upBps / 1024, 2), locale);
        r.DownloadCaption = traffic.DownloadSpeed + QStringLiteral(" KB/s");
        r.UploadCaption = traffic.UploadSpeed + QStringLiteral(" KB/s");
    } else if (settings.NetworkSpeed == 1) {
        traffic.DownloadSpeed = vb::NumText(vb::Round(downBps / 128), locale);
        traffic.UploadSpeed = vb::NumText(vb::Round(upBps / 128), locale);
        r.DownloadCaption = traffic.DownloadSpeed + QStringLiteral(" Kbps");
        r.UploadCaption = traffic.UploadSpeed + QStringLiteral(" Kbps");
    }

    if (core::IsLocalProviderKey(settings.ProviderKey)) {
        r.OtherUsedTotal = vb::InvariantText(vb::Val(traffic.LocalTotalMB) + vb::Val(traffic.PeriodStartTotal));
        if (sent)
            r.OtherUsedUpstream =
                vb::InvariantText(vb::Round(*sent / 1048576) + vb::Val(traffic.PeriodStartUpstream));
    }
    return r;
}

} // namespace mainwindow
