/*
 * Works out what the provider menus show and applies it: ComputeProviderMenu turns a provider's
 * descriptor into captions and visibility flags without touching a menu, and SetProviderMenu puts
 * that layout on the actions it is given. A click comes back as a caption, which ProviderLinkUrls
 * compares with the captions of the provider's links to find the addresses OpenProviderLink opens.
 * captionText resolves the captions on both paths, so menu and click must use the same language
 * texts.
 */
#include "providers/provider_menu.h"

#include "base/values.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/provider_catalogue.h"
#include "core/settings_values.h"
#include "ui/coolmenu.h"
#include "ui/defaultbrowser.h"

#include <QAction>

namespace providers {

namespace {

QString captionText(const core::MenuCaption &caption, const core::LangTexts &t) {
    // A caption is either a member pointer into the language texts or, when that is null, a fixed
    // Latin-1 text.
    return caption.text ? t.*caption.text : QString::fromLatin1(caption.fixed);
}

} // namespace

ProviderMenuLayout ComputeProviderMenu(const QString &providerKey, const QString &shortName, const QString &maxTotal,
                                       const core::LangTexts &texts) {
    ProviderMenuLayout out;
    out.parentCaption = shortName;
    // Each slot gets an empty caption first, so the indexed assignment below stays in range and an
    // unknown provider yields a menu whose items are hidden.
    for (int i = 0; i < kProviderMenuItems; ++i)
        out.captions << QString();
    const core::ProviderDescriptor *provider = core::ProviderDescriptorOf(providerKey);
    if (!provider)
        return out;
    const bool limit = vb::Val(maxTotal) > 0;
    // Limit ties an item to the volume limit: with maxTotal "500" it shows, with "0" or an empty
    // text it does not. Another value leaves the layout's default.
    auto apply = [limit](core::MenuVisibility v, bool &target) {
        if (v == core::MenuVisibility::Shown)
            target = true;
        else if (v == core::MenuVisibility::Hidden)
            target = false;
        else if (v == core::MenuVisibility::Limit)
            target = limit;
    };
    apply(provider->menuDetails, out.showDetails);
    apply(provider->menuStatistics, out.showStatistics);
    apply(provider->menuMonth, out.showMonth);
    int i = 0;
    for (const core::MenuCaption &c : provider->menu)
        if (i < kProviderMenuItems)
            out.captions[i++] = captionText(c, texts);
    if (provider->local) {
        out.showProvider = false;
        out.showLogISP = false;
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
        // Items past the layout's captions get an empty one and are hidden.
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
    const core::ProviderDescriptor *provider = core::ProviderDescriptorOf(providerKey);
    if (!provider)
        return out;
    for (const core::ProviderLink &link : provider->links) {
        if (captionText(link.caption, texts) != caption)
            continue;
        // The host role is the provider key joined with the link's site; a role that yields no
        // address is left out, so the list can be shorter than the matches.
        const QString url = core::HostUrl(providerKey + QString::fromLatin1(link.site), QString::fromLatin1(link.path),
                                          link.https ? QStringLiteral("https") : QStringLiteral("http"));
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
