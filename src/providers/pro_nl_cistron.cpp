#include "providers/pro_nl_cistron.h"

#include "providers/frame.h"

namespace providers {

void CistronGetUsage(const QString &) { FetchNotAvailable(); }

} // namespace providers
