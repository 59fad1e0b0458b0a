#include "trafficd/paths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trafficd {

QString sysRoot() {
    // Asked for every path of /proc and /sys the service reads (a few
    // thousand a second on a fixture tree of many interfaces): the text of
    // the variable is read again each time, its QString made only when it
    // changed (tests set it anew for each tree). Kept per thread: no lock.
    thread_local QByteArray seen;
    thread_local QString root;
    thread_local bool known = false;
    const char *raw = ::getenv("VONDREL_SYSROOT");
    const QByteArrayView now = raw ? QByteArrayView(raw) : QByteArrayView();
    if (known && now == QByteArrayView(seen) && (raw != nullptr) == !seen.isNull())
        return root;
    seen = raw ? QByteArray(raw) : QByteArray();
    known = true;
    root = QString::fromLocal8Bit(seen);
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    if (root == QLatin1String("/"))
        root.clear();
    return root;
}

QString systemPath(const QString &path) { return sysRoot() + path; }

QString dataFolder() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Vondrel");
}

std::optional<QByteArray> readSmallFile(const QString &path, qsizetype most) {
    const QByteArray native = QFile::encodeName(path);
    // Without waiting on a FIFO at its place: what is no regular file (sysfs'
    // and procfs' files are) is not read.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        out.append(buf, n);
        // A file on disk tells its size: once it is all there, no read more
        // to learn its end. What the kernel makes as it is read (procfs
        // tells no size, and its lists come a few records a read; sysfs
        // tells a page) is read until a read gives nothing.
        if (out.size() > most || (st.st_size > 0 && out.size() >= st.st_size && size_t(n) < sizeof buf))
            break;
    }
    ::close(fd);
    return out;
}

QString firstLine(const QByteArray &text) {
    const qsizetype nl = text.indexOf('\n');
    return QString::fromUtf8(nl < 0 ? text : text.left(nl)).trimmed();
}

QString readLine(const QString &path) {
    const auto data = readSmallFile(path);
    return data ? firstLine(*data) : QString();
}

QString bootIdentity() {
    const QString id = readLine(systemPath(QStringLiteral("/proc/sys/kernel/random/boot_id")));
    if (!id.isEmpty())
        return id;
    if (const auto stat = readSmallFile(systemPath(QStringLiteral("/proc/stat")))) {
        for (const QByteArray &line : stat->split('\n')) {
            if (line.startsWith("btime "))
                return QStringLiteral("btime ") + QString::fromLatin1(line.mid(6).trimmed());
        }
    }
    return QString();
}

} // namespace trafficd
