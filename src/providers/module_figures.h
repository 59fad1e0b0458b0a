// Small steps the provider modules share when they read figures and clean
// pages.
#pragma once

#include "providers/page_helpers.h"

#include <QString>
#include <optional>

namespace providers {

// Round(used * 100 / max) of two figures in the kept form, as kept text;
// nullopt when the limit is 0 or the result is no number (the percentage
// then keeps its value).
std::optional<QString> PercentText(const QString &used, const QString &max);

// Today's date (ctx().clock) in the user's short date format.
QString TodayShortDate();

// A page fetched by the entry itself, synchronously (the transfer control's
// OpenURL, request time-out 60 seconds), into ctx().PageBuffer: the page's
// text, or empty when the fetch failed.
void FetchPageNow(const QString &url);

} // namespace providers
