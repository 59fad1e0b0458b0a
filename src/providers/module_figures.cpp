/*
 * Turns two figures into a percentage text, gives today's date in the user's locale, and loads a
 * page straight into the shared page buffer with a single request.
 */
#include "providers/module_figures.h"

#include "base/values.h"
#include "core/context.h"
#include "platform/inet.h"
#include "providers/frame.h"

#include <QLocale>
#include <cmath>

namespace providers {

std::optional<QString> PercentText(const QString &used, const QString &max) {
    const double limit = vb::Val(max);
    if (limit == 0)
        return std::nullopt;
    const double percent = vb::Round(vb::Val(used) * 100 / limit);
    if (!std::isfinite(percent))
        return std::nullopt;
    return vb::InvariantText(percent);
}

QString TodayShortDate() { return QLocale().toString(core::ctx().clock->now().date(), QLocale::ShortFormat); }

void FetchPageNow(const QString &url) {
    core::Context &c = core::ctx();
    // Emptied before the early return, so the page of an earlier request is not taken for this
    // one.
    c.PageBuffer.clear();
    platform::InetControl *inet = Frame().Inet;
    if (!inet)
        return;
    inet->RequestTimeout = 60;
    c.PageBuffer = inet->OpenURL(url);
}

} // namespace providers
