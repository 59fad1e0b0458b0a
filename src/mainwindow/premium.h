// Signature texts of the online account built from the program's own
// figures: the usage line sent after each fetch, the disk summary line, and
// the main window's 15-minute signature timer.
#pragma once

#include "core/disk_stat.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "core/usage_stats.h"

#include <QString>
#include <cstdint>

namespace mainwindow {

// The usage line for one display type ("0".."9"); empty for a type without one.
QString UsageSignatureText(const QString &displayType, const core::SettingsValues &settings,
                           const core::UsageStats &stats, const core::LangTexts &texts);
// The usage line of the current figures and display type.
QString PHPImageText(const QString &displayType);

// "<disks> Disks / <partitions> Partitions / Free: <size> / Total: <size>".
QString DiskSummaryText(int16_t physicalDisks, const core::DiskTable &disks);
// The disk monitor's summary line of this computer.
QString DiskSummary();

} // namespace mainwindow
