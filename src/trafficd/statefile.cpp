#include "trafficd/statefile.h"

#include "platform/nofollow.h"
#include "platform/ownfolder.h"
#include "trafficd/paths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace trafficd {

namespace {

const QByteArray kMagic = QByteArrayLiteral("VONDREL-STATE");
constexpr qsizetype kMaxHeader = 128;

QByteArray digest(const QByteArray &text) { return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex(); }

} // namespace

std::optional<StateSlot> readStateSlot(const QByteArray &bytes) {
    const qsizetype nl = bytes.left(kMaxHeader).indexOf('\n');
    if (nl < 0)
        return std::nullopt;
    const QList<QByteArray> fields = bytes.left(nl).split(' ');
    if (fields.size() != 4 || fields[0] != kMagic)
        return std::nullopt;
    bool okSequence = false, okLength = false;
    StateSlot slot;
    slot.sequence = fields[1].toULongLong(&okSequence);
    const qlonglong length = fields[2].toLongLong(&okLength);
    if (!okSequence || !okLength || length < 0 || length > bytes.size() - nl - 1 || fields[3].size() != 64)
        return std::nullopt;
    slot.text = bytes.mid(nl + 1, qsizetype(length));
    if (digest(slot.text) != fields[3])
        return std::nullopt;
    return slot;
}

QByteArray stateSlotBytes(quint64 sequence, const QByteArray &text) {
    return kMagic + ' ' + QByteArray::number(sequence) + ' ' + QByteArray::number(text.size()) + ' ' +
           digest(text) + '\n' + text;
}

QByteArray StateFile::load() {
    sequence_ = 0;
    nextSlot_ = 0;
    reserved_ = false;
    const QByteArray bytes = readSmallFile(path_).value_or(QByteArray());
    std::optional<StateSlot> latest;
    for (int slot = 0; slot < 2; ++slot) {
        const auto read = readStateSlot(bytes.mid(slot * kSlotSize, kSlotSize));
        if (read && (!latest || read->sequence > latest->sequence)) {
            latest = read;
            nextSlot_ = 1 - slot;
        }
    }
    damaged_ = !latest && bytes.count('\0') != bytes.size();
    if (!latest)
        return QByteArray();
    sequence_ = latest->sequence;
    return latest->text;
}

bool StateFile::save(const QByteArray &text, QString *why) {
    const QByteArray bytes = stateSlotBytes(sequence_ + 1, text);
    if (bytes.size() > kSlotSize) {
        *why = QStringLiteral("the state is too large for the file");
        return false;
    }
    // Beside the store, in its folder reached without following a link.
    const QFileInfo file(path_);
    const platform::OwnFolder folder = platform::OwnFolder::openPath(file.absolutePath(), why, false);
    const int fd = folder.openFile(file.fileName(), O_WRONLY, 0600);
    if (!folder.isOpen())
        return false;
    // Room for both slots, once a run (what the file had stays).
    if (fd >= 0 && !reserved_)
        reserved_ = ::posix_fallocate(fd, 0, off_t(2 * kSlotSize)) == 0;
    bool ok = fd >= 0 && platform::WriteAt(fd, bytes, off_t(nextSlot_ * kSlotSize));
    ok = ok && ::fdatasync(fd) == 0;
    if (!ok)
        *why = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        return false;
    ++sequence_;
    nextSlot_ = 1 - nextSlot_;
    return true;
}

void StateFile::remove() {
    const QFileInfo file(path_);
    platform::OwnFolder::openPath(file.absolutePath(), nullptr, false).remove(file.fileName());
    sequence_ = 0;
    nextSlot_ = 0;
    reserved_ = false;
}

} // namespace trafficd
