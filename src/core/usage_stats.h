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

// The date the statistics carry until a first fetch fills them; it is no
// date of any figures and is never shown.
inline constexpr char kNeverFetchedDate[] = "1/1/2000";

} // namespace core
