#include "providers/pro_nl_solcon.h"

#include "providers/frame.h"

namespace providers {

void SolconGetUsage(const QString &) { FetchNotAvailable(); }

} // namespace providers
