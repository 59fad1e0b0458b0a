// The program's start: the data folder, the data-version migrations and the
// first window.
#pragma once

#include <QString>
#include <functional>

namespace mainwindow {

// The data version this program leaves in the store.
inline constexpr int kDataVersion = 5460;

// Prepares the data folder, migrates old data and loads the first window:
// the first-run wizard for the command line "/firstrun" (any letter case) or
// when no provider is stored, else the main window.
void Main();

// The wizard is built above this library: the program hands over how to open
// it (for the window registry of the current context). Without it the start
// always loads the main window.
void SetFirstRunWizard(std::function<void()> open);

// The migrations alone (for the start and for tests): returns the data
// version that was found.
QString MigrateData();

} // namespace mainwindow
