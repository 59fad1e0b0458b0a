// Every provider's descriptor is complete and agrees with the rest of the
// catalogue: unique names, the country its list name says, one local
// provider, host roles the host table answers, menu entries that open their
// links, log, fee, pack and account rules that point at what exists.
#include "core/hosts.h"
#include "core/provider_catalogue.h"
#include "support/tempenv.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

using namespace core;

namespace {

QString latin(const char *text) { return QString::fromLatin1(text); }

bool isSeparator(const MenuCaption &c) { return !c.text && c.fixed && QLatin1String(c.fixed) == QLatin1String("-"); }

bool sameCaption(const MenuCaption &a, const MenuCaption &b) {
    if (a.text || b.text)
        return a.text == b.text;
    return a.fixed && b.fixed && QLatin1String(a.fixed) == QLatin1String(b.fixed);
}

TEST(ProviderDescriptors, KeysNamesAndCommandLineWordsAreUnique) {
    QSet<QString> keys, listNames, commandWords;
    int listed = 0;
    for (const ProviderDescriptor &p : ProviderCatalogue()) {
        SCOPED_TRACE(p.key);
        ASSERT_TRUE(p.key && p.listName && p.shortName);
        EXPECT_FALSE(latin(p.key).isEmpty());
        EXPECT_FALSE(latin(p.shortName).isEmpty());
        EXPECT_FALSE(keys.contains(latin(p.key)));
        EXPECT_FALSE(listNames.contains(latin(p.listName)));
        keys << latin(p.key);
        listNames << latin(p.listName);
        listed += p.listed ? 1 : 0;
        EXPECT_EQ(ProviderByKey(latin(p.key)), &p);
        EXPECT_EQ(ProviderDescriptorOf(latin(p.key)), &p);
        EXPECT_EQ(ProviderByListName(latin(p.listName)), &p);
        // Every provider with a site of its own is named on the command line
        // by its key in lower case.
        if (!p.local) {
            ASSERT_NE(p.commandLineId, nullptr);
            EXPECT_EQ(latin(p.commandLineId), latin(p.key).toLower());
        }
        if (p.commandLineId) {
            EXPECT_FALSE(commandWords.contains(latin(p.commandLineId)));
            commandWords << latin(p.commandLineId);
        }
    }
    EXPECT_EQ(listed, ProviderListNames().size());
    // "tiscali" gives a key of its own that is no provider of the list.
    const ProviderDescriptor *former = ProviderDescriptorOf(QStringLiteral("Tiscali"));
    ASSERT_NE(former, nullptr);
    EXPECT_EQ(ProviderByKey(QStringLiteral("Tiscali")), nullptr);
    EXPECT_TRUE(CommandLineIds().contains(QStringLiteral("tiscali")));
    EXPECT_EQ(CommandLineIds().size(), commandWords.size() + 1);
    EXPECT_EQ(ProviderDescriptorOf(QStringLiteral("telenet")), nullptr);
}

// The country is the list name's last word; the local provider is one, the
// last listed, with no account, and the catalogue's answers name it.
TEST(ProviderDescriptors, CountryAndLocalAgreeWithTheListNames) {
    int local = 0;
    for (const ProviderDescriptor &p : ProviderCatalogue()) {
        SCOPED_TRACE(p.key);
        const QString lastWord = latin(p.listName).section(QLatin1Char(' '), -1);
        const Country country = lastWord == QLatin1String("Belgium")       ? Country::Belgium
                                : lastWord == QLatin1String("Netherlands") ? Country::Netherlands
                                                                          : Country::None;
        EXPECT_EQ(p.country, country);
        EXPECT_EQ(IsLocalProviderKey(latin(p.key)), p.local);
        EXPECT_EQ(IsLocalProviderListName(latin(p.listName)), p.local);
        if (p.local) {
            ++local;
            EXPECT_EQ(&LocalProvider(), &p);
            EXPECT_EQ(p.country, Country::None);
            EXPECT_EQ(latin(p.listName), ProviderListNames().last());
            EXPECT_FALSE(p.account.showLogin || p.account.showPassword || p.account.packList);
        }
    }
    EXPECT_EQ(local, 1);
    EXPECT_STREQ(LocalProvider().key, "Other");
    EXPECT_FALSE(IsLocalProviderKey(QStringLiteral("other")));
    EXPECT_FALSE(IsLocalProviderListName(QString()));
}

TEST(ProviderDescriptors, HostRolesAreTheProvidersOwnAndAnswered) {
    const testsupport::TempEnv env; // an empty store: every role answers its default
    QSet<QString> seen;
    for (const HostRole &r : HostRoles()) {
        SCOPED_TRACE(r.role);
        EXPECT_FALSE(seen.contains(latin(r.role).toLower())) << "a role twice";
        seen << latin(r.role).toLower();
    }
    EXPECT_STREQ(HostRoles()[0].role, "Server");
    for (const ProviderDescriptor &p : ProviderCatalogue()) {
        SCOPED_TRACE(p.key);
        for (const HostRole &r : p.hosts) {
            SCOPED_TRACE(r.role);
            EXPECT_TRUE(latin(r.role).startsWith(latin(p.key)));
            EXPECT_TRUE(seen.contains(latin(r.role).toLower()));
            EXPECT_FALSE(HostUrl(latin(r.role), QStringLiteral("/")).isEmpty());
        }
        // Each link opens a page of one of the provider's own roles.
        for (const ProviderLink &link : p.links) {
            SCOPED_TRACE(link.site);
            bool own = false;
            for (const HostRole &r : p.hosts)
                own = own || latin(r.role) == latin(p.key) + latin(link.site);
            EXPECT_TRUE(own);
        }
    }
}

TEST(ProviderDescriptors, EveryMenuEntryOpensALinkAndEveryLinkHasItsEntry) {
    for (const ProviderDescriptor &p : ProviderCatalogue()) {
        SCOPED_TRACE(p.key);
        EXPECT_LE(p.menu.size(), 12u);
        for (const MenuCaption &entry : p.menu) {
            EXPECT_TRUE(entry.text || entry.fixed);
            if (isSeparator(entry))
                continue;
            bool linked = false;
            for (const ProviderLink &link : p.links)
                linked = linked || sameCaption(link.caption, entry);
            EXPECT_TRUE(linked) << (entry.fixed ? entry.fixed : "a language text");
        }
        for (const ProviderLink &link : p.links) {
            bool inMenu = false;
            for (const MenuCaption &entry : p.menu)
                inMenu = inMenu || sameCaption(link.caption, entry);
            EXPECT_TRUE(inMenu) << link.site;
        }
        if (p.local) {
            EXPECT_TRUE(p.menu.empty());
            EXPECT_TRUE(p.hosts.empty());
        }
    }
}

TEST(ProviderDescriptors, LogPacksAndAccountPointAtWhatExists) {
    for (const ProviderDescriptor &p : ProviderCatalogue()) {
        SCOPED_TRACE(p.key);
        const auto columns = static_cast<int>(p.log.columns.size());
        EXPECT_LE(columns, 5);
        if (columns > 0) {
            EXPECT_GE(p.log.barColumn, 1);
            EXPECT_LE(p.log.barColumn, columns);
            EXPECT_TRUE(p.log.secondColumn == -1 || (p.log.secondColumn >= 1 && p.log.secondColumn <= columns));
            for (const LogColumnLayout &c : p.log.columns) {
                EXPECT_GT(c.divisor, 0);
                EXPECT_NE(c.header, nullptr);
            }
        }
        EXPECT_TRUE(!p.log.fourthInEuro || columns >= 4);
        if (p.packs) {
            EXPECT_EQ(latin(p.packs->key), latin(p.key));
            EXPECT_EQ(ProviderPacks(latin(p.key)), p.packs);
            EXPECT_FALSE(p.packs->packs.empty());
        }
        if (p.account.packList) {
            EXPECT_NE(ProviderPacks(latin(p.account.packList)), nullptr);
        }
        // The account page shows the type exactly where it lists packs.
        EXPECT_EQ(p.account.showType, p.account.packList != nullptr);
        // A price row (display type "6") has its fees, the last for any
        // other limit and only that one.
        const bool priceRow = (p.displayType.code && QLatin1String(p.displayType.code) == QLatin1String("6")) ||
                              (p.displayType.codeWithoutLimit &&
                               QLatin1String(p.displayType.codeWithoutLimit) == QLatin1String("6"));
        EXPECT_EQ(priceRow, !p.fees.empty());
        for (size_t i = 0; i < p.fees.size(); ++i) {
            EXPECT_EQ(p.fees[i].maxTotal == nullptr, i + 1 == p.fees.size()) << "fee " << i;
            EXPECT_GT(p.fees[i].euro, 0);
            EXPECT_EQ(latin(p.fees[i].shown), QString::number(p.fees[i].euro, 'f', 2).replace('.', ','));
        }
        EXPECT_TRUE(p.webspaceDomains.empty() || p.hasWebSpace);
        ASSERT_NE(p.account.suffix, nullptr);
        // The pack rule reads the pack figures the descriptor says it has.
        EXPECT_TRUE(!p.displayType.packDecides || p.hasPack);
        EXPECT_TRUE(p.secondBar != SecondBar::WhilePackUsed || p.hasPack);
    }
}

// The web-space login's domains are Skynet's, in the order the list offers them.
TEST(ProviderDescriptors, TheWebSpaceDomainsAreSkynetsInOrder) {
    EXPECT_EQ(WebspaceDomains(),
              (QStringList{"users.skynet.be", "skynet.be", "belgacom.net", "swing.be", "euronet.be", "online.be",
                           "glo.be", "village.uunet.be", "pi.be", "tiscalinet.be", "planetinternet.be"}));
    for (const ProviderDescriptor &p : ProviderCatalogue())
        EXPECT_EQ(!p.webspaceDomains.empty(), QLatin1String(p.key) == QLatin1String("Skynet")) << p.key;
}

} // namespace
