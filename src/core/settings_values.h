#pragma once

#include <QString>

namespace core {

// One field per stored setting, named by its value name (filled by LoadSettings).
struct SettingsValues {
    QString Language = "EN";
    QString Provider;
    QString ProviderKey;
    QString ProviderShortName;
    QString Login;
    QString Password;
};

} // namespace core
