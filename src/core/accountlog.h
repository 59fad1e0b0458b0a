// The per-login usage log in the data folder: "PELLOR-<login>.log", text
// lines in Windows-1252 ended by CR LF. A fetch rewrites it through an
// AccountLogWriter, which builds the new log aside and puts it in place only
// when committed complete; a fetch that fails before the commit leaves the
// old log as it was.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace platform {
class FileReplacement;
}

namespace core {

// The log's path for a login (the login written through EncodeName).
QString AccountLogPath(const QString &login);
// ... for the account's login (ctx().settings.Login).
QString AccountLogPath();

class AccountLogWriter {
public:
    // Starts a new, empty log for the account's login / for login.
    AccountLogWriter();
    explicit AccountLogWriter(const QString &login);
    // Without a commit the new log is dropped and the old one stays.
    ~AccountLogWriter();
    AccountLogWriter(const AccountLogWriter &) = delete;
    AccountLogWriter &operator=(const AccountLogWriter &) = delete;

    QString path() const { return path_; }
    // False when the new log could not be started or a write failed.
    bool ok() const;
    // Appends line and CR LF (Windows-1252).
    bool appendLine(const QString &line);
    bool write(const QByteArray &bytes);
    // Replaces the old log by the new one; false (old log kept) when
    // anything failed.
    bool commit();

private:
    QString path_;
    std::unique_ptr<platform::FileReplacement> file_;
    bool failed_ = false;
    bool committed_ = false;
};

// Leaves the account's log empty (creating it when missing), replacing the
// old one in one step. False when the file cannot be written.
bool ClearAccountLog();

} // namespace core
