// The online account's signature texts: what the main window's premium
// command sends to the maker's server. Only the names exist so far; the
// online account fills them in.
#pragma once

#include <QString>

namespace mainwindow {

// Sends one signature text of a kind ("disk", "uptime", ...); false when
// nothing was sent.
bool UpdatePremium(const QString &kind, const QString &text);
// The disk monitor's summary line and the system's uptime line.
QString DiskSummary();
QString UptimeSummary();

} // namespace mainwindow
