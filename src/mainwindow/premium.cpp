#include "mainwindow/premium.h"

namespace mainwindow {

QString DiskSummary() { return QString(); }

} // namespace mainwindow
