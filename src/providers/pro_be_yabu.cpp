#include "providers/pro_be_yabu.h"

#include "providers/frame.h"

namespace providers {

void YabuGetUsage() { FetchNotAvailable(); }

} // namespace providers
