// The account's usage statistics in the store, under the statistics section
// that LoadSettings sets. Figures are kept in the invariant number form ("."
// decimals, no grouping), the form Val reads back.
#pragma once

#include "core/usage_stats.h"

#include <QString>
#include <span>

namespace core {

struct UsageStatDef {
    const char *name;
    const char *defaultValue;
    const char *min;
    const char *max;
    int kind;   // 0 numeric range, -1 flag or text
    QString UsageStats::*field;
    bool volume = false;   // a month's volume figure: a single digit (2 to 9 MB) is a valid figure too
};

// The 24 values in the order LoadStats reads them.
std::span<const UsageStatDef> UsageStatsCatalogue();

// Reads the statistics section into ctx().stats; missing or invalid values
// get their defaults, which are written back.
void LoadStats();

// Clears the fields a fetch fills; the store is not touched.
void ResetStats();

// Writes the figures of a successful usage fetch, and those of a web-space
// fetch, to the statistics section.
void SaveStats();
void SaveWebspaceStats();

} // namespace core
