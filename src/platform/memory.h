// The process's memory as the system sees it.
#pragma once

#include <QtGlobal>

namespace platform {

// Gives back to the system the pages that freed memory leaves whole, in the
// heap of every thread: called after work that freed much of it, so what a
// long-running process holds is what it uses.
void ReturnFreedMemory();

// Gives back the pages that only start-up needed: drops this process's
// mappings of every page that is the unchanged content of a file (mappings of
// a file that cannot be written and hold no private copy of a page; relocated
// data holds one, and is kept). Their content stays in the page cache and the
// next access maps it in again, so what a long-running process keeps mapped
// is what its steady work touches. Returns the kilobytes dropped; -1 when the
// process's map cannot be read.
//
// Start-up maps in most of the Qt, ICU and SQLite code and the program's own
// code for building its windows; pages of a file that no other process maps
// count as this process's private memory for as long as they stay mapped. And
// where the machine is virtual, each wake-up of a process costs time in
// proportion to the pages it has mapped in, used or not (20 MB of a file
// mapped in and then left alone added about 0.15 ms to every wake-up on the
// machine this was measured on).
qint64 ShedStartupPages();

} // namespace platform
