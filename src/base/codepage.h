// The Windows-1252 code page as our own table.
#pragma once

#include <QByteArray>
#include <QString>

namespace vb {

// Bytes to text. The five bytes that Windows-1252 leaves unassigned map to
// the control characters of the same code, as the system's conversion does.
QString FromWindows1252(const QByteArray &bytes);
// Text to bytes; a character the code page lacks becomes '?'.
QByteArray ToWindows1252(const QString &text);
// True when every character of text has a byte in Windows-1252.
bool FitsWindows1252(const QString &text);
// Asc/Chr over the code page.
int Asc(QChar c);
QChar Chr(int code);

} // namespace vb
