// The file that receives the service's running state once a minute.
//
// It holds two slots, 64 KiB apart; each save overwrites the slot that does
// not hold the latest state, in place, and syncs it: one page written, no
// block allocated after the first two saves, no metadata changed. A slot is
//   "VONDREL-STATE <sequence> <length> <sha-256 of the text, hex>\n" <text>
// so a save cut short by a power loss leaves a slot that fails its check,
// and the other slot still holds the state saved before. The first save of a
// run reserves the room of both slots, so the saves after it need no block
// of a disk that has filled up since.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace trafficd {

struct StateSlot {
    quint64 sequence = 0;
    QByteArray text;
};

// The slot starting at the beginning of bytes, when it is whole and its
// check holds; anything after its text is ignored.
std::optional<StateSlot> readStateSlot(const QByteArray &bytes);
// A slot's bytes.
QByteArray stateSlotBytes(quint64 sequence, const QByteArray &text);

class StateFile {
public:
    static constexpr qint64 kSlotSize = 64 * 1024;

    explicit StateFile(QString path) : path_(std::move(path)) {}
    const QString &path() const { return path_; }

    // The text of the latest whole slot; empty when there is none. The next
    // save goes to the other slot.
    QByteArray load();
    // After load(): the file holds something, yet no whole slot (neither an
    // empty nor a reserved file, nor a save cut short beside a whole one).
    bool damaged() const { return damaged_; }
    // Overwrites the older slot with text and syncs it; false (with the
    // reason) when it cannot, or when the text does not fit a slot.
    bool save(const QByteArray &text, QString *why);
    // Removes the file.
    void remove();

private:
    QString path_;
    quint64 sequence_ = 0;
    int nextSlot_ = 0;
    bool damaged_ = false;
    bool reserved_ = false;
};

} // namespace trafficd
