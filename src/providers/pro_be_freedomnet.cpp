#include "providers/pro_be_freedomnet.h"

#include "providers/frame.h"

namespace providers {

void FreedomnetGetUsage() { FetchNotAvailable(); }

} // namespace providers
