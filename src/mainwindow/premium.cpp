#include "mainwindow/premium.h"

namespace mainwindow {

bool UpdatePremium(const QString &, const QString &) { return false; }

QString DiskSummary() { return QString(); }

QString UptimeSummary() { return QString(); }

} // namespace mainwindow
