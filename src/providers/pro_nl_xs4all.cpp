#include "providers/pro_nl_xs4all.h"

#include "providers/frame.h"

namespace providers {

void Xs4allGetUsage() { FetchNotAvailable(); }

} // namespace providers
