/*
 * Fills the two drop-down lists from the provider catalogue, clearing each before it adds entries.
 */
#include "providers/provider_combos.h"

#include "core/provider_catalogue.h"

#include <QComboBox>

namespace providers {

void FillProviderCombo(QComboBox &combo) {
    combo.clear();
    for (const QString &name : core::ProviderListNames())
        combo.addItem(name);
    combo.setCurrentIndex(0);
}

void FillTypeCombo(QComboBox &combo, const QString &providerKey) {
    combo.clear();
    // A key without packs gives no list, so the box stays empty and nothing is selected.
    if (const core::PackList *list = core::ProviderPacks(providerKey))
        for (const core::PackEntry &pack : list->packs)
            combo.addItem(QString::fromLatin1(pack.text));
    combo.setCurrentIndex(combo.count() > 0 ? 0 : -1);
}

} // namespace providers
