#pragma once

#include <QLatin1String>
#include <QString>

#include <initializer_list>

namespace mainwindow {

// Whether key is one of keys.
inline bool isOneOf(const QString &key, std::initializer_list<const char *> keys) {
    for (const char *k : keys)
        if (key == QLatin1String(k))
            return true;
    return false;
}

} // namespace mainwindow
