// The Tiscali Netherlands page cleaning, form rebuilding and overview reading
// on arbitrary pages.
#include "providers/page_helpers.h"
#include "providers/pro_nl_tiscali.h"

#include <QDate>
#include <QString>
#include <cstddef>
#include <cstdint>

// Decodes the fuzzer's bytes as UTF-8 and sends the text down three independent paths, each
// starting from the same unchanged input: tag stripping and cleaning for the form body, the same
// with other tags for the overview, and URL encoding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString form = providers::StripTags(input, QStringLiteral("input"));
    providers::TiscaliCleanHtml(form);
    (void)providers::TiscaliFormBody(form);
    QString overview = providers::StripTags(input, QStringLiteral("img,/table,td,table"));
    providers::TiscaliCleanHtml(overview);
    (void)providers::TiscaliReadOverview(overview, QDate(2007, 1, 15));
    // The encoder changes its argument in place, so it gets a copy of the const input.
    QString value = input;
    providers::TiscaliUrlEncode(value);
    return 0;
}
