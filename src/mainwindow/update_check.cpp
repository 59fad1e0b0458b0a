/*
 * Asks the program's server whether a newer build exists and, when one does, decides whether the
 * update window opens at once. frmMain::CheckForUpdates drives it: it builds the address, fetches
 * and classifies the reply, and for a newer build weighs the stored dates before it swaps the main
 * window for the update window. The main window's state is recorded before it is hidden, and a
 * callback left with the update window uses that record to bring it back.
 */
#include "mainwindow/update_check.h"

#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "core/utils.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/no_tray_host.h"
#include "nettools/frmupdate.h"
#include "providers/page_helpers.h"
#include "ui/velnorbutton.h"

#include <QAction>
#include <QPointer>
#include <QUrl>

namespace mainwindow {

namespace {

const QString kRoot = QStringLiteral("-1");


QString rootText(const QString &name, const QString &defaultValue) {
    return core::GetSetting(name, defaultValue, QStringLiteral("0"), QStringLiteral("1"), -1, kRoot)
        .value_or(QString());
}

} // namespace

// The id keeps its case while the provider key is lowered before it is encoded. The build number
// skips FormEncode because plain digits need no encoding.
QString UpdateCheckUrl(const QString &internalId, const QString &providerKey) {
    return core::HostUrl(QStringLiteral("Server"), QStringLiteral("/update/version.php?userid=") + providers::FormEncode(internalId) +
                                                       QStringLiteral("&provider=") + providers::FormEncode(providerKey.toLower()) +
                                                       QStringLiteral("&version=") +
                                                       QString::number(kBuildNumber));
}

UpdateReply ReadUpdateReply(const QString &reply, int ownBuild) {
    // The closing tag is tested first, so a reply cut short is Invalid even if it already names a
    // version.
    if (!reply.contains(QLatin1String("</vondrel>"), Qt::CaseInsensitive))
        return UpdateReply::Invalid;
    if (!reply.contains(QLatin1String("<version>")))
        return UpdateReply::Current;
    const QString number = providers::GetBetween(reply, QStringLiteral("<version>"), QStringLiteral("</version>"),
                                                 QStringLiteral("-1"), 0);
    bool ok = false;
    const double version = number.toDouble(&ok);
    // A version that is no number leaves ok false and counts as Current. With ownBuild 120, "121"
    // is Newer and "120" is Current.
    return ok && version > ownBuild ? UpdateReply::Newer : UpdateReply::Current;
}

QDate StoredDate(const QString &text) {
    const QDateTime when = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (when.isValid())
        return when.date();
    return QDate::fromString(text.trimmed(), Qt::ISODate);
}

bool ShowUpdateWindow(const QDate &today, const QString &updateRequest, const QString &lastUpdateInstalled,
                      bool wait7Days, bool autoInstall) {
    // An empty or unreadable install date gives an invalid QDate, which equals no valid day and so
    // holds nothing back. This test comes first and therefore applies to automatic installs too.
    if (StoredDate(lastUpdateInstalled) == today)
        return false;
    if (!autoInstall && wait7Days) {
        // An unreadable reminder date counts as set today.
        QDate asked = StoredDate(updateRequest);
        if (!asked.isValid())
            asked = today;
        // Asked on 1 March, the window stays away on 7 March (6 days) and may open on 8 March (7
        // days). A reminder date in the future gives a negative count and holds it back too.
        if (asked.daysTo(today) < 7)
            return false;
    }
    return true;
}

void HideMainWindowForUpdate(frmMain *main, nettools::frmUpdate *update) {
    // A window that stands minimized for want of a tray host is in the tray.
    TrayReach *reach = main->trayReach();
    // Both states must be read before the window is hidden below: afterwards isVisible() is false,
    // and any window would seem to have been in the tray.
    const bool inTray = !main->isVisible() || (reach && reach->standsMinimized());
    const bool minimized = main->isMinimized();
    // The callback runs later, so it holds the main window through a QPointer and does nothing
    // once that window is destroyed.
    update->ShowMainWindow = [w = QPointer<frmMain>(main), inTray, minimized] {
        if (!w)
            return;
        if (!inTray && !minimized) {
            w->setVisible(true);
            w->RebuildVisual();
            ShowAndRaise(w);
        } else if (!inTray || !TrayHostAvailable()) {
            // Minimized before, or in the tray where no tray host could
            // bring it back: it then stands minimized until one comes.
            // Mapped again, it is a new window to the window manager.
            w->PlaceIfDue();
            if (inTray && w->trayReach())
                w->trayReach()->putInTray();
            else
                ShowMinimizedAtStart(w);
            w->RebuildVisual();
        }
        // In the tray before, with a tray host now: it stays there.
    };
    main->setVisible(false);
    main->setEnabled(false);
}

void frmMain::CheckForUpdates() {
    core::Context &c = core::ctx();
    // A bad reply leaves UpdateCheckDone false, so a further attempt still gets past this test.
    if (c.app.Updating || fetching_ || UpdateCheckDone || c.app.CommandLineMode)
        return;
    cmdUpdate->SetEnabled(false);
    mFileUpdate->setEnabled(false);
    mFileWebSpace->setEnabled(false);
    SetStatusText(1, c.texts.TxtCheckingForUpdate);

    const QString internalId = rootText(QStringLiteral("InternalID"), core::RandomString(10));
    const QString reply = InetConnect(UpdateCheckUrl(internalId, c.settings.ProviderKey));
    const UpdateReply result = ReadUpdateReply(reply);
    if (result == UpdateReply::Invalid) {
        c.app.UpdateCheckRunning = false;
        UpdateFound = false;
        if (tmrUpdateBackup.property("Tag").toString() != QLatin1String("999"))
            tmrUpdateBackup.start();
    } else if (result == UpdateReply::Newer) {
        // One reading of the clock serves as today and as the default reminder date. With that
        // default, 0 days have passed, so Wait7Days at "1" without automatic install holds the
        // window back.
        const QDateTime now = c.clock ? c.clock->now() : QDateTime::currentDateTime();
        const QString request = rootText(QStringLiteral("UpdateRequest"), now.toString(Qt::ISODate));
        const QString installed = rootText(QStringLiteral("LastUpdateInstalled"), QString());
        const QString wait = core::GetSetting(QStringLiteral("Wait7Days"), QStringLiteral("0"), QStringLiteral("0"),
                                              QStringLiteral("1"), 0, kRoot)
                                 .value_or(QStringLiteral("0"));
        if (ShowUpdateWindow(now.date(), request, installed, wait == QLatin1String("1"),
                             c.settings.notZero(core::setting::AutoInstall))) {
            nettools::frmUpdate *update = forms().update();
            c.app.UpdateCheckRunning = true;
            HideMainWindowForUpdate(this, update);
            update->setEnabled(true);
            update->setVisible(true);
            update->ActivateForm(false);
        }
        // Reached also when the window was held back: the menu item is enabled, and the check
        // counts as done, with the backup timer stopped.
        mHelpUpdate->setEnabled(true);
        UpdateCheckDone = true;
        c.app.UpdateCheckRunning = false;
        UpdateFound = true;
        tmrUpdateBackup.setProperty("Tag", QStringLiteral("0"));
        tmrUpdateBackup.stop();
    }
    SetStatusText(1, c.texts.TxtStatusReady);
    // A fetch that started while the request waited keeps its controls off.
    if (!fetching_ && !c.app.Updating) {
        cmdUpdate->SetEnabled(true);
        mFileUpdate->setEnabled(true);
        mFileWebSpace->setEnabled(true);
    }
}

} // namespace mainwindow
