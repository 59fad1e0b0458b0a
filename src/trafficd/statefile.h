// The file that receives the service's running state once a minute.
//
// It holds two copies of the state, each as long as what it holds: one at
// the start of the file, the other at an offset that is a multiple of
// kSlotAlign (64 KiB), past the first's room. Each save overwrites the copy
// that does not hold the latest state, in place, and syncs it; the latest
// is never touched. A copy (a slot) is
//   "VONDREL-STATE2 <sequence> <length> <CRC-32 of the text, hex>\n" <text>
// so a save cut short by a power loss leaves a slot that fails its check,
// and the other slot still holds the state saved before. A state that
// outgrows the first slot's room goes to a second slot placed further on,
// past the latest, and the first slot then has all the room before it.
// Saves need no block that was not reserved before: the room of both slots
// is reserved at a run's first save and whenever the slots grow.
//
// A reader looks for slots at every multiple of kSlotAlign and takes the
// one with the highest sequence: the file of the earlier layout (two slots
// of 64 KiB whose header is "VONDREL-STATE <sequence> <length> <SHA-256 of
// the text, hex>") is read the same way.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace trafficd {

struct StateSlot {
    quint64 sequence = 0;
    QByteArray text;
    qsizetype size = 0; // the slot's bytes, its header included
};

// The slot starting at the beginning of bytes, when it is whole and its
// check holds; anything after its text is ignored.
std::optional<StateSlot> readStateSlot(QByteArrayView bytes);
// A slot's header, and its bytes.
QByteArray stateSlotHeader(quint64 sequence, QByteArrayView text);
QByteArray stateSlotBytes(quint64 sequence, QByteArrayView text);

class StateFile {
public:
    // Slots begin at multiples of this: where the earlier layout's second
    // slot began, and the room the first slot has at least.
    static constexpr qint64 kSlotAlign = 64 * 1024;

    explicit StateFile(QString path) : path_(std::move(path)) {}
    const QString &path() const { return path_; }

    // The text of the latest whole slot; empty when there is none. The next
    // save goes to the other slot.
    QByteArray load();
    // After load(): the file holds something, yet no whole slot (neither an
    // empty nor a reserved file, nor a save cut short beside a whole one).
    bool damaged() const { return damaged_; }
    // Overwrites the older slot with text and syncs it; false (with the
    // reason) when it cannot.
    bool save(const QByteArray &text, QString *why);
    // Removes the file.
    void remove();

private:
    // Where a slot of size bytes goes next, clear of the latest.
    qint64 placeFor(qint64 size);

    QString path_;
    quint64 sequence_ = 0;
    // The latest whole slot: where it begins (-1: none) and ends.
    qint64 latestAt_ = -1;
    qint64 latestEnd_ = 0;
    // Where the second slot begins: the room of the first.
    qint64 second_ = kSlotAlign;
    // The room reserved in this run (from the file's start).
    qint64 reserved_ = 0;
    bool damaged_ = false;
};

} // namespace trafficd
