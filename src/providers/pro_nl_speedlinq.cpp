#include "providers/pro_nl_speedlinq.h"

#include "providers/frame.h"

namespace providers {

void SpeedlinqGetUsage(const QString &) { FetchNotAvailable(); }

} // namespace providers
