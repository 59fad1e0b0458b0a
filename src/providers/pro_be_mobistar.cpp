#include "providers/pro_be_mobistar.h"

#include "providers/frame.h"

namespace providers {

void MobistarGetUsage() { FetchNotAvailable(); }

} // namespace providers
