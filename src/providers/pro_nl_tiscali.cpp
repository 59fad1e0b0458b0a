#include "providers/pro_nl_tiscali.h"

#include "providers/frame.h"

namespace providers {

void TiscaliGetUsage() { FetchNotAvailable(); }

} // namespace providers
