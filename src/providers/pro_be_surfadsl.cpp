#include "providers/pro_be_surfadsl.h"

#include "providers/frame.h"

namespace providers {

void SurfadslGetUsage() { FetchNotAvailable(); }

} // namespace providers
