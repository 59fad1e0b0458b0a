// The provider and subscription drop-down lists.
#include "core/provider_catalogue.h"
#include "providers/provider_combos.h"
#include "support/printers.h"

#include <QComboBox>
#include <gtest/gtest.h>

using providers::FillProviderCombo;
using providers::FillTypeCombo;

namespace {

// Checks that filling a drop-down list replaces its content with the catalogue's entries and
// selects the first one. The combos of the two fill tests start with foreign items and the second
// one selected, so a fill that appended or left the selection alone would be noticed. This helper
// turns a combo into a plain list, which makes one comparison cover texts, order and count. The
// names and packs shown are then followed back to the catalogue data behind them.
QStringList Items(const QComboBox &combo) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

TEST(ProviderCombos, ProviderListHoldsTheTwentySevenNamesInListOrder) {
    QComboBox combo;
    combo.addItems({"stale", "entries"});
    combo.setCurrentIndex(1);
    FillProviderCombo(combo);
    const QStringList expected{
        "Telenet Belgium",       "Skynet Belgium",        "Scarlet Belgium",        "Tele2 Belgium",
        "Euphony Belgium",       "EDPnet Belgium",        "SurfADSL Belgium",       "BelCenter Belgium",
        "Dommel Belgium",        "Mobistar Belgium",      "FullADSL Belgium",       "dxADSL Belgium",
        "FreedomNet Belgium",    "Yabu Belgium",          "Caiway Netherlands",     "Chello Netherlands",
        "Cistron Netherlands",   "Filternet Netherlands", "HCCnet Netherlands",     "HetNet Netherlands",
        "Solcon Netherlands",    "Speedlinq Netherlands", "Tiscali Netherlands",    "TU Delft Netherlands",
        "XS4All Netherlands",    "Zeelandnet Netherlands", "Other",
    };
    EXPECT_EQ(Items(combo), expected);
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.currentText(), "Telenet Belgium");
    // Chello Netherlands is offered and Chello Belgium is not, although the keys Chello and
    // Chellonl both have packs.
    EXPECT_FALSE(Items(combo).contains("Chello Belgium"));

    // Filling twice gives the same list, not a longer one.
    FillProviderCombo(combo);
    EXPECT_EQ(Items(combo), expected);
}

TEST(ProviderCombos, EveryListedNameLeadsBackToItsEntry) {
    QComboBox combo;
    FillProviderCombo(combo);
    for (const QString &name : Items(combo)) {
        const core::ProviderEntry *entry = core::ProviderByListName(name);
        // Fatal, because the entry is dereferenced on the next line.
        ASSERT_NE(entry, nullptr) << name.toStdString();
        EXPECT_TRUE(entry->listed);
    }
}

// Keys match by exact letter case: "Surfadsl" fills ten packs, "surfadsl" none. A key without
// packs still has to clear the old items.
TEST(ProviderCombos, TypeListHoldsThePacksOfExactlyThatKey) {
    const struct {
        const char *key;
        QStringList packs;
    } cases[] = {
        {"Cistron", {"Cistron 512", "Cistron 1024", "Cistron 2048", "Cistron MAXX"}},
        {"Surfadsl",
         {"Basic Pack", "Basic++ VOIP Pack", "Jumbo Pack", "Xpress Pack", "Games Pack", "Safe2Surf Pack", "KMO Pack",
          "Entertainment Pack", "Jumbo Pack 80 GB", "Jumbo Pack 100 GB"}},
        {"Chello", {"Starter", "Easy", "Classic", "Plus", "Professional Classic", "Extreme"}},
        {"Chellonl", {"Starter", "Easy", "Light", "Classic", "Plus"}},
        {"Telenet", {}},
        {"", {}},
        {"surfadsl", {}},
        {"CHELLO", {}},
        {"Other", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        QComboBox combo;
        combo.addItems({"left", "over"});
        combo.setCurrentIndex(1);
        FillTypeCombo(combo, c.key);
        EXPECT_EQ(Items(combo), c.packs);
        // Qt reports -1 as the current index of an empty combo.
        EXPECT_EQ(combo.currentIndex(), c.packs.isEmpty() ? -1 : 0);
    }
}

// Packs are addressed by their position in the list, so inserting or reordering packs shifts the
// limits checked here.
TEST(ProviderCombos, PackLimitsFollowTheProviderModules) {
    const core::PackList *surf = core::ProviderPacks("Surfadsl");
    ASSERT_NE(surf, nullptr);
    EXPECT_EQ(surf->packs[7].limitMB, 20280);   // "Entertainment Pack"
    EXPECT_EQ(surf->packs[9].limitMB, 102400);  // "Jumbo Pack 100 GB"
    EXPECT_EQ(surf->otherLimitMB, 20280);
    const core::PackList *cistron = core::ProviderPacks("Cistron");
    ASSERT_NE(cistron, nullptr);
    // No value at all is different from 0: Cistron has no limit for other packs, while Chellonl
    // has one of 0.
    EXPECT_FALSE(cistron->otherLimitMB.has_value());
    EXPECT_EQ(cistron->packs[3].limitMB, 102400);
    EXPECT_EQ(core::ProviderPacks("Chellonl")->otherLimitMB, 0);
    EXPECT_EQ(core::ProviderPacks("Chello")->otherLimitMB, 1000);
}

} // namespace
