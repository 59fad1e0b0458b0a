// The traffic service's adapter records (values "Adapter0" to "Adapter9"):
// "index;hardware address;name;IPv4 address;link speed in bit/s;type". A
// field that holds ";" or "%" (an interface may be named "a;b") carries them
// as "%3B" and "%25", so every field stays one; the readers split a record
// here and get each field whole.
#pragma once

#include <QString>
#include <QStringList>

namespace core {

// The record's fields, split at ";" and each one decoded.
QStringList AdapterRecordFields(const QString &record);

} // namespace core
