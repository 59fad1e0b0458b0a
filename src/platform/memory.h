// The process's memory as the system sees it.
#pragma once

#include <QtGlobal>

namespace platform {

// Gives back to the system the pages that freed memory leaves whole, in the
// heap of every thread, and the pages of the calling thread's stack below
// the caller's frame (touched once by deeper calls, such as the start's font
// listing or a TLS handshake; a later call as deep is given fresh pages):
// called after work that freed much of it, so what a long-running process
// holds is what it uses.
void ReturnFreedMemory();

// Has every thread allocate from the main thread's heap. The program's other
// threads (the display's event reader, the bus, the transfers' name lookups,
// the start's read-ahead) allocate little and seldom; a heap of their own
// each would keep its pages, and the room around them, for the whole run.
// Called first thing in main, before any thread is started.
void OneHeapForAllThreads();

} // namespace platform
