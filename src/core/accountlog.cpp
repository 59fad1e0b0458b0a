/*
 * Builds a login's usage log aside and swaps it in whole. A constructor derives the path and opens
 * the replacement, appendLine encodes a line for write, and commit ends the sequence. All steps
 * share failed_, which is never reset, so one failed write is enough to make commit cancel the
 * replacement.
 */
#include "core/accountlog.h"

#include "base/codepage.h"
#include "core/context.h"
#include "core/datafolder.h"
#include "core/names.h"
#include "core/settings_values.h"

#include <QFileInfo>


namespace core {

QString AccountLogPath(const QString &login) {
    return DataFolder() + QStringLiteral("/PELLOR-") + EncodeName(login) + QStringLiteral(".log");
}

QString AccountLogPath() { return AccountLogPath(ctx().settings.Login); }

AccountLogWriter::AccountLogWriter() : AccountLogWriter(ctx().settings.Login) {}

AccountLogWriter::AccountLogWriter(const QString &login) : path_(AccountLogPath(login)) {
    // Built aside in the data folder, reached without following a link.
    const platform::OwnFolder folder = OpenDataFolder(QString(), false);
    file_ = std::make_unique<platform::FileReplacement>(folder, QFileInfo(path_).fileName(), 0644);
    failed_ = !file_->ok();
}

// Defaulted here because the header only forward-declares FileReplacement, and unique_ptr needs
// the full type to delete it.
AccountLogWriter::~AccountLogWriter() = default;

bool AccountLogWriter::ok() const { return !failed_; }

bool AccountLogWriter::write(const QByteArray &bytes) {
    if (failed_ || committed_)
        return false;
    if (!file_->write(bytes))
        failed_ = true;
    return !failed_;
}

bool AccountLogWriter::appendLine(const QString &line) {
    return write(vb::ToWindows1252(line) + QByteArrayLiteral("\r\n"));
}

// Only the first call acts on the file; later calls just repeat its result.
bool AccountLogWriter::commit() {
    if (committed_)
        return !failed_;
    committed_ = true;
    if (failed_) {
        file_->cancel();
        return false;
    }
    failed_ = !file_->commit();
    return !failed_;
}

// No line is written before the commit, so an empty file takes the old log's place.
bool ClearAccountLog() { return AccountLogWriter().commit(); }

} // namespace core
