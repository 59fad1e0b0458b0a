/*
 * Decides at each timer tick whether the daily speed test runs. Both idle counters advance first,
 * even when the test is switched off; then come the settings, the day and the line's load. The
 * counters and the last run's day live in the shared context, and that day is compared as text, so
 * it must be written by SpeedTestDayText.
 */
#include "nettools/speedtest_schedule.h"

#include "base/values.h"
#include "core/context.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "core/utils.h"
#include "platform/registry.h"

#include <QLocale>
#include <QRandomGenerator>

namespace nettools {

bool LineIsQuiet(std::optional<bool> inKbps, const QString &downloadSpeed, const QString &uploadSpeed) {
    if (!inKbps)
        return false;
    const double down = vb::Val(downloadSpeed);
    const double up = vb::Val(uploadSpeed);
    return *inKbps ? down < 400 && up < 32 : down < 50 && up < 4;
}

QString SpeedTestDayText() {
    return QLocale::c().toString(core::ctx().clock->now().date(), QStringLiteral("dd'/'MM'/'yyyy"));
}

void SpeedTestTimerTick(const IdleUpdater &updateIdle, const std::function<void()> &runTest) {
    core::Context &c = core::ctx();
    updateIdle(c.app.IdleCounter);
    updateIdle(c.app.SpeedTestIdleCounter);
    if (!c.settings.notZero(core::setting::SpeedTestAuto) || c.app.CommandLineMode ||
        core::CountLoadedForms(QStringLiteral("frmUserData")) > 0 || SpeedTestDayText() == c.settings.SpeedTestLastRun)
        return;
    if (!LineIsQuiet(c.settings.exactFlag(core::setting::NetworkSpeed), c.traffic.DownloadSpeed, c.traffic.UploadSpeed))
        return;
    // Must come before the test for more than 15, which 31 also passes. The test thus runs only at
    // 16 to 30; above that the counter has to climb past 15 again.
    if (c.app.SpeedTestIdleCounter > 30) {
        c.app.SpeedTestIdleCounter = static_cast<int32_t>(QRandomGenerator::global()->bounded(15));
        return;
    }
    if (c.app.SpeedTestIdleCounter > 15) {
        if (runTest)
            runTest();
        c.settings.SpeedTestLastRun = SpeedTestDayText();
        core::SaveSetting(QStringLiteral("SpeedTestLastRun"), c.settings.SpeedTestLastRun, QString(),
                          QStringLiteral("SpeedTest"), platform::HKEY_CURRENT_USER);
    }
}

} // namespace nettools
