// Outside text (a login, an account name) used as part of a file or store
// key name.
#pragma once

#include <QString>

namespace core {

// Writes "%", "/", "\", every control character and a leading "." as %XX
// (the UTF-8 bytes of the character, upper-case hex) and keeps every other
// character, so the result is one plain name that cannot leave its folder or
// key and ordinary logins come out unchanged. Different inputs give
// different names.
QString EncodeName(const QString &name);

} // namespace core
