// The data folder's lock: the traffic log has one writer. A service holds
// its data folder locked (flock on the folder) from the moment the folder
// can be used until it ends, and writes a day's line only while it does.
#pragma once

#include "platform/ownfolder.h"

#include <QString>
#include <utility>

namespace trafficd {

class DataFolderLock {
public:
    enum class State {
        Held,          // this service holds the folder
        HeldByAnother, // another service writes the log there
        Unavailable,   // the folder cannot be opened or locked (yet)
    };

    explicit DataFolderLock(QString folder) : folder_(std::move(folder)) {}
    const QString &folder() const { return folder_; }

    // Takes the lock unless it is held already; *why says why not.
    State take(QString *why);
    bool held() const { return locked_.isOpen(); }

private:
    QString folder_;
    platform::OwnFolder locked_;
};

} // namespace trafficd
