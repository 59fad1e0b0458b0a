/*
 * Opens the data folder and takes an exclusive flock on it without waiting; a failed try leaves
 * the object unlocked, so a later call starts afresh.
 */
#include "trafficd/folderlock.h"

#include "platform/errno_text.h"

#include <cerrno>
#include <sys/file.h>

namespace trafficd {

DataFolderLock::State DataFolderLock::take(QString *why) {
    // A second open has a lock of its own: flock would refuse it because of ours, and report
    // HeldByAnother.
    if (held())
        return State::Held;
    QString reason;
    platform::OwnFolder folder = platform::OwnFolder::openPath(folder_, &reason);
    if (!folder.isOpen()) {
        *why = QStringLiteral("cannot open the data folder %1 (%2)").arg(folder_, reason);
        return State::Unavailable;
    }
    if (::flock(folder.fd(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            *why = QStringLiteral("another pellor-trafficd already writes the traffic log in %1").arg(folder.path());
            return State::HeldByAnother;
        }
        *why = QStringLiteral("cannot lock the data folder %1: %2").arg(folder.path(), platform::errnoText(errno));
        return State::Unavailable;
    }
    // The lock lasts while this descriptor stays open, so it is kept only once locked.
    locked_ = std::move(folder);
    return State::Held;
}

} // namespace trafficd
