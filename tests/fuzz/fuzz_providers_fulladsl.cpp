// The FullADSL and dxADSL page reading on arbitrary pages: the form state of
// a login page and the label of a data-volume page.
#include "providers/pro_be_fulladsl.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QString page = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)providers::AdslLoginPostBack(providers::kFulladsl, page, QStringLiteral("login"), QStringLiteral("pw"));
    (void)providers::AdslLoginPostBack(providers::kDxadsl, page, QStringLiteral("login"), QStringLiteral("pw"));
    (void)providers::AdslReadVolume(providers::FulladslStripQuotes(page));
    return 0;
}
