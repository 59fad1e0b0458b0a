#include "providers/pro_be_telenet.h"

#include "providers/frame.h"

namespace providers {

void TelenetGetUsage() { FetchNotAvailable(); }
void TelenetGetWebspace() { FetchNotAvailable(); }

} // namespace providers
