// The online-account page's buttons (send the chosen signature texts, sync
// the traffic log now) and the speed-test page's subscription row, which
// fetches the list from the program's own server and stores a choice at once.
#include "settings/frmuserdata.h"

#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/premium.h"
#include "nettools/frmspeedtest.h"
#include "platform/inet.h"
#include "platform/registry.h"
#include "stats/download_tools.h"
#include "stats/player.h"
#include "stats/uptime.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>

namespace settings {

namespace {

// The signature kinds by item of lstSignature.
const char *const kSignatureKinds[] = {"isp", "disk", "uptime", "winamp", "itunes", "newsleecher", "newsbin",
                                       "flashfxp"};

QString signatureText(mainwindow::frmMain &w, int item) {
    switch (item) {
    case 0: return mainwindow::PHPImageText(w.DisplayType());
    case 1: return mainwindow::DiskSummary();
    case 2: return stats::UptimeSummary();
    case 3: return w.WinAmpSummary();
    case 4: return stats::GetITunesInfo();
    case 5: return stats::GetNewsLeecherStats();
    case 6: return stats::GetNewsBinStats();
    case 7: return stats::GetFlashFXPText();
    default: return QString();
    }
}

// Keeps the choice at index (id and shown name) and saves it at once; an
// index outside the list keeps the stored subscription.
bool storeSubscription(QComboBox *cmb) {
    const int index = cmb->currentIndex();
    const QString id = mainwindow::forms().speedTest()->GetSubscriptionID(index);
    if (index < 0 || id.isEmpty())
        return false;
    core::SettingsValues &s = core::ctx().settings;
    s.SpeedTestSubscriptionID = id;
    s.SpeedTestSubscriptionName = cmb->itemText(index);
    const QString section = QStringLiteral("SpeedTest");
    core::SaveSetting(QStringLiteral("SpeedTestSubscriptionID"), s.SpeedTestSubscriptionID, QString(), section,
                      platform::HKEY_CURRENT_USER);
    core::SaveSetting(QStringLiteral("SpeedTestSubscriptionName"), s.SpeedTestSubscriptionName, QString(), section,
                      platform::HKEY_CURRENT_USER);
    return true;
}

} // namespace

void frmUserData::cmdPremium_Click(int index) {
    mainwindow::frmMain *w = mainwindow::forms().main();
    const core::SettingsValues &s = core::ctx().settings;
    if (index == 0) {
        for (int i = 0; i < lstSignature->count() && i < 8; ++i)
            if (lstSignature->item(i)->isSelected())
                w->UpdatePremium(QString::fromLatin1(kSignatureKinds[i]), signatureText(*w, i));
    } else if (index == 1) {
        if (s.PremiumPassword.size() >= 3 && s.PremiumLogin.size() > 2)
            w->PremiumSyncLog();
    }
}

void frmUserData::cmdSubscriptionChange_Click() {
    core::Context &c = core::ctx();
    if (cmbSubscription->isHidden()) {
        lblSubscription->setText(c.texts.TxtGatheringSubscriptions);
        nettools::frmSpeedTest *test = mainwindow::forms().speedTest();
        const QString reply =
            test->SpeedTest->OpenURL(core::HostUrl(QStringLiteral("Server"), QStringLiteral("/speedtest/subscription.php")));
        if (reply.indexOf(QLatin1String("</vondrel>"), 0, Qt::CaseInsensitive) > 0) {
            // Filling the list selects the stored subscription but stores nothing.
            test->ParseSubscriptions(cmbSubscription, reply);
            cmbSubscription->show();
        } else {
            lblSubscription->setText(c.texts.TxtSubscriptionListError);
        }
        return;
    }
    storeSubscription(cmbSubscription);
    cmbSubscription->hide();
    lblSubscription->setText(c.settings.SpeedTestSubscriptionName);
}

void frmUserData::cmbSubscription_Click() { storeSubscription(cmbSubscription); }

} // namespace settings
