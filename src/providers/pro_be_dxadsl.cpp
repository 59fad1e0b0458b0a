#include "providers/pro_be_dxadsl.h"

#include "providers/frame.h"

namespace providers {

void DxadslGetUsage() { FetchNotAvailable(); }

} // namespace providers
