// The Tiscali Netherlands usage retrieval. Until it reads the provider's site, its
// entries fail the fetch cleanly and the saved statistics stay.
#pragma once

#include <QString>

namespace providers {

void TiscaliGetUsage();

} // namespace providers
