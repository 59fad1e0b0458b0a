// The process's memory as the system sees it.
#pragma once

#include <QtGlobal>

namespace platform {

// Gives back to the system the pages that freed memory leaves whole, in the
// heap of every thread: called after work that freed much of it, so what a
// long-running process holds is what it uses.
void ReturnFreedMemory();

} // namespace platform
