// The one-second traffic tick worked out without a window: the service's
// sample in, the texts and figures to show out. The main window applies them.
#pragma once

#include "core/traffic_state.h"

#include <QLocale>
#include <QString>
#include <optional>

namespace mainwindow {

struct TickSettings {
    int NetworkTotals = 1;   // 0 KB, 1 MB, 2 GB
    int NetworkSpeed = 0;    // 0 KB/s, 1 Kbps
    QString ProviderKey;
};

struct TickResult {
    // The tick got past the time-stamp check and computed speeds.
    bool computed = false;
    // The service's period marker changed (a new day): a log sync is due.
    bool markerChanged = false;

    // Bytes per second, whole (DDEDUUp / DDEDUDown), as text.
    QString DDEDUUp, DDEDUDown;
    // Captions; an empty optional leaves the label's text as it is.
    std::optional<QString> SentCaption, ReceivedCaption;
    std::optional<QString> UploadCaption, DownloadCaption;
    // Usage figures of the provider "Other" (stored form), when it is the provider.
    std::optional<QString> OtherUsedTotal, OtherUsedUpstream;
};

// Runs the tick's computation on traffic with the value networkStats as read
// from the store ("" when missing). Updates the sample, the speeds and
// LocalTotalMB in traffic; the histories are left to the caller.
TickResult ComputeTrafficTick(core::TrafficState &traffic, const QString &networkStats, const TickSettings &settings,
                              const QLocale &locale = QLocale());

// A number field of the service's value (byte counts, the time stamp), read
// as the locale-aware conversion reads it. The service writes whole numbers
// in plain digits, which read the same in every locale: those are read
// directly; any other text goes through the locale's conversion. nullopt for
// a text that is no number.
std::optional<double> ServiceNumber(QStringView text, const QLocale &locale = QLocale());

// Accepts a sample into traffic (the load's first read and the tick's read):
// only a value of more than three fields replaces the sample.
bool AcceptTrafficSample(core::TrafficState &traffic, const QString &networkStats, const QLocale &locale = QLocale());

} // namespace mainwindow
