#include "providers/pro_be_scarlet.h"

#include "providers/frame.h"

namespace providers {

void ScarletGetUsage() { FetchNotAvailable(); }

} // namespace providers
