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

// Gives back the calling thread's stack pages below the caller, keeping only
// the few that the thread's end uses: the last call of a thread about to
// end. The C library keeps an ended thread's stack for a later thread, with
// every page its work touched but the lowest (it gives those back itself,
// all but 16 kB below its last frame).
void ReturnStackOfEndingThread();

// Has every thread allocate from the main thread's heap. The program's other
// threads (the display's event reader, the bus, the transfers' name lookups,
// the start's read-ahead) allocate little and seldom; a heap of their own
// each would keep its pages, and the room around them, for the whole run.
// Called first thing in main, before any thread is started.
void OneHeapForAllThreads();

} // namespace platform
