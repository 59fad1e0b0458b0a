#include "providers/pro_nl_tudelft.h"

#include "providers/frame.h"

namespace providers {

void TudelftGetUsage(const QString &) { FetchNotAvailable(); }

} // namespace providers
