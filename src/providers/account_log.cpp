/*
 * Passes rows to a log writer until the first Finish commits them; later rows are dropped, and a
 * repeated Finish reloads the log again but returns the first commit's result.
 */
#include "providers/account_log.h"

#include "core/context.h"
#include "core/interfaces.h"
#include "core/settings_values.h"

namespace providers {

AccountLog::AccountLog() = default;

AccountLog::AccountLog(const QString &login) : writer_(login) {}

void AccountLog::AddRow(const QStringList &fields) {
    if (finished_)
        return;
    writer_.appendLine(fields.join(QLatin1Char(';')));
    ++rows_;
}

bool AccountLog::Finish(const QString &providerKey) {
    if (!finished_) {
        finished_ = true;
        placed_ = writer_.commit();
    }
    if (core::SettingsEffects *effects = core::ctx().settingsEffects)
        effects->LoadProviderLog(providerKey);
    return placed_;
}

} // namespace providers
