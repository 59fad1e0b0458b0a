#include "providers/pro_nl_chello.h"

#include "providers/frame.h"

namespace providers {

void ChelloNlGetUsage() { FetchNotAvailable(); }

} // namespace providers
