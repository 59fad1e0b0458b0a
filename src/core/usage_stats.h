#pragma once

#include <QString>

namespace core {

// The account's usage statistics, as text in MB and percent.
struct UsageStats {
    QString MaxTotal, MaxUpstream, MaxDownstream, MaxPack;
    QString Total, Upstream, Downstream, Pack;
    QString UsedTotal, UsedUpstream, UsedDownstream, UsedPack;
    QString Date, SmallDate, Packs, LogTotal;
    QString Period, PeriodDay, PeriodPercentage, Price;
    QString SiteDate, SiteMax, SiteURL, SiteUsed;
};

} // namespace core
