/*
 * Hashes a file through one 64 KB buffer, adding each piece to the digest as it is read, and gives
 * a digest only once at least one byte has come through.
 */
#include "nettools/md5.h"

#include <QCryptographicHash>
#include <QFile>

namespace nettools {

QString FileMD5(const QString &path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    constexpr qint64 kPiece = 1 << 16;
    QByteArray buffer(kPiece, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 got = file.read(buffer.data(), kPiece);
        // A read error partway also discards the pieces already hashed.
        if (got < 0)
            return QString();
        if (got == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), got));
        total += got;
    }
    if (total < 1)
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace nettools
