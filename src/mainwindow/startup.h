// The program's start: the data folder, the data-version migrations and the
// first window.
#pragma once

#include <QString>

namespace mainwindow {

// The data version this program leaves in the store.
inline constexpr int kDataVersion = 5460;

// Prepares the data folder, migrates old data and loads the first window.
void Main();

// The migrations alone (for the start and for tests): returns the data
// version that was found.
QString MigrateData();

} // namespace mainwindow
