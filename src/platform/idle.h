// How long the user has left keyboard and pointer alone.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// Milliseconds since the last keyboard or pointer input on the X display
// named by DISPLAY, from the X screen-saver extension. nullopt when there is
// no X display or it lacks the extension.
std::optional<std::uint64_t> UserIdleMilliseconds();

} // namespace platform
