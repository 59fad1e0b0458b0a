/*
 * Builds the one-line texts for the online account's signature and sends them at intervals. The
 * builders only read: they get settings, figures, language texts and the disk table as parameters,
 * and thin wrappers feed them from the shared context. The timer handler keeps its tick count on
 * the timer itself, and each fifteenth counted tick sends the texts whose settings are on, then
 * deals with a log sync left pending.
 */
#include "mainwindow/premium.h"

#include "core/context.h"
#include "core/lang_texts.h"
#include "core/provider_catalogue.h"
#include "core/settings_values.h"
#include "core/utils.h"
#include "mainwindow/frmmain.h"
#include "stats/disk_counters.h"
#include "stats/download_tools.h"
#include "stats/uptime.h"
#include "base/values.h"

namespace mainwindow {

// The line opens with the provider's short name, then the date if PremiumSignatureTime is on, and
// displayType picks the rest. The figures are already text and are joined as they stand: short
// name X, no date, type "6", Total 40, UsedTotal 2000 and MaxTotal 5000 give "X / Total: 40%
// (2000/5000 MB)".
QString UsageSignatureText(const QString &displayType, const core::SettingsValues &settings,
                           const core::UsageStats &s, const core::LangTexts &texts) {
    const bool withTime = settings.flag(core::setting::PremiumSignatureTime);
    QString p = settings.ProviderShortName + QStringLiteral(" / ");
    if (withTime)
        p += s.Date + QStringLiteral(" / ");
    const QString mb = QStringLiteral(" MB");
    if (displayType == QLatin1String("0")) {
        // As the main window's label: the log's total for a provider with packs.
        const core::ProviderDescriptor *provider = core::ProviderDescriptorOf(settings.ProviderKey);
        // The lookup can come back null for a provider key, so it is tested before hasPack;
        // without a descriptor the line falls back to UsedTotal.
        const bool logTotal = provider && provider->hasPack && settings.flag(core::setting::ShowLogTotal);
        const QString used = logTotal ? s.LogTotal : s.UsedTotal;
        return p + QStringLiteral("Total: ") + s.Total + QStringLiteral("% (") + used + QLatin1Char('/') +
               s.MaxTotal + QStringLiteral(" MB)");
    }
    if (displayType == QLatin1String("2")) {
        // Here the setting alone decides between the two totals; the provider's descriptor is not
        // asked.
        const QString used = settings.notZero(core::setting::ShowLogTotal) ? s.LogTotal : s.UsedTotal;
        return p + QStringLiteral("Total: ") + s.Total + QStringLiteral("% (") + used + QLatin1Char('/') +
               s.MaxTotal + QStringLiteral(" MB) / ") + texts.TxtPack + QStringLiteral(": ") + s.Pack +
               QStringLiteral("% (") + s.UsedPack + QStringLiteral("/5120 MB)");
    }
    if (displayType == QLatin1String("3") || displayType == QLatin1String("7"))
        return p + QStringLiteral("Total: ") + s.UsedTotal + mb;
    if (displayType == QLatin1String("4"))
        return p + QStringLiteral("Total: ") + s.UsedTotal + QStringLiteral(" MB / ") + texts.TxtUpstream +
               QStringLiteral(": ") + s.UsedUpstream + mb;
    if (displayType == QLatin1String("5"))
        return p + QStringLiteral("Total: ") + s.UsedTotal + QStringLiteral(" MB / ") + texts.TxtUpload +
               QStringLiteral(": ") + s.Upstream + QStringLiteral("% (") + s.UsedUpstream + QLatin1Char('/') +
               s.MaxUpstream + QStringLiteral(" MB)");
    if (displayType == QLatin1String("6"))
        return p + QStringLiteral("Total: ") + s.Total + QStringLiteral("% (") + s.UsedTotal + QLatin1Char('/') +
               s.MaxTotal + QStringLiteral(" MB)");
    if (displayType == QLatin1String("9"))
        return p + (withTime ? QStringLiteral("Down") : QStringLiteral("Download")) + QStringLiteral(": ") +
               s.Downstream + QStringLiteral("% (") + s.UsedDownstream + QLatin1Char('/') + s.MaxDownstream +
               QStringLiteral(" MB)");
    // Types such as "1" and "8" end here. The prefix built above is dropped, so the result is
    // wholly empty, not a bare provider name.
    return QString();
}

QString PHPImageText(const QString &displayType) {
    const core::Context &c = core::ctx();
    return UsageSignatureText(displayType, c.settings, c.stats, c.texts);
}

// Slot 0 supplies the free and total sizes, and slots 1 to 26 are counted as partitions only while
// their Status is 1, so the table needs at least 27 entries. With physicalDisks 2 and three such
// slots the line starts "2 Disks / 3 Partitions".
QString DiskSummaryText(int16_t physicalDisks, const core::DiskTable &disks) {
    int partitions = 0;
    for (int slot = 1; slot <= 26; ++slot)
        if (disks.DiskStat[static_cast<size_t>(slot)].Status == 1)
            ++partitions;
    const core::DiskStatRecord &all = disks.DiskStat[0];
    return QString::number(physicalDisks) + QStringLiteral(" Disks / ") + QString::number(partitions) +
           QStringLiteral(" Partitions / Free: ") +
           core::FormatSize(QString::number(all.FreeMB, 'f', 0), QStringLiteral("1")) +
           QStringLiteral(" / Total: ") + core::FormatSize(QString::number(all.TotalMB, 'f', 0), QStringLiteral("1"));
}

QString DiskSummary() { return DiskSummaryText(stats::CountPhysicalDisks(), core::ctx().disks); }

// With all four of these signatures off the handler leaves before counting, so the tick count
// stands still and goes on from the same value once one is switched on.
void frmMain::tmrPremiumDisk_Timer() {
    core::Context &c = core::ctx();
    const core::SettingsValues &s = c.settings;
    namespace set = core::setting;
    if (!s.notZero(set::PremiumHardDiskSignature) && !s.notZero(set::PremiumUptimeSignature) &&
        !s.notZero(set::PremiumNewsBinSignature) && !s.notZero(set::PremiumNewsLeecherSignature))
        return;
    // The count is kept as text in the timer's Tag property. A stored 13 becomes 14 and the
    // handler returns; a stored 14 becomes 15 and the sends below run.
    const int tag = static_cast<int>(vb::Val(tmrPremiumDisk.property("Tag").toString())) + 1;
    tmrPremiumDisk.setProperty("Tag", QString::number(tag));
    if (tag <= 14)
        return;
    // Set back before the sends: a tick delivered while one of them is under way then counts from
    // 0 instead of starting the round again.
    tmrPremiumDisk.setProperty("Tag", QStringLiteral("0"));
    if (s.flag(set::PremiumHardDiskSignature))
        UpdatePremium(QStringLiteral("disk"), DiskSummary());
    if (s.flag(set::PremiumNewsLeecherSignature))
        UpdatePremium(QStringLiteral("newsleecher"), stats::GetNewsLeecherStats());
    if (s.flag(set::PremiumNewsBinSignature))
        UpdatePremium(QStringLiteral("newsbin"), stats::GetNewsBinStats());
    if (s.flag(set::PremiumUptimeSignature))
        UpdatePremium(QStringLiteral("uptime"), stats::UptimeSummary());
    // A pending sync is dropped when log syncing is off, so it does not run later if the setting
    // is turned on again.
    if (!s.notZero(set::PremiumSyncLog))
        c.app.SyncPending = false;
    if (c.app.SyncPending) {
        // Login and password both need at least three characters here. If either is shorter the
        // request is dropped; otherwise the sync starts, and this handler leaves SyncPending as it
        // is.
        if (s.PremiumLogin.size() <= 2 || s.PremiumPassword.size() <= 2)
            c.app.SyncPending = false;
        else
            PremiumSyncLog();
    }
}

} // namespace mainwindow
