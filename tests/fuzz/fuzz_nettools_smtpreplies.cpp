// The mail dialogue's reply reader on arbitrary server output, fed in pieces:
// the first byte chooses the piece size.
#include "nettools/smtp.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    nettools::SmtpReplyReader reader;
    QList<nettools::SmtpReplyReader::Reply> replies;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        if (!reader.feed(bytes.mid(at, piece), replies))
            break;
    return 0;
}
