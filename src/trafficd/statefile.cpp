#include "trafficd/statefile.h"

#include "platform/nofollow.h"
#include "platform/ownfolder.h"
#include "trafficd/paths.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace trafficd {

namespace {

const QByteArray kMagic = QByteArrayLiteral("VONDREL-STATE2");
// The earlier layout's slots, read still.
const QByteArray kFirstMagic = QByteArrayLiteral("VONDREL-STATE");
constexpr qsizetype kMaxHeader = 128;
// No state comes near this (some 5 MB a copy for a thousand busy
// interfaces): a file beyond is read this far.
constexpr qsizetype kMostFile = qsizetype(1) << 30;

// The check of a slot's text: a save cut short or written out of order
// fails it. CRC-32 checks a megabyte in a fraction of a millisecond.
QByteArray crcOf(QByteArrayView text) {
    const auto crc =
        ::crc32_z(::crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef *>(text.data()), size_t(text.size()));
    return QByteArray::number(quint32(crc), 16).rightJustified(8, '0');
}

QByteArray sha256Of(QByteArrayView text) { return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex(); }

qint64 roundUp(qint64 bytes) {
    return (bytes + StateFile::kSlotAlign - 1) / StateFile::kSlotAlign * StateFile::kSlotAlign;
}

} // namespace

std::optional<StateSlot> readStateSlot(QByteArrayView bytes) {
    const qsizetype nl = bytes.first(std::min(bytes.size(), kMaxHeader)).indexOf('\n');
    if (nl < 0)
        return std::nullopt;
    const QList<QByteArray> fields = bytes.first(nl).toByteArray().split(' ');
    if (fields.size() != 4)
        return std::nullopt;
    const bool first = fields[0] == kFirstMagic;
    if (!first && fields[0] != kMagic)
        return std::nullopt;
    bool okSequence = false, okLength = false;
    StateSlot slot;
    slot.sequence = fields[1].toULongLong(&okSequence);
    const qlonglong length = fields[2].toLongLong(&okLength);
    if (!okSequence || !okLength || length < 0 || length > bytes.size() - nl - 1 ||
        fields[3].size() != (first ? 64 : 8))
        return std::nullopt;
    const QByteArrayView text = bytes.sliced(nl + 1, qsizetype(length));
    if ((first ? sha256Of(text) : crcOf(text)) != fields[3])
        return std::nullopt;
    slot.text = text.toByteArray();
    slot.size = nl + 1 + qsizetype(length);
    return slot;
}

QByteArray stateSlotHeader(quint64 sequence, QByteArrayView text) {
    return kMagic + ' ' + QByteArray::number(sequence) + ' ' + QByteArray::number(text.size()) + ' ' + crcOf(text) +
           '\n';
}

QByteArray stateSlotBytes(quint64 sequence, QByteArrayView text) {
    QByteArray out = stateSlotHeader(sequence, text);
    out.append(text);
    return out;
}

QByteArray StateFile::load() {
    sequence_ = 0;
    latestAt_ = -1;
    latestEnd_ = 0;
    second_ = kSlotAlign;
    reserved_ = 0;
    const QByteArray bytes = readSmallFile(path_, kMostFile).value_or(QByteArray());
    std::optional<StateSlot> latest;
    for (qint64 at = 0; at < bytes.size(); at += kSlotAlign) {
        // The usual place holds no slot: its first byte tells.
        if (bytes[at] != kMagic[0])
            continue;
        auto read = readStateSlot(QByteArrayView(bytes).sliced(at));
        if (read && (!latest || read->sequence > latest->sequence)) {
            latest = std::move(read);
            latestAt_ = at;
            latestEnd_ = at + latest->size;
        }
    }
    damaged_ = !latest && bytes.count('\0') != bytes.size();
    if (!latest)
        return QByteArray();
    sequence_ = latest->sequence;
    if (latestAt_ > 0)
        second_ = latestAt_;
    return latest->text;
}

qint64 StateFile::placeFor(qint64 size) {
    // Room for the state to grow a quarter before the slots move.
    const qint64 roomy = roundUp(size + size / 4);
    if (latestAt_ < 0) {
        // Nothing to keep.
        second_ = std::max(kSlotAlign, roomy);
        return 0;
    }
    if (latestAt_ == 0) {
        // The second slot, where it was, unless the first has grown into it.
        if (second_ < latestEnd_)
            second_ = roundUp(latestEnd_ + latestEnd_ / 4);
        return second_;
    }
    if (size <= latestAt_) {
        // The first slot, before the latest.
        second_ = latestAt_;
        return 0;
    }
    // The first slot cannot hold it: a second slot past the latest, and the
    // first slot has the room before it from the next save on.
    second_ = std::max(roundUp(latestEnd_), roomy);
    return second_;
}

bool StateFile::save(const QByteArray &text, QString *why) {
    // The header, then the text where it follows (no copy of a text that
    // may be megabytes long).
    const QByteArray header = stateSlotHeader(sequence_ + 1, text);
    const qint64 size = header.size() + text.size();
    const qint64 at = placeFor(size);
    // Beside the store, in its folder reached without following a link.
    const QFileInfo file(path_);
    const platform::OwnFolder folder = platform::OwnFolder::openPath(file.absolutePath(), why, false);
    const int fd = folder.openFile(file.fileName(), O_WRONLY, 0600);
    if (!folder.isOpen())
        return false;
    // Room for both slots (what the file had stays), the second with a
    // quarter more, at a run's first save and when they grow: the saves
    // after need no block of a disk that has filled since.
    const qint64 room = roundUp(std::max(at + size, second_ + size + size / 4));
    if (fd >= 0 && room > reserved_ && ::posix_fallocate(fd, 0, off_t(room)) == 0)
        reserved_ = room;
    bool ok =
        fd >= 0 && platform::WriteAt(fd, header, off_t(at)) && platform::WriteAt(fd, text, off_t(at + header.size()));
    ok = ok && ::fdatasync(fd) == 0;
    if (!ok)
        *why = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        return false;
    ++sequence_;
    latestAt_ = at;
    latestEnd_ = at + size;
    return true;
}

void StateFile::remove() {
    const QFileInfo file(path_);
    platform::OwnFolder::openPath(file.absolutePath(), nullptr, false).remove(file.fileName());
    sequence_ = 0;
    latestAt_ = -1;
    latestEnd_ = 0;
    second_ = kSlotAlign;
    reserved_ = 0;
}

} // namespace trafficd
