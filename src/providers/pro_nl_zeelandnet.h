// The Zeelandnet usage retrieval. Until it reads the provider's site, its
// entries fail the fetch cleanly and the saved statistics stay.
#pragma once

#include <QString>

namespace providers {

// month: "-1" for the current period, else "1" to "12".
void ZeelandnetGetUsage(const QString &month);

} // namespace providers
