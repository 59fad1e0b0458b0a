// The Mobistar page reading on arbitrary text: the input as the account page
// (its invoice link) and as the invoice page (its two figures), and each
// line of it as a figure of the invoice page.
#include "providers/pro_be_mobistar.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)providers::MobistarInvoiceId(input);
    (void)providers::MobistarReadInvoice(input);
    for (const QString &line : input.split(QLatin1Char('\n')))
        (void)providers::MobistarFigure(line);
    return 0;
}
