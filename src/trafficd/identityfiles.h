// The identities of the interfaces read from /proc/net/dev, once a second:
// each interface's ifindex and address files of /sys/class/net/<name>, kept
// open from one second to the next while the interface's folder stays as it
// was. A second then costs one look at the folder and one read of each file
// instead of opening, reading and closing both.
#pragma once

#include "trafficd/netdev.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <ctime>
#include <optional>
#include <sys/types.h>

namespace trafficd {

class IdentityFiles {
public:
    IdentityFiles();
    ~IdentityFiles();
    IdentityFiles(const IdentityFiles &) = delete;
    IdentityFiles &operator=(const IdentityFiles &) = delete;

    // The identity of the interface of that name now, as linkIdentityOf
    // tells it.
    LinkIdentity identityOf(const QString &name);
    // The sample is read: the files of the interfaces it did not ask for are
    // closed.
    void sampleRead();
    // Every file closed (the samples come with their identities again).
    void clear();
    // How many interfaces' files are kept open.
    qsizetype keptCount() const { return kept_.size(); }

    // A folder whose last change is this recent may change again with the
    // same time stamp (file systems stamp changes by a coarse clock, some by
    // the second or two): its files are not kept.
    static constexpr qint64 kSettledNs = 2'000'000'000;

private:
    enum Leaf { kIndexLeaf, kAddressLeaf, kLeaves };
    struct Kept {
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified{}, changed{};
        int fds[kLeaves] = {-1, -1};
        // The folder's index as first read: an interface keeps its index
        // while it lives, its folder with it (its address may change).
        std::optional<QByteArray> index;
        bool settled = false; // the folder had not changed for a while when looked at
        quint64 looked = 0;   // the sample the folder was last looked at in
    };

    Kept *keptFor(const QString &name);
    std::optional<QByteArray> read(const QString &name, Kept *kept, Leaf leaf);
    static void close(Kept &kept);

    QHash<QString, Kept> kept_;
    quint64 sample_ = 1;
    qsizetype most_ = 0; // at most this many interfaces' files kept
};

} // namespace trafficd
