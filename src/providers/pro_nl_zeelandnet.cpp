#include "providers/pro_nl_zeelandnet.h"

#include "providers/frame.h"

namespace providers {

void ZeelandnetGetUsage(const QString &) { FetchNotAvailable(); }

} // namespace providers
