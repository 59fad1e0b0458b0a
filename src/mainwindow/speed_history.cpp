#include "mainwindow/speed_history.h"

#include "base/values.h"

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
    if (choice == QLatin1String("0") || forceDynamic) {
        for (int i = qMax(0, start); i <= 600; ++i)
            if (samples[i] > max)
                max = samples[i];
    } else {
        const double divisor = scale.NetworkSpeed == QLatin1String("1") ? 1 : 8;
        if (choice == QLatin1String("1")) {
            max = vb::Val(scale.AutoScaleKbps) / divisor;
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

} // namespace mainwindow
