#include "providers/provider_menu.h"

#include "base/values.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "ui/coolmenu.h"
#include "ui/defaultbrowser.h"

#include <QAction>
#include <array>
#include <initializer_list>

namespace providers {

namespace {

using Text = QString core::LangTexts::*;

// A caption: a language text variable, or a fixed text when var is null.
struct Caption {
    Text var = nullptr;
    const char *fixed = nullptr;
    QString resolve(const core::LangTexts &t) const {
        return var ? t.*var : QString::fromLatin1(fixed);
    }
};

Caption V(Text var) { return Caption{var, nullptr}; }
Caption F(const char *fixed) { return Caption{nullptr, fixed}; }
const Caption kSep = F("-");

enum class Vis { Shown, Hidden, Keep, Limit };

struct MenuRow {
    std::initializer_list<const char *> keys;
    Vis details, statistics, month;
    std::initializer_list<Caption> captions;
};

using T = core::LangTexts;

const MenuRow kMenuRows[] = {
    {{"Telenet"}, Vis::Shown, Vis::Shown, Vis::Keep,
     {V(&T::TxtLinkHomePage), V(&T::TxtLinkTelenetPortal), V(&T::TxtLinkTelenetGames), kSep,
      V(&T::TxtLinkNetworkStatus), V(&T::TxtLinkMyTelenet), V(&T::TxtLinkTelemeter), V(&T::TxtLinkHelpdesk), kSep,
      V(&T::TxtLinkWebmail), kSep, V(&T::TxtLinkPandoraUserBase)}},
    {{"Skynet"}, Vis::Shown, Vis::Shown, Vis::Shown,
     {V(&T::TxtLinkHomePage), kSep, V(&T::TxtLinkMySubscription), V(&T::TxtLinkHelpCenter), kSep,
      V(&T::TxtLinkWebmail)}},
    {{"Scarlet"}, Vis::Shown, Vis::Shown, Vis::Keep,
     {V(&T::TxtLinkHomePage), kSep, V(&T::TxtLinkScarletHelpdesk), V(&T::TxtLinkMyScarlet), kSep,
      V(&T::TxtLinkWebmail)}},
    {{"Hccnet"}, Vis::Shown, Vis::Shown, Vis::Keep, {V(&T::TxtLinkHomePage), kSep, V(&T::TxtLinkWebmail)}},
    {{"Hetnet"}, Vis::Shown, Vis::Shown, Vis::Keep, {V(&T::TxtLinkHomePage), kSep, V(&T::TxtLinkWebmail)}},
    {{"Euphony"}, Vis::Shown, Vis::Shown, Vis::Keep, {V(&T::TxtLinkHomePage), kSep, V(&T::TxtLinkWebmail)}},
    {{"Xs4allnl"}, Vis::Shown, Vis::Hidden, Vis::Keep,
     {V(&T::TxtLinkHomePage), kSep, V(&T::TxtLinkHelpdesk), V(&T::TxtLinkServiceCentre), kSep,
      V(&T::TxtLinkWebmail)}},
    {{"Speedlinq"}, Vis::Shown, Vis::Hidden, Vis::Shown, {V(&T::TxtLinkHomePage), kSep, V(&T::TxtLinkWebmail)}},
    {{"Cistron"}, Vis::Shown, Vis::Shown, Vis::Shown, {V(&T::TxtLinkHomePage), kSep, V(&T::TxtLinkWebmail)}},
    {{"Edpnet"}, Vis::Shown, Vis::Shown, Vis::Keep,
     {V(&T::TxtLinkHomePage), kSep, V(&T::TxtLinkWebmail), kSep, F("Control Panel")}},
    {{"Surfadsl", "Belcenter", "Dommel", "Yabu"}, Vis::Shown, Vis::Shown, Vis::Keep, {V(&T::TxtLinkHomePage)}},
    {{"Mobistar", "Fulladsl", "Dxadsl", "Freedomnet"}, Vis::Shown, Vis::Shown, Vis::Shown, {V(&T::TxtLinkHomePage)}},
    {{"Zeelandnet"}, Vis::Shown, Vis::Shown, Vis::Shown,
     {V(&T::TxtLinkHomePage), kSep, V(&T::TxtLinkPip), kSep, V(&T::TxtLinkWebmail)}},
    {{"Caiway"}, Vis::Shown, Vis::Shown, Vis::Hidden, {V(&T::TxtLinkHomePage), kSep, V(&T::TxtLinkWebmail)}},
    {{"Chello", "Chellonl"}, Vis::Shown, Vis::Limit, Vis::Hidden, {V(&T::TxtLinkHomePage), kSep, V(&T::TxtLinkWebmail)}},
    {{"Tudelft"}, Vis::Shown, Vis::Shown, Vis::Shown,
     {V(&T::TxtLinkHomePage), kSep, F("Blackboard"), F("Tentamen Aanmeld Systeem"),
      F("Dienst Technishe Ondersteuning"), F("Bibliotheek")}},
    {{"Solcon", "Filternet"}, Vis::Shown, Vis::Limit, Vis::Shown, {V(&T::TxtLinkHomePage), kSep, V(&T::TxtLinkWebmail)}},
    {{"Tiscalinl"}, Vis::Shown, Vis::Limit, Vis::Keep, {V(&T::TxtLinkHomePage), kSep, V(&T::TxtLinkWebmail)}},
    {{"Tele2"}, Vis::Shown, Vis::Limit, Vis::Hidden, {V(&T::TxtLinkHomePage), kSep, V(&T::TxtLinkWebmail)}},
    {{"Other"}, Vis::Shown, Vis::Keep, Vis::Keep, {}},
};

struct LinkRow {
    std::initializer_list<const char *> keys;
    Caption caption;
    const char *site;     // the role after the provider key
    const char *path;
    bool https;
};

const LinkRow kLinkRows[] = {
    {{"Telenet"}, V(&T::TxtLinkHomePage), "MainSite", "/", false},
    {{"Telenet"}, V(&T::TxtLinkTelenetPortal), "PortalSite", "/", false},
    {{"Telenet"}, V(&T::TxtLinkTelenetGames), "GamesSite", "/", false},
    {{"Telenet"}, V(&T::TxtLinkMyTelenet), "MainSite", "/mijntelenet/", false},
    {{"Telenet"}, V(&T::TxtLinkTelemeter), "TelemeterSite", "/", false},
    {{"Telenet"}, V(&T::TxtLinkNetworkStatus), "MainSite",
     "/nl/klantendienst/klantendienst_thuis/internet/statuspagina/", false},
    {{"Telenet"}, V(&T::TxtLinkWebmail), "WebmailSite", "/", false},
    {{"Telenet"}, V(&T::TxtLinkPandoraUserBase), "UserBaseSite", "/", false},
    {{"Telenet"}, V(&T::TxtLinkHelpdesk), "MainSite", "/nl/klantendienst/", false},
    {{"Skynet"}, V(&T::TxtLinkHomePage), "MainSite", "/", false},
    {{"Skynet"}, V(&T::TxtLinkMySubscription), "SubscriptionSite", "/", true},
    {{"Skynet"}, V(&T::TxtLinkHelpCenter), "HelpSite", "/", false},
    {{"Skynet"}, V(&T::TxtLinkWebmail), "WebmailSite", "/", false},
    {{"Scarlet"}, V(&T::TxtLinkHomePage), "MainSite", "/", false},
    {{"Scarlet"}, V(&T::TxtLinkScarletHelpdesk), "MainSite", "/nl/support/", false},
    {{"Scarlet"}, V(&T::TxtLinkMyScarlet), "CustomerSite", "/", false},
    {{"Scarlet"}, V(&T::TxtLinkWebmail), "MainSite", "/nl/consumer/webmail/", false},
    {{"Hetnet"}, V(&T::TxtLinkHomePage), "MainSite", "/", false},
    {{"Hetnet"}, V(&T::TxtLinkWebmail), "WebmailSite", "/", false},
    {{"Edpnet"}, V(&T::TxtLinkHomePage), "MainSite", "/", false},
    {{"Edpnet"}, V(&T::TxtLinkWebmail), "WebmailSite", "/", false},
    {{"Edpnet"}, F("Control Panel"), "MainSite", "/controlpanel.aspx", false},
    {{"Xs4allnl"}, V(&T::TxtLinkHomePage), "MainSite", "/", false},
    {{"Xs4allnl"}, V(&T::TxtLinkWebmail), "WebmailSite", "/", true},
    {{"Xs4allnl"}, V(&T::TxtLinkHelpdesk), "MainSite", "/helpdesk/index.php3", false},
    {{"Xs4allnl"}, V(&T::TxtLinkServiceCentre), "ServiceSite", "/", true},
    {{"Speedlinq"}, V(&T::TxtLinkHomePage), "MainSite", "/", false},
    {{"Speedlinq"}, V(&T::TxtLinkWebmail), "MainSite", "/webmail/", false},
    {{"Hccnet"}, V(&T::TxtLinkHomePage), "MainSite", "/", false},
    {{"Hccnet"}, V(&T::TxtLinkWebmail), "WebmailSite", "/", true},
    {{"Cistron"}, V(&T::TxtLinkHomePage), "MainSite", "/", false},
    {{"Cistron"}, V(&T::TxtLinkWebmail), "WebmailSite", "/", true},
    {{"Dommel", "Mobistar", "Fulladsl", "Dxadsl", "Freedomnet"}, V(&T::TxtLinkHomePage), "MainSite", "/", false},
    {{"Solcon", "Filternet"}, V(&T::TxtLinkHomePage), "MainSite", "/", false},
    {{"Solcon", "Filternet"}, V(&T::TxtLinkWebmail), "WebmailSite", "/", false},
    {{"Euphony"}, V(&T::TxtLinkHomePage), "MainSite", "/", false},
    {{"Euphony"}, V(&T::TxtLinkWebmail), "WebmailSite", "", false},
    {{"Tiscalinl"}, V(&T::TxtLinkHomePage), "MainSite", "/", false},
    {{"Tiscalinl"}, V(&T::TxtLinkWebmail), "WebmailSite", "/", false},
    {{"Zeelandnet"}, V(&T::TxtLinkHomePage), "MainSite", "/", false},
    {{"Zeelandnet"}, V(&T::TxtLinkWebmail), "MainSite", "/webmail/", false},
    {{"Zeelandnet"}, V(&T::TxtLinkPip), "SecureCustomerSite", "/pip/index.php?", true},
    {{"Caiway", "Chello", "Chellonl", "Tele2"}, V(&T::TxtLinkHomePage), "MainSite", "/", false},
    {{"Caiway", "Chello", "Chellonl", "Tele2"}, V(&T::TxtLinkWebmail), "WebmailSite", "/", false},
    {{"Surfadsl", "Belcenter", "Yabu"}, V(&T::TxtLinkHomePage), "MainSite", "/", false},
    {{"Tudelft"}, V(&T::TxtLinkHomePage), "MainSite", "/", false},
    {{"Tudelft"}, F("Blackboard"), "BlackboardSite", "/", false},
    {{"Tudelft"}, F("Tentamen Aanmeld Systeem"), "ExamRegistrationSite", "/", false},
    {{"Tudelft"}, F("Dienst Technishe Ondersteuning"), "TechnicalSupportSite", "", false},
    {{"Tudelft"}, F("Bibliotheek"), "LibrarySite", "/ned/", false},
};

bool hasKey(std::initializer_list<const char *> keys, const QString &key) {
    for (const char *k : keys)
        if (key == QLatin1String(k))
            return true;
    return false;
}

} // namespace

ProviderMenuLayout ComputeProviderMenu(const QString &providerKey, const QString &shortName, const QString &maxTotal,
                                       const core::LangTexts &texts) {
    ProviderMenuLayout out;
    out.parentCaption = shortName;
    for (int i = 0; i < kProviderMenuItems; ++i)
        out.captions << QString();
    for (const MenuRow &row : kMenuRows) {
        if (!hasKey(row.keys, providerKey))
            continue;
        const bool limit = vb::Val(maxTotal) > 0;
        auto apply = [limit](Vis v, bool &target) {
            if (v == Vis::Shown)
                target = true;
            else if (v == Vis::Hidden)
                target = false;
            else if (v == Vis::Limit)
                target = limit;
        };
        apply(row.details, out.showDetails);
        apply(row.statistics, out.showStatistics);
        apply(row.month, out.showMonth);
        int i = 0;
        for (const Caption &c : row.captions)
            if (i < kProviderMenuItems)
                out.captions[i++] = c.resolve(texts);
        if (providerKey == QLatin1String("Other")) {
            out.showProvider = false;
            out.showLogISP = false;
        }
        break;
    }
    return out;
}

void SetProviderMenu(QAction *parent, QAction *const *items, int count, const ProviderMainItems &main) {
    const core::Context &c = core::ctx();
    const ProviderMenuLayout layout =
        ComputeProviderMenu(c.settings.ProviderKey, c.settings.ProviderShortName, c.stats.MaxTotal, c.texts);
    if (parent)
        parent->setText(layout.parentCaption);
    bool anyItem = false;
    for (int i = 0; i < count; ++i) {
        if (!items[i])
            continue;
        const QString caption = i < layout.captions.size() ? layout.captions[i] : QString();
        ui::SetMenuCaption(items[i], caption);
        items[i]->setVisible(!caption.isEmpty());
        anyItem = anyItem || !caption.isEmpty();
    }
    // A pop-up menu's submenu without items would open as an empty pop-up;
    // the main window's menu bar entry keeps its own rule below.
    if (parent && parent != main.mProvider)
        parent->setVisible(anyItem);
    auto show = [](QAction *a, bool visible) {
        if (a)
            a->setVisible(visible);
    };
    show(main.mShowStatistics, layout.showStatistics);
    show(main.mShowDetails, layout.showDetails);
    show(main.mMonth, layout.showMonth);
    show(main.mProvider, layout.showProvider);
    show(main.mLogISP, layout.showLogISP);
}

QStringList ProviderLinkUrls(const QString &providerKey, const QString &caption, const core::LangTexts &texts) {
    QStringList out;
    if (caption.isEmpty())
        return out;
    for (const LinkRow &row : kLinkRows) {
        if (!hasKey(row.keys, providerKey) || row.caption.resolve(texts) != caption)
            continue;
        const QString url = core::HostUrl(providerKey + QString::fromLatin1(row.site), QString::fromLatin1(row.path),
                                          row.https ? QStringLiteral("https") : QStringLiteral("http"));
        if (!url.isEmpty())
            out << url;
    }
    return out;
}

void OpenProviderLink(const QString &caption) {
    const core::Context &c = core::ctx();
    for (const QString &url : ProviderLinkUrls(c.settings.ProviderKey, caption, c.texts))
        ui::OpenUrlInBrowser(url);
}

} // namespace providers
