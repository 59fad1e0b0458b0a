// The Dommel page reading on arbitrary pages: the link of a packages page,
// its query as sent, and the DSL information page.
#include "providers/pro_be_dommel.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString page = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString portal = QStringLiteral("https://www.dommel.be/include/scripts/linked/dslinfo/dslinfo.php?");
    if (const auto query = providers::DommelInfoQuery(page, portal))
        (void)providers::DommelQueryAsGiven(*query);
    (void)providers::DommelQueryAsGiven(page);
    (void)providers::DommelReadInfo(page, QStringLiteral("12288"));
    return 0;
}
