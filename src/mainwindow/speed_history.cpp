#include "mainwindow/speed_history.h"

#include "base/values.h"
#include "core/adapter_records.h"
#include "nettools/netmanager.h"

#include <cmath>

namespace mainwindow {

void UpgradeGraphTable(core::TrafficState &traffic, const QString &upload, const QString &download,
                       const QLocale &locale) {
    auto shift = [&](History &h, const QString &sample) {
        for (int i = 2; i <= 600; ++i)
            h[i - 1] = h[i];
        if (auto v = vb::ToDouble(sample, locale))
            h[600] = *v;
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

QString ReturnMax(const History &samples, int start, bool upload, bool forceDynamic, const ScaleSettings &scale,
                  const QLocale &locale) {
    const QString choice = upload ? scale.GraphScaleUpload : scale.GraphScaleDownload;
    double max = 0;
    // Without a known line speed the automatic scale follows the samples.
    const bool automatic = choice == QLatin1String("1");
    const double lineSpeed = automatic ? vb::Val(scale.AutoScaleKbps) : 0;
    if (choice == QLatin1String("0") || forceDynamic || (automatic && !(lineSpeed > 0))) {
        for (int i = qMax(0, start); i <= 600; ++i)
            if (samples[i] > max)
                max = samples[i];
    } else {
        const double divisor = scale.NetworkSpeed ? 1 : 8;
        if (automatic) {
            max = lineSpeed / divisor;
        } else {
            QString text = choice.trimmed();
            text.replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            const double kbps = QLocale::c().toDouble(text, &ok);
            if (!ok || !std::isfinite(kbps))
                return QStringLiteral("0");
            max = kbps / divisor;
        }
    }
    return vb::NumText(max, locale);
}

QString LinkSpeedKbps(const QStringList &records, const QString &monitorAdapter) {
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
    if (!ok || bits < 1000)
        return QString();
    return QString::number(bits / 1000);
}

} // namespace mainwindow
