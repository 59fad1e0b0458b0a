#include "providers/pro_nl_caiway.h"

#include "providers/frame.h"

namespace providers {

void CaiwayGetUsage() { FetchNotAvailable(); }

} // namespace providers
