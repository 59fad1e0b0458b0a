// The provider's menu of web links (home page, webmail, help desk, customer
// pages), shown under the provider's short name in the main window's menu bar
// and in the tray menu, and the links themselves. Each site is a host role
// (core/hosts.h) named by the provider key and the site's kind.
#pragma once

#include "core/lang_texts.h"

#include <QString>
#include <QStringList>
#include <optional>

class QAction;

namespace providers {

inline constexpr int kProviderMenuItems = 12;

// What SetProviderMenu puts on the menus, worked out from the provider.
struct ProviderMenuLayout {
    QString parentCaption;          // the short name
    QStringList captions;           // kProviderMenuItems captions; "" hides, "-" is a separator
    // The main window's items that depend on the provider.
    bool showDetails = false;
    bool showStatistics = false;
    bool showMonth = false;
    bool showProvider = true;
    bool showLogISP = true;
};

ProviderMenuLayout ComputeProviderMenu(const QString &providerKey, const QString &shortName, const QString &maxTotal,
                                       const core::LangTexts &texts);

// The main window's items whose visibility depends on the provider (any may be null).
struct ProviderMainItems {
    QAction *mShowStatistics = nullptr;
    QAction *mShowDetails = nullptr;
    QAction *mMonth = nullptr;     // the Month menu's action
    QAction *mProvider = nullptr;  // the provider menu's action
    QAction *mLogISP = nullptr;
};

// Builds one provider menu: parent is the provider menu's action (its
// caption), items the 12 link items; the main window's items are set on
// every call. A parent other than the main window's provider menu is shown
// only while one of its items is.
void SetProviderMenu(QAction *parent, QAction *const *items, int count, const ProviderMainItems &main);

// The addresses a clicked caption opens for the current provider (every
// link row whose caption equals it, in the table's order).
QStringList ProviderLinkUrls(const QString &providerKey, const QString &caption, const core::LangTexts &texts);

// Opens the pages of a clicked caption in the default browser.
void OpenProviderLink(const QString &caption);

} // namespace providers
