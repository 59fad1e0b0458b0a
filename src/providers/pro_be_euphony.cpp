#include "providers/pro_be_euphony.h"

#include "providers/frame.h"

namespace providers {

void EuphonyGetUsage() { FetchNotAvailable(); }
void EuphonyGetWebspace() { FetchNotAvailable(); }

} // namespace providers
