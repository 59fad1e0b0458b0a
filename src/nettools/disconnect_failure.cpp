/*
 * Words a failed disconnect for the user and shows it in a warning box that does not block the
 * program. DescribeDisconnectFailure picks the texts without touching any window;
 * ReportDisconnectFailure logs the technical error, which the box does not show, and reuses a box
 * that is still open, so repeated failures do not pile up windows.
 */
#include "nettools/disconnect_failure.h"

#include "core/debuglog.h"
#include "core/lang_texts.h"
#include "nettools/text_or.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace nettools {

DisconnectFailureText DescribeDisconnectFailure(const NmResult &result, const QString &adapter,
                                                const core::LangTexts &t) {
    DisconnectFailureText out;
    out.headline = textOr(t.TxtDisconnectFailed, "The connection could not be cut.");
    switch (result.failure) {
    case NmFailure::Unreachable:
        out.reason = textOr(t.TxtDisconnectUnreachable, "NetworkManager cannot be reached on the system bus.");
        break;
    case NmFailure::NothingFound:
        if (adapter.trimmed().isEmpty()) {
            out.reason = textOr(t.TxtDisconnectNoConnection, "NetworkManager has no active connection.");
        } else {
            // The adapter name is appended directly, which is why the default text ends in a
            // blank.
            out.reason = textOr(t.TxtDisconnectNoDevice, "NetworkManager knows no device for the network adapter ") +
                         adapter.trimmed();
        }
        break;
    case NmFailure::Refused:
    // A result without a failure kind shares the refusal text, so the box still gives a reason.
    case NmFailure::None:
        out.reason = textOr(t.TxtDisconnectRefused, "NetworkManager refused to cut the connection.");
        break;
    }
    return out;
}

QMessageBox *ReportDisconnectFailure(const NmResult &result, const DisconnectFailureText &text, QWidget *parent) {
    core::WriteDebugLog(QStringLiteral("Disconnect failed: ") + result.error, false, false);
    const QString name = QString::fromLatin1(kDisconnectFailedBox);
    QMessageBox *box = nullptr;
    if (parent) {
        box = parent->findChild<QMessageBox *>(name, Qt::FindDirectChildrenOnly);
    } else {
        // A box with a parent is a top-level window too, so the parent test keeps this search to
        // boxes opened without one.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == name && !w->parentWidget())
                box = qobject_cast<QMessageBox *>(w);
    }
    if (!box) {
        box = new QMessageBox(parent);
        box->setObjectName(name);
        // The box deletes itself once closed, so callers must not keep the returned pointer beyond
        // that.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setIcon(QMessageBox::Warning);
        box->setWindowTitle(QStringLiteral("Vondrel"));
        box->setStandardButtons(QMessageBox::Ok);
        box->setWindowModality(Qt::NonModal);
    }
    box->setText(text.headline);
    box->setInformativeText(text.reason);
    // The count-down it follows stood above every window, and the main
    // window may be hidden in the tray. (Set after the texts: an informative
    // text sets the box's window flags anew.)
    if (!box->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
    // Changing a window flag hides a widget in Qt, so show has to come after it; raise and
    // activateWindow bring forward a box already open behind others.
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

} // namespace nettools
