/*
 * Converts between text and single bytes through one 32-entry table for 0x80..0x9F; outside that
 * range a byte and its character share the same number. Decoding indexes the table, while byteOf
 * searches it the other way for the encoder, the fit test and Asc. Both directions thus rest on
 * the same data.
 */
#include "base/codepage.h"

#include <array>

namespace vb {

namespace {

// Bytes 0x80..0x9F; unassigned bytes keep their own code.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// -1 means that the character has no byte: U+20AC is entry 0 and gives 0x80, but U+0080 is not in
// the table and gives -1.
int byteOf(char16_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u)
            return 0x80 + i;
    return -1;
}

} // namespace

QString FromWindows1252(const QByteArray &bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *to = reinterpret_cast<char16_t *>(out.data());
    for (char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        *to++ = b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b);
    }
    return out;
}

QByteArray ToWindows1252(const QString &text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const int b = byteOf(c.unicode());
        out += static_cast<char>(b < 0 ? '?' : b);
    }
    return out;
}

bool FitsWindows1252(const QString &text) {
    for (QChar c : text)
        if (byteOf(c.unicode()) < 0)
            return false;
    return true;
}

int Asc(QChar c) {
    const int b = byteOf(c.unicode());
    return b < 0 ? '?' : b;
}

QChar Chr(int code) {
    // Wraps the code to a byte (-1 becomes 255, 256 becomes 0), which keeps the table index within
    // 0..31.
    code &= 0xFF;
    return QChar(code >= 0x80 && code < 0xA0 ? kHigh[code - 0x80] : char16_t(code));
}

} // namespace vb
