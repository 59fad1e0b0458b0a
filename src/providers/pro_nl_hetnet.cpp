#include "providers/pro_nl_hetnet.h"

#include "providers/frame.h"

namespace providers {

void HetnetGetUsage() { FetchNotAvailable(); }

} // namespace providers
