// The MD5 digest of a whole file.
#pragma once

#include <QString>

namespace nettools {

// The digest as 32 lower-case hexadecimal digits, two per byte in byte
// order; "" when the file cannot be opened or read, and for an empty file
// (which has no digest here). The file is read in pieces, so its size does
// not weigh on memory.
QString FileMD5(const QString &path);

} // namespace nettools
