#pragma once

#include <QString>

#include <cstring>

namespace platform {

// The system's text for an errno value, in the user's language.
inline QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

} // namespace platform
