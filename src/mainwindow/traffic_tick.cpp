#include "mainwindow/traffic_tick.h"

#include "base/values.h"
#include "core/provider_catalogue.h"
#include "core/utils.h"

#include <QStringView>

#include <charconv>
#include <cmath>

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

std::optional<double> ShownSpeed(double bytesPerSecond, int networkSpeed) {
    if (networkSpeed == 0)
        return vb::Round(bytesPerSecond / 1024, 2);
    if (networkSpeed == 1)
        return vb::Round(bytesPerSecond / 128);
    return std::nullopt;
}

double LocalTotalOf(double sent, double received) { return vb::Round(sent / 1048576 + received / 1048576); }

namespace {

// A total of bytes as its caption shows it; nullopt for an unknown unit.
std::optional<QString> totalCaption(double bytes, int unit, QChar mark) {
    if (unit == 0)
        return vb::NumText(vb::Round(bytes / 1024), mark) + QStringLiteral(" KB");
    if (unit == 1)
        return vb::NumText(vb::Round(bytes / 1048576, 2), mark) + QStringLiteral(" MB");
    if (unit == 2) {
        // The megabytes as their text holds them, in gigabytes: two
        // decimals up to 1000 GB, one above.
        const double gb = vb::ReadBack(bytes / 1048576) / 1024.0;
        return vb::NumText(gb <= 1000.0 ? vb::Round(gb, 2) : vb::Round(gb, 1), mark) + QStringLiteral(" GB");
    }
    return std::nullopt;
}

} // namespace

TickTexts TickTextsOf(const TickNumbers &n, const TickSettings &settings, const QLocale &locale) {
    TickTexts t;
    const QChar mark = vb::DecimalMark(locale);
    t.DDEDUUp = vb::NumText(n.upBps, mark);
    t.DDEDUDown = vb::NumText(n.downBps, mark);
    if (n.sent)
        t.SentCaption = totalCaption(*n.sent, settings.NetworkTotals, mark);
    if (n.received)
        t.ReceivedCaption = totalCaption(*n.received, settings.NetworkTotals, mark);
    if (n.sent && n.received)
        t.LocalTotalMB = vb::NumText(LocalTotalOf(*n.sent, *n.received), mark);
    const std::optional<double> up = ShownSpeed(n.upBps, settings.NetworkSpeed);
    const std::optional<double> down = ShownSpeed(n.downBps, settings.NetworkSpeed);
    if (up && down) {
        const QString unit = settings.NetworkSpeed == 0 ? QStringLiteral(" KB/s") : QStringLiteral(" Kbps");
        t.UploadSpeed = vb::NumText(*up, mark);
        t.DownloadSpeed = vb::NumText(*down, mark);
        t.UploadCaption = *t.UploadSpeed + unit;
        t.DownloadCaption = *t.DownloadSpeed + unit;
    }
    return t;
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

    TickNumbers n;
    n.sent = ServiceNumber(traffic.ServiceBytesSent, locale);
    n.received = ServiceNumber(traffic.ServiceBytesReceived, locale);
    // The service's figures are its best count now: they fall within a day
    // when readings it had counted turn out to be misreadings. A fall is no
    // traffic that second, never a negative speed; the figures shown follow
    // it down.
    const auto speed = [dt = *dt](double now, double before) {
        return now > before ? vb::Round((now - before) / dt) : 0.0;
    };
    if (n.received)
        n.downBps = speed(*n.received, prevReceived);
    if (n.sent)
        n.upBps = speed(*n.sent, prevSent);

    TickTexts t = TickTextsOf(n, settings, locale);
    r.DDEDUUp = std::move(t.DDEDUUp);
    r.DDEDUDown = std::move(t.DDEDUDown);
    r.SentCaption = std::move(t.SentCaption);
    r.ReceivedCaption = std::move(t.ReceivedCaption);
    r.UploadCaption = std::move(t.UploadCaption);
    r.DownloadCaption = std::move(t.DownloadCaption);

    // The local total as a number: this tick's, or the one its text kept.
    double localTotal = 0;
    if (t.LocalTotalMB) {
        localTotal = LocalTotalOf(*n.sent, *n.received);
        traffic.LocalTotalMB = std::move(*t.LocalTotalMB);
        // A whole number below 1e15 is written out in digits, which the
        // leading-number reading reads back as it is.
        if (!(std::fabs(localTotal) < 1e15))
            localTotal = vb::Val(traffic.LocalTotalMB);
    } else {
        localTotal = vb::Val(traffic.LocalTotalMB);
    }

    if (t.DownloadSpeed && t.UploadSpeed) {
        traffic.DownloadSpeed = std::move(*t.DownloadSpeed);
        traffic.UploadSpeed = std::move(*t.UploadSpeed);
        traffic.DownloadSpeedValue = ShownSpeed(n.downBps, settings.NetworkSpeed);
        traffic.UploadSpeedValue = ShownSpeed(n.upBps, settings.NetworkSpeed);
    }

    if (core::IsLocalProviderKey(settings.ProviderKey)) {
        r.OtherUsedTotal = vb::InvariantText(localTotal + vb::Val(traffic.PeriodStartTotal));
        if (n.sent)
            r.OtherUsedUpstream =
                vb::InvariantText(vb::Round(*n.sent / 1048576) + vb::Val(traffic.PeriodStartUpstream));
    }
    return r;
}

} // namespace mainwindow
