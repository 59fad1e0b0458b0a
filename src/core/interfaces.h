// Calls that go up from the core to the windows, through interfaces the
// windows implement and the context holds.
#pragma once

#include <QString>

namespace core {

// The window registry: single instances of the windows.
class FormRegistry {
public:
    virtual ~FormRegistry() = default;
    // Loaded windows whose name equals formName, ignoring letter case.
    virtual int countLoaded(const QString &formName) const = 0;
};

// Effects of loading the settings on windows and timers.
class SettingsEffects {
public:
    virtual ~SettingsEffects() = default;
};

} // namespace core
