// Telling the user that the disconnection the count-down (or a usage warning)
// asked for was not made: a message in the user's language that stays until
// it is closed, and NetworkManager's own words in the debug log.
#pragma once

#include "nettools/netmanager.h"

#include <QString>

class QMessageBox;
class QWidget;
namespace core { struct LangTexts; }

namespace nettools {

struct DisconnectFailureText {
    QString headline;   // that the connection was not cut
    QString reason;     // why, as far as the user can act on it
};

// The texts for a failed disconnection of the watched adapter (empty: every
// adapter, so NetworkManager's primary connection), in the language texts t
// (English while no language has been applied).
DisconnectFailureText DescribeDisconnectFailure(const NmResult &result, const QString &adapter,
                                                const core::LangTexts &t);

// Object name of the message box ReportDisconnectFailure shows.
inline constexpr const char *kDisconnectFailedBox = "DisconnectFailedBox";

// Writes the failure and NetworkManager's error to the debug log and shows
// text in a message box above the other windows, without waiting for it to
// be closed; a box still open from an earlier failure shows the new text
// instead of a second box. The box, owned by parent (top-level when null).
QMessageBox *ReportDisconnectFailure(const NmResult &result, const DisconnectFailureText &text, QWidget *parent);

} // namespace nettools
