/*
 * Keeps the two speed histories and derives the scale maximum and the line speed from them and
 * from adapter records. New samples enter at index 600 and older ones move toward index 1. The
 * text and the number form of the maximum share one helper, so both follow the same choice between
 * the samples and a line speed.
 */
#include "mainwindow/speed_history.h"

#include "base/values.h"
#include "core/adapter_records.h"
#include "nettools/netmanager.h"

#include <algorithm>
#include <cmath>

namespace mainwindow {

void UpgradeGraphTable(core::TrafficState &traffic, const QString &upload, const QString &download,
                       const QLocale &locale) {
    UpgradeGraphTable(traffic, vb::ToDouble(upload, locale), vb::ToDouble(download, locale));
}

void UpgradeGraphTable(core::TrafficState &traffic, std::optional<double> upload, std::optional<double> download) {
    // Entries 2..600 move one place down; a sample that is no number leaves
    // the newest entry as it was.
    auto shift = [](History &h, std::optional<double> sample) {
        // The ranges overlap, which std::copy allows because the target starts before the source.
        // Entry 1 is dropped, and 600 keeps its old value until the next lines replace it.
        std::copy(h.begin() + 2, h.end(), h.begin() + 1);
        if (sample)
            h[600] = *sample;
    };
    shift(traffic.UploadHistory, upload);
    shift(traffic.DownloadHistory, download);
}

void ClearHistories(core::TrafficState &traffic) {
    for (int i = 1; i <= 600; ++i) {
        traffic.DownloadHistory[i] = 0;
        traffic.UploadHistory[i] = 0;
    }
}

namespace {

// The scale maximum before it is written as text.
double scaleMaximum(const History &samples, int start, bool upload, bool forceDynamic, const ScaleSettings &scale,
                    bool &failed) {
    // Tells a fixed choice that cannot be read apart from a maximum that really is 0.
    failed = false;
    const QString &choice = upload ? scale.GraphScaleUpload : scale.GraphScaleDownload;
    double max = 0;
    // Without a known line speed the automatic scale follows the samples.
    const bool automatic = choice == QLatin1String("1");
    const double lineSpeed = automatic ? vb::Val(scale.AutoScaleKbps) : 0;
    // The negated comparison also sends a line speed of 0 or below to the samples.
    if (choice == QLatin1String("0") || forceDynamic || (automatic && !(lineSpeed > 0))) {
        // A negative start is raised to 0. Since max begins at 0, negative samples never count.
        for (int i = qMax(0, start); i <= 600; ++i)
            if (samples[i] > max)
                max = samples[i];
    } else {
        // A line of 8000 Kbps gives 8000 for samples in Kbps and 1000 for samples in KB/s.
        const double divisor = scale.NetworkSpeed ? 1 : 8;
        if (automatic) {
            max = lineSpeed / divisor;
        } else {
            QString text = choice.trimmed();
            text.replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            const double kbps = QLocale::c().toDouble(text, &ok);
            // The conversion accepts "inf" and "nan" as numbers, so finiteness is checked
            // separately.
            if (!ok || !std::isfinite(kbps)) {
                failed = true;
                return 0;
            }
            max = kbps / divisor;
        }
    }
    return max;
}

} // namespace

QString ReturnMax(const History &samples, int start, bool upload, bool forceDynamic, const ScaleSettings &scale,
                  const QLocale &locale) {
    bool failed = false;
    const double max = scaleMaximum(samples, start, upload, forceDynamic, scale, failed);
    return failed ? QStringLiteral("0") : vb::NumText(max, locale);
}

double ReturnMaxValue(const History &samples, int start, bool upload, bool forceDynamic, const ScaleSettings &scale) {
    bool failed = false;
    const double max = scaleMaximum(samples, start, upload, forceDynamic, scale, failed);
    return failed ? 0 : vb::ReadBack(max);
}

QString LinkSpeedKbps(const QStringList &records, const QString &monitorAdapter) {
    // Points into the list below, which is filled completely before the second loop, so no append
    // can move the element.
    const QStringList *watched = nullptr;
    QList<QStringList> usable;
    for (const QString &record : records) {
        const QStringList fields = core::AdapterRecordFields(record);
        if (fields.size() >= 6)
            usable << fields;
    }
    int counted = 0;
    for (const QStringList &fields : usable) {
        if (monitorAdapter.isEmpty()) {
            if (nettools::IsLoopbackFields(fields))
                continue;
            // Only counted when no adapter is named; two candidates make the choice ambiguous and
            // the result empty.
            ++counted;
            watched = &fields;
        } else if (fields[2] == monitorAdapter) {
            watched = &fields;
            break;
        }
    }
    if (!watched || counted > 1)
        return QString();
    bool ok = false;
    const qulonglong bits = (*watched)[4].trimmed().toULongLong(&ok);
    // Below 1000 bit/s the division would give "0", so the speed counts as unknown; 100000000
    // gives "100000".
    if (!ok || bits < 1000)
        return QString();
    return QString::number(bits / 1000);
}

} // namespace mainwindow
