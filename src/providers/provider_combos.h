// Drop-down lists of the provider catalogue, for the settings dialog and the
// first-run wizard.
#pragma once

#include <QString>

class QComboBox;

namespace providers {

// Clears the list, fills it with the 27 provider list names in list order and
// selects the first.
void FillProviderCombo(QComboBox &combo);

// Clears the list and fills it with the subscription packs of providerKey
// (exact comparison); selects the first entry when there is one, otherwise
// leaves the list without a selection.
void FillTypeCombo(QComboBox &combo, const QString &providerKey);

} // namespace providers
