#include "core/accountlog.h"

#include "base/codepage.h"
#include "core/context.h"
#include "core/datafolder.h"
#include "core/names.h"

#include <QSaveFile>

namespace core {

QString AccountLogPath(const QString &login) {
    return DataFolder() + QStringLiteral("/PELLOR-") + EncodeName(login) + QStringLiteral(".log");
}

QString AccountLogPath() { return AccountLogPath(ctx().settings.Login); }

AccountLogWriter::AccountLogWriter() : AccountLogWriter(ctx().settings.Login) {}

AccountLogWriter::AccountLogWriter(const QString &login)
    : path_(AccountLogPath(login)), file_(std::make_unique<QSaveFile>(path_)) {
    failed_ = !file_->open(QIODevice::WriteOnly);
}

AccountLogWriter::~AccountLogWriter() {
    if (!committed_ && file_->isOpen())
        file_->cancelWriting();
}

bool AccountLogWriter::ok() const { return !failed_; }

bool AccountLogWriter::write(const QByteArray &bytes) {
    if (failed_ || committed_)
        return false;
    if (file_->write(bytes) != bytes.size())
        failed_ = true;
    return !failed_;
}

bool AccountLogWriter::appendLine(const QString &line) {
    return write(vb::ToWindows1252(line) + QByteArrayLiteral("\r\n"));
}

bool AccountLogWriter::commit() {
    if (committed_)
        return !failed_;
    committed_ = true;
    if (failed_) {
        if (file_->isOpen())
            file_->cancelWriting();
        return false;
    }
    failed_ = !file_->commit();
    return !failed_;
}

bool ClearAccountLog() { return AccountLogWriter().commit(); }

} // namespace core
