#include "providers/pro_be_fulladsl.h"

#include "providers/frame.h"

namespace providers {

void FulladslGetUsage() { FetchNotAvailable(); }

} // namespace providers
