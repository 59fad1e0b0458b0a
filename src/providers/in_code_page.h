// Text to and from the bytes of a code page. Code page -1 or 0 is the
// system's ANSI code page, Windows-1252 (its five unassigned bytes map to the
// control characters of the same code, both ways); 65001 is UTF-8. Any other
// code page, or bytes that do not convert, give an empty result.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace providers {

constexpr int32_t kCodePageAnsi = 0;
constexpr int32_t kCodePageUtf8 = 65001;

// The text the bytes, read up to the first zero byte, stand for. UTF-8 that
// is not valid gives an empty text. flags is accepted for the callers and
// not read.
QString StringFromCodePage(const QByteArray &bytes, int32_t codePage, int32_t flags = 0);

// The bytes of text in the code page; a character the code page lacks
// becomes "?". flags is accepted for the callers and not read.
QByteArray StringToCodePage(const QString &text, int32_t codePage, int32_t flags = 0);

} // namespace providers
