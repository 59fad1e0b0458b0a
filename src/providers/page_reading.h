// What the provider modules that read a page row by row share: the cleaning
// step, the check that a step brought a page, the failure of a fetch, figures
// read only behind markers that are really there, and the rows of a table
// page as lines of the scratch text box.
#pragma once

#include "providers/page_helpers.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace providers {

// True when the last request step left a page (more than 100 characters).
bool PageArrived();

// The number (plain value rule) between startMark and the next endMark,
// searched after the first anchor when anchor is not empty. Unlike
// GetBetween, an absent anchor, start mark or end mark gives no number at
// all instead of a piece cut from near the page's start.
std::optional<double> NumberBetween(const QString &text, const QString &startMark, const QString &endMark,
                                    const QString &anchor = QString());

// The lines of a table page as the scratch text box holds them (broken at
// CR LF only), from line 1 on: line 0, the page up to the first row end, is
// never a row.
QStringList RowLines(const QString &text);

// Puts text into the main window's scratch text box (when there is one).
void FillScratchBox(const QString &text);

// A whole number of MB as the program keeps it; nullopt when value is no
// finite number or does not fit a 32-bit whole number (halves to even).
std::optional<QString> WholeText(double value);

} // namespace providers
