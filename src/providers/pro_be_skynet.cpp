#include "providers/pro_be_skynet.h"

#include "providers/frame.h"

namespace providers {

void SkynetGetWebspace() { FetchNotAvailable(); }
void SkynetGetUsage(const QString &) { FetchNotAvailable(); }

} // namespace providers
