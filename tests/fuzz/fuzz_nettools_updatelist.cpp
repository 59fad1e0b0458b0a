// The update service's action list and the names its files are saved
// under, on arbitrary bytes: a name that comes out always stays in its folder.
#include "nettools/update_service.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkName(const QString &url) {
    const QString name = nettools::UpdateFileName(url);
    if (name.isEmpty())
        return;
    if (!nettools::IsPlainFileName(name) || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(bytes);
    if (const auto actions = nettools::ReadActionList(text)) {
        for (const nettools::UpdateAction &a : *actions)
            checkName(a.url);
    }
    checkName(text);
    checkName(QStringLiteral("https://h/files/") + text);
    return 0;
}
