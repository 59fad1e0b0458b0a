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

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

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

NetDevSample parseNetDev(const QByteArray &text) {
    NetDevSample sample;
    sample.interfaces.reserve(16);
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
        if (begin == end || std::memchr(begin, '|', static_cast<size_t>(end - begin)))
            continue;

        const char *colon = static_cast<const char *>(std::memchr(begin, ':', static_cast<size_t>(end - begin)));
        QString name;
        if (colon)
            name = QString::fromUtf8(QByteArray(begin, colon - begin).trimmed());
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
            sample.badLines << QString::fromUtf8(QByteArray(begin, std::min<qsizetype>(end - begin, 120)));
            if (!name.isEmpty() && !sample.badNames.contains(name))
                sample.badNames << name;
            continue;
        }
        if (sample.find(name))
            continue;
        sample.interfaces.emplace_back(name, IfCounters{fields[0], fields[8]});
    }
    return sample;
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
        fd_ = ::open(nativePath_.constData(), O_RDONLY | O_CLOEXEC);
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
    if (buffer_.size() < 8192)
        buffer_.resize(8192);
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
    error_.clear();
    return QByteArray(buffer_.constData(), filled);
}

} // namespace trafficd
