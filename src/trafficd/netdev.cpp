#include "trafficd/netdev.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace trafficd {

const IfCounters *NetDevSample::find(const QString &name) const {
    for (const auto &entry : interfaces)
        if (entry.first == name)
            return &entry.second;
    return nullptr;
}

QStringList NetDevSample::names() const {
    QStringList out;
    out.reserve(static_cast<qsizetype>(interfaces.size()));
    for (const auto &entry : interfaces)
        out << entry.first;
    return out;
}

void LinkIdentity::setAddress(const void *bytes, size_t size) {
    address.fill(0);
    size = std::min<size_t>(size, kMaxAddress);
    if (size)
        std::memcpy(address.data(), bytes, size);
    addressLength = static_cast<qint8>(size);
}

QString LinkIdentity::addressText() const {
    if (addressLength <= 0)
        return QString();
    static const char digits[] = "0123456789abcdef";
    QString out(addressLength * 3 - 1, u':');
    for (int i = 0; i < addressLength; ++i) {
        out[i * 3] = QLatin1Char(digits[address[size_t(i)] >> 4]);
        out[i * 3 + 1] = QLatin1Char(digits[address[size_t(i)] & 15]);
    }
    return out;
}

void LinkIdentity::setAddressText(const QString &text) {
    address.fill(0);
    addressLength = 0;
    if (text.isEmpty())
        return;
    const QStringList parts = text.split(u':');
    if (parts.size() > kMaxAddress) {
        addressLength = -1;
        return;
    }
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const uint byte = parts[i].toUInt(&ok, 16);
        if (!ok || parts[i].size() != 2 || byte > 255) {
            address.fill(0);
            addressLength = -1;
            return;
        }
        address[size_t(i)] = quint8(byte);
    }
    addressLength = static_cast<qint8>(parts.size());
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
// White space as QByteArray::trimmed() sees it.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A whole decimal number of at most 64 bits.
bool readNumber(const char *&p, const char *end, quint64 &out) {
    while (p < end && isBlank(*p))
        ++p;
    if (p == end || *p < '0' || *p > '9')
        return false;
    quint64 value = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        const unsigned digit = static_cast<unsigned>(*p - '0');
        if (value > (~quint64(0) - digit) / 10)
            return false;
        value = value * 10 + digit;
        ++p;
    }
    if (p < end && !isBlank(*p))
        return false;
    out = value;
    return true;
}

} // namespace

namespace {

// name holds exactly the bytes [begin, end) (plain ASCII compared as is).
bool sameName(const QString &name, const char *begin, const char *end) {
    if (name.size() != end - begin)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(begin[i]);
        if (c >= 0x80)
            return name == QString::fromUtf8(begin, end - begin);
        if (name[i].unicode() != c)
            return false;
    }
    return true;
}

} // namespace

void putInterface(NetDevSample &sample, size_t &count, const char *name, qsizetype size, const IfCounters &counters,
                  const LinkIdentity &identity) {
    if (count < sample.interfaces.size()) {
        auto &entry = sample.interfaces[count];
        if (!sameName(entry.first, name, name + size))
            entry.first = QString::fromUtf8(name, size);
        entry.second = counters;
    } else {
        sample.interfaces.emplace_back(QString::fromUtf8(name, size), counters);
    }
    if (sample.identities.size() <= count)
        sample.identities.resize(count + 1);
    sample.identities[count] = identity;
    ++count;
}

NetDevSample parseNetDev(const QByteArray &text) {
    NetDevSample sample;
    parseNetDevInto(text, sample);
    return sample;
}

void parseNetDevInto(const QByteArray &text, NetDevSample &sample) {
    if (!sample.badLines.isEmpty())
        sample.badLines.clear();
    if (!sample.badNames.isEmpty())
        sample.badNames.clear();
    // The file tells no identities.
    sample.identities.clear();
    // Interfaces found so far; the entries past it are last call's.
    size_t count = 0;
    // Every line so far named the interface last call had in its place:
    // no name can repeat yet.
    bool asBefore = true;
    const char *data = text.constData();
    const char *const stop = data + text.size();
    while (data < stop) {
        const char *lineEnd = static_cast<const char *>(std::memchr(data, '\n', static_cast<size_t>(stop - data)));
        if (!lineEnd)
            lineEnd = stop;
        const char *begin = data;
        const char *end = lineEnd;
        data = lineEnd < stop ? lineEnd + 1 : stop;

        while (begin < end && isBlank(*begin))
            ++begin;
        while (end > begin && isBlank(end[-1]))
            --end;
        if (begin == end)
            continue;
        // The name ends at the line's last colon (the counters hold none),
        // whatever it holds; the two header lines hold "|" and no colon.
        const char *colon = static_cast<const char *>(::memrchr(begin, ':', static_cast<size_t>(end - begin)));
        if (!colon && std::memchr(begin, '|', static_cast<size_t>(end - begin)))
            continue;
        // The name: what comes before the colon, without white space.
        const char *nameBegin = begin;
        const char *nameEnd = colon ? colon : begin;
        while (nameBegin < nameEnd && isSpace(*nameBegin))
            ++nameBegin;
        while (nameEnd > nameBegin && isSpace(nameEnd[-1]))
            --nameEnd;
        // The kernel's interface names are at most kMaxInterfaceName bytes:
        // a longer one comes from no kernel and its line is left out (it
        // would make the adapter records and the running state as long).
        const bool nameFits = nameEnd - nameBegin <= kMaxInterfaceName;
        const bool samePlace = colon && nameFits && count < sample.interfaces.size() &&
                               sameName(sample.interfaces[count].first, nameBegin, nameEnd);
        QString name;
        if (samePlace)
            name = sample.interfaces[count].first;
        else if (colon && nameFits)
            name = QString::fromUtf8(nameBegin, nameEnd - nameBegin);
        bool ok = colon && !name.isEmpty();
        quint64 fields[16] = {};
        const char *p = colon ? colon + 1 : end;
        for (int i = 0; ok && i < 16; ++i)
            ok = readNumber(p, end, fields[i]);
        // Later kernels may add columns; they must still be numbers.
        while (ok && p < end) {
            while (p < end && isBlank(*p))
                ++p;
            quint64 extra = 0;
            if (p < end)
                ok = readNumber(p, end, extra);
        }
        if (!ok) {
            asBefore = false;
            sample.badLines << QString::fromUtf8(QByteArray(begin, std::min<qsizetype>(end - begin, 120)));
            if (!name.isEmpty() && !sample.badNames.contains(name))
                sample.badNames << name;
            continue;
        }
        if (!samePlace)
            asBefore = false;
        if (!asBefore) {
            bool seen = false;
            for (size_t i = 0; i < count && !seen; ++i)
                seen = sample.interfaces[i].first == name;
            if (seen)
                continue;
        }
        const IfCounters counters{fields[0], fields[8]};
        if (count < sample.interfaces.size()) {
            auto &entry = sample.interfaces[count];
            if (!samePlace)
                entry.first = std::move(name);
            entry.second = counters;
        } else {
            sample.interfaces.emplace_back(std::move(name), counters);
        }
        ++count;
    }
    sample.interfaces.resize(count);
}

NetDevReader::NetDevReader(QString path) : path_(std::move(path)), nativePath_(QFile::encodeName(path_)) {}

NetDevReader::~NetDevReader() { closeFile(); }

void NetDevReader::closeFile() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::optional<QByteArray> NetDevReader::read() {
    // A file replaced (renamed over) or removed has no name left: open the
    // path again (one fstat a second, no path lookup). The kernel's file
    // keeps its name for good.
    if (fd_ >= 0 && !kernelFile_) {
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || st.st_nlink == 0)
            closeFile();
    }
    if (fd_ < 0) {
        fd_ = ::open(nativePath_.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd_ < 0) {
            error_ = QString::fromLocal8Bit(std::strerror(errno));
            return std::nullopt;
        }
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            error_ = QStringLiteral("not a file");
            closeFile();
            return std::nullopt;
        }
        struct statfs fs {};
        kernelFile_ = ::fstatfs(fd_, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
    }
    // Back to the whole room (a shrink above kept it), in place unless a
    // copy of the last content is still held.
    buffer_.resize(std::max<qsizetype>(buffer_.capacity(), 8192));
    qsizetype filled = 0;
    for (;;) {
        if (filled == buffer_.size()) {
            if (buffer_.size() >= (8 << 20)) {
                error_ = QStringLiteral("the file is too large");
                return std::nullopt;
            }
            buffer_.resize(buffer_.size() * 2);
        }
        const size_t room = static_cast<size_t>(buffer_.size() - filled);
        const ssize_t n = ::pread(fd_, buffer_.data() + filled, room, static_cast<off_t>(filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error_ = QString::fromLocal8Bit(std::strerror(errno));
            closeFile();
            return std::nullopt;
        }
        // Only a read that returns nothing has reached the end: the kernel
        // hands its generated files out a page or so per read, whatever room
        // is offered.
        if (n == 0)
            break;
        filled += n;
    }
    if (!error_.isEmpty())
        error_.clear();
    // Shrinking keeps the room; the caller's copy shares it.
    buffer_.resize(filled);
    return buffer_;
}

} // namespace trafficd
