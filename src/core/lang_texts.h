#pragma once

#include <QString>

namespace core {

// The shared language text variables, filled by the active language.
struct LangTexts {
};

} // namespace core
