// The compact numbers of the counters' readings, in memory (ReadingLog) and
// in the saved running state: unsigned LEB128 (seven bits a byte, low bits
// first) and zigzag for a change that may go either way.
#pragma once
#include "base/everysecond.h"

#include <QtGlobal>

namespace trafficd {

// v onto the end of out (a std::vector<quint8> or a QByteArray).
template <class Bytes> VONDREL_EVERY_SECOND void putVarint(Bytes &out, quint64 v) {
    using Byte = typename Bytes::value_type;
    while (v >= 0x80) {
        out.push_back(Byte(quint8(v | 0x80)));
        v >>= 7;
    }
    out.push_back(Byte(quint8(v)));
}

// The number at at, and at moved past it; false when the bytes end before
// it does or it runs past 64 bits (v then holds what was read).
template <class Bytes, class Index> bool readVarint(const Bytes &in, Index &at, quint64 &v) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= Index(in.size()))
            return false;
        const auto b = quint8(in[at++]);
        v |= quint64(b & 0x7f) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// For bytes the program wrote itself: the number at at, and at moved past it.
template <class Bytes, class Index> quint64 getVarint(const Bytes &in, Index &at) {
    quint64 v = 0;
    readVarint(in, at, v);
    return v;
}

// A change of value (two's complement) as a small number either way.
inline quint64 zigzag(quint64 change) {
    const auto s = qint64(change);
    return (quint64(s) << 1) ^ quint64(s >> 63);
}
inline quint64 unzigzag(quint64 z) { return (z >> 1) ^ (~(z & 1) + 1); }

} // namespace trafficd
