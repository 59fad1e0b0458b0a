#include "providers/pro_be_dommel.h"

#include "providers/frame.h"

namespace providers {

void DommelGetUsage() { FetchNotAvailable(); }

} // namespace providers
