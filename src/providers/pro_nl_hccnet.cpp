#include "providers/pro_nl_hccnet.h"

#include "providers/frame.h"

namespace providers {

void HccnetGetUsage() { FetchNotAvailable(); }

} // namespace providers
