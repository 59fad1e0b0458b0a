#include "providers/pro_be_chello.h"

#include "providers/frame.h"

namespace providers {

void ChelloBeGetUsage() { FetchNotAvailable(); }

} // namespace providers
