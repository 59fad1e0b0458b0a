#include "providers/pro_be_belcenter.h"

#include "providers/frame.h"

namespace providers {

void BelcenterGetUsage() { FetchNotAvailable(); }

} // namespace providers
