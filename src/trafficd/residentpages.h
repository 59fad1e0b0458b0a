// Giving back the pages that only start-up needed.
//
// Where the machine is virtual, each wake-up of a process costs time in
// proportion to the pages it has mapped in, used or not (20 MB of a file
// mapped in and then left alone added about 0.15 ms to every wake-up on the
// machine this was measured on). Start-up maps in most of the Qt, ICU and
// SQLite code; a service that wakes once a second should keep only what its
// second touches.
#pragma once

#include <QtGlobal>

namespace trafficd {

// Drops this process's mappings of every page that is the unchanged content
// of a file: mappings of a file that cannot be written and hold no private
// copy of a page (relocated data holds one, and is kept). Their content stays
// in the page cache and the next access maps it in again. Returns the
// kilobytes dropped; -1 when the process's map cannot be read.
qint64 shedStartupPages();

} // namespace trafficd
