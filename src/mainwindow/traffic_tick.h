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

// The figures of one tick as numbers, as the service's counters give them.
struct TickNumbers {
    // Whole bytes per second.
    double upBps = 0, downBps = 0;
    // The sample's byte counts; nullopt for a field that is no number.
    std::optional<double> sent, received;
};

// The texts of one tick: what the labels, the link items and the stored
// speed and total texts show. An empty optional leaves its text as it is.
struct TickTexts {
    QString DDEDUUp, DDEDUDown;
    std::optional<QString> SentCaption, ReceivedCaption;
    std::optional<QString> UploadCaption, DownloadCaption;
    // UploadSpeed, DownloadSpeed and LocalTotalMB.
    std::optional<QString> UploadSpeed, DownloadSpeed;
    std::optional<QString> LocalTotalMB;
};

// A speed in the unit NetworkSpeed shows it in: KB/s with up to two
// decimals (0) or whole kilobits per second (1); nullopt for another unit.
std::optional<double> ShownSpeed(double bytesPerSecond, int networkSpeed);

// Whole megabytes of sent plus received bytes (LocalTotalMB as a number).
double LocalTotalOf(double sent, double received);

// The numbers of a tick written as the window shows them, in the locale's
// decimal mark without grouping, rounded halves to even: totals in KB, MB
// (two decimals) or GB (two decimals up to 1000 GB, else one), speeds in
// KB/s (two decimals) or Kbps, with their units.
TickTexts TickTextsOf(const TickNumbers &numbers, const TickSettings &settings, const QLocale &locale = QLocale());

// Runs the tick's computation on traffic with the value networkStats as read
// from the store ("" when missing). Updates the sample, the speeds (texts
// and numbers) and LocalTotalMB in traffic; the histories are left to the
// caller.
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
