// The online account's disk summary line: what the main window's premium
// command sends to the maker's server with the uptime line. Only its name
// exists so far; the online account fills it in.
#pragma once

#include <QString>

namespace mainwindow {

// The disk monitor's summary line.
QString DiskSummary();

} // namespace mainwindow
