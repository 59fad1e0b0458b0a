#pragma once

#include <QString>

namespace nettools {

// A language text, or its English form while no language has been applied.
inline QString textOr(const QString &text, const char *english) {
    return text.isEmpty() ? QString::fromUtf8(english) : text;
}

} // namespace nettools
