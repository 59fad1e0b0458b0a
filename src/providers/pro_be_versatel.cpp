#include "providers/pro_be_versatel.h"

#include "providers/frame.h"

namespace providers {

void VersatelGetUsage() { FetchNotAvailable(); }

} // namespace providers
