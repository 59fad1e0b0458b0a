#include "providers/pro_be_edpnet.h"

#include "providers/frame.h"

namespace providers {

void EdpnetGetUsage() { FetchNotAvailable(); }

} // namespace providers
