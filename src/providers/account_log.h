// Rewriting an account's usage log at the end of a fetch. The rows go to a
// new log that takes the old one's place only when the fetch reaches its log
// step and finishes it; a fetch that fails before leaves the old log as it
// was. Finishing with no rows leaves an empty log.
#pragma once

#include "core/accountlog.h"

#include <QString>
#include <QStringList>

namespace providers {

class AccountLog {
public:
    // A new, empty log for the account's login (ctx().settings.Login) / for login.
    AccountLog();
    explicit AccountLog(const QString &login);

    // Appends one row: the fields joined by ";" (a line of the log).
    void AddRow(const QStringList &fields);
    int rowCount() const { return rows_; }

    // Puts the new log in place of the old one, then reloads it into the
    // main window under providerKey (LoadProviderLog). A write that failed
    // keeps the old log; the reload runs either way. True when the new log
    // is in place.
    bool Finish(const QString &providerKey);

private:
    core::AccountLogWriter writer_;
    int rows_ = 0;
    bool finished_ = false;
    bool placed_ = false;
};

} // namespace providers
