// The check for a newer build on the program's own server, made once per
// start (and retried once by the backup timer after a bad reply).
#pragma once

#include "nettools/update_service.h"

#include <QDate>
#include <QString>

namespace nettools { class frmUpdate; }

namespace mainwindow {

// The build number this program reports and compares against.
inline constexpr int kBuildNumber = nettools::kBuildNumber;

// The address of the version check on the role "Server": userid, provider
// (lower case) and version, each percent-encoded.
QString UpdateCheckUrl(const QString &internalId, const QString &providerKey);

// What a reply of the version check says.
enum class UpdateReply {
    Invalid,  // no "</vondrel>": a bad reply
    Current,  // valid, and no newer build (or no version given)
    Newer,    // valid, and the server's build is above ours
};
UpdateReply ReadUpdateReply(const QString &reply, int ownBuild = kBuildNumber);

// Whether a newer build opens the update window now, or the user's reminder
// holds it back: not on the day an update was installed, and not within 7
// days of "remind me later" unless updates install automatically.
bool ShowUpdateWindow(const QDate &today, const QString &updateRequest, const QString &lastUpdateInstalled,
                      bool wait7Days, bool autoInstall);

// The date of a stored date-time text (ISO, or an ISO date alone); invalid when neither.
QDate StoredDate(const QString &text);

class frmMain;
// Hides and disables the main window while the update window is up. Every way
// out of the update window that keeps the program gives the main window back
// as it was before: shown, minimized, or hidden in the tray.
void HideMainWindowForUpdate(frmMain *main, nettools::frmUpdate *update);

} // namespace mainwindow
