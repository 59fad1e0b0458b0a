/*
 * Turns what the speed-test server sends into values and what the test measures into texts, and
 * keeps the history log on disk. The parsing, formatting and averaging functions depend on their
 * arguments alone and hold no state. The log functions share a file: SpeedTestLogPath settles its
 * name, AppendSpeedTestLog writes the four fields that SpeedTestLogLine joined with ";", and
 * ReadSpeedTestLogFile splits them again, so both sides must keep the same field order.
 */
#include "nettools/speedtest_data.h"

#include "base/codepage.h"
#include "base/values.h"
#include "core/datafolder.h"
#include "core/hosts.h"
#include "platform/nofollow.h"
#include "platform/ownfolder.h"
#include "platform/regularfile.h"
#include "providers/page_helpers.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nettools {

namespace {

// The two log names differ only in the case of one letter, which makes them two separate files on
// a case-sensitive file system.
const QString kLogName = QStringLiteral("PELLOR-SpeedTest.log");
const QString kOldLogName = QStringLiteral("PELLOR-Speedtest.log");
constexpr int16_t kPingFailed = 999;

QString between(const QString &text, const char *start, const char *end, const QString &anchor) {
    return providers::GetBetween(text, QLatin1String(start), QLatin1String(end), anchor);
}

} // namespace

QString SpeedTestPageUrl(const QString &page) {
    return core::HostUrl(QStringLiteral("Server"), QStringLiteral("/speedtest/") + page);
}

// The closing tag serves as the test for a complete document; after it, a value that is absent
// does not make the call fail, so callers must check the addresses themselves, for example with
// IsWebAddress.
std::optional<SpeedTestSetup> ReadSpeedTestSetup(const QString &reply) {
    if (!reply.contains(QLatin1String("</vondrel>"), Qt::CaseInsensitive))
        return std::nullopt;
    SpeedTestSetup s;
    s.TestProvider = between(reply, "<provider>", "</provider>", QStringLiteral("-1"));
    // The download and upload addresses stand in the same "<url>" tags; only the anchor, "<1024>"
    // here and "<put>" below, tells them apart.
    s.DownloadUrl = between(reply, "<url>", "</url>", QStringLiteral("<1024>"));
    s.DownloadDigest = between(reply, "<aid>", "</aid>", QStringLiteral("<1024>"));
    s.UploadUrl = between(reply, "<url>", "</url>", QStringLiteral("<put>"));
    // The anchors run from "<ping0>" to "<ping4>", one block for each target, and both arrays are
    // filled at the same index.
    for (int i = 0; i < kPingTargets; ++i) {
        const QString anchor = QStringLiteral("<ping%1>").arg(i);
        s.PingNames[i] = between(reply, "<name>", "</name>", anchor);
        s.PingHosts[i] = between(reply, "<value>", "</value>", anchor);
    }
    return s;
}

// A text without a scheme, such as the "Error" of a missing value, parses as a relative URL and is
// refused here by its empty scheme.
bool IsWebAddress(const QString &url) {
    const QUrl u(url, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !u.host().isEmpty();
}

QString SpeedTestTimeStamp(const QDateTime &when) {
    return QLocale::c().toString(when, QStringLiteral("dd'/'MM'/'yyyy HH':'mm"));
}

// The floor keeps a measured time of 0 from dividing by zero. 1,024,000 bytes in 2 seconds give
// 512,000 bytes per second, times 8 and divided by 1024: 4000 Kbps.
double KbpsFrom(qint64 bytes, double seconds) {
    const double s = seconds < 0.001 ? 0.001 : seconds;
    return static_cast<double>(bytes) / s * 8.0 / 1024.0;
}

QString SpeedLabel(const QString &prefix, double kbps) {
    return prefix + vb::NumText(vb::Round(kbps)) + QStringLiteral(" Kbps (") + vb::NumText(vb::Round(kbps / 8, 2)) +
           QStringLiteral(" KB/s)");
}

// Two answers of 20 and 31 ms beside three of 999 give 51 / 2 = 25 ms. The sums are 32 bits wide
// because five 16-bit figures can exceed 16 bits.
PingResult AveragePings(const std::array<PingResult, kPingTargets> &results) {
    int32_t ms = 0, loss = 0, count = 0;
    for (const PingResult &r : results)
        if (r.ms != kPingFailed) {
            ms += r.ms;
            loss += r.loss;
            ++count;
        }
    if (count == 0)
        return PingResult{};
    return PingResult{static_cast<int16_t>(ms / count), static_cast<int16_t>(loss / count)};
}

QString SpeedTestReportQuery(int64_t downKbps, int64_t upKbps, int pingMs, int pingLoss, const QString &subscriptionId,
                             const QString &login, const QString &password) {
    QString q = QStringLiteral("?down=%1&up=%2&pingms=%3&pingloss=%4").arg(downKbps).arg(upKbps).arg(pingMs).arg(pingLoss);
    // The encoded texts are appended after the arg() calls on purpose: a percent sequence such as
    // "%20" inside them would be taken for a place marker by a later arg().
    if (subscriptionId != QLatin1String("999"))
        q += QStringLiteral("&subid=") + providers::FormEncode(subscriptionId);
    q += QStringLiteral("&pellor_usr=") + providers::FormEncode(login);
    q += QStringLiteral("&pellor_pwd=") + providers::FormEncode(password);
    return q;
}

QString SpeedTestLogLine(const QString &testTime, int64_t downKbps, int64_t upKbps, int pingMs) {
    return QStringLiteral("%1;%2;%3;%4").arg(testTime).arg(downKbps).arg(upKbps).arg(pingMs);
}

QString SpeedTestLogPath() {
    const platform::OwnFolder folder = core::OpenDataFolder();
    const QString path = core::DataFolder() + QLatin1Char('/') + kLogName;
    struct stat st {};
    // The order of the conditions matters: the rename needs the new name to be absent, and the
    // second statAt fills st before S_ISREG reads it. Without an open folder nothing is renamed,
    // but the path is still returned.
    if (folder.isOpen() && !folder.statAt(kLogName, &st) && folder.statAt(kOldLogName, &st) && S_ISREG(st.st_mode))
        folder.rename(kOldLogName, kLogName);
    return path;
}

bool AppendSpeedTestLog(const QString &path, const QString &line) {
    // Appended in its folder, reached without following a link; a link at
    // the log's place is replaced by the log, never written through.
    const QFileInfo file(path);
    const platform::OwnFolder folder = platform::OwnFolder::openPath(file.absolutePath(), nullptr, false);
    // Opened for reading as well, since the last byte already in the file is looked at below.
    const int fd = folder.openFile(file.fileName(), O_RDWR, 0644);
    if (fd < 0) {
        if (platform::StandsNotRegular(folder.fd(), file.fileName()))
            qWarning().noquote() << QStringLiteral("%1 is not a regular file: the result is not logged").arg(path);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    QByteArray out;
    // A file of 40 bytes whose last byte is a digit gets CR LF at offset 40 and then the new line,
    // so two results never run together. An empty file needs no such start.
    if (ok && st.st_size > 0) {
        char last = 0;
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n' && last != '\r')
            out += "\r\n";
    }
    out += vb::ToWindows1252(line) + "\r\n";
    ok = ok && platform::WriteAt(fd, out, st.st_size);
    // close stands first in the expression so that the descriptor is released even after a failed
    // write; an error it reports also makes the result false.
    ok = ::close(fd) == 0 && ok;
    return ok;
}

bool ClearSpeedTestLog(const QString &path) {
    const QFileInfo file(path);
    const platform::OwnFolder folder = platform::OwnFolder::openPath(file.absolutePath(), nullptr, false);
    // O_TRUNC empties the file as it is opened, so nothing has to be written and only the close is
    // left.
    const int fd = folder.openFile(file.fileName(), O_WRONLY | O_TRUNC, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

ui::LogTable ReadSpeedTestLogFile(const QString &path) {
    ui::LogTable table;
    table.Resize(4);
    QFile f;
    QString why;
    const platform::ReadableFile opened = platform::OpenRegularFile(f, path, &why);
    // Any failure gives an empty table of four columns; only something other than a regular file
    // is worth a warning.
    if (opened != platform::ReadableFile::Opened) {
        if (opened == platform::ReadableFile::NotRegular)
            qWarning().noquote() << QStringLiteral("%1 not read: %2").arg(path, why);
        return table;
    }
    QString text = vb::FromWindows1252(f.readAll());
    // CR LF has to be replaced before the lone CR, or each CR LF would become two line ends.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char(';'));
        if (fields.size() < 4)
            continue;
        // Fields after the fourth are dropped so that the row fits the table's width.
        table.AppendRow(fields.mid(0, 4));
    }
    return table;
}

// A stored 4096 reads 4096 Kbps, 4 Mbps, 512 KB/s or 0.5 MB/s for sizes 0 to 3; the 8192 is 8 bits
// times 1024. Size 0 shows the stored text without converting it.
QString FormatSpeed(const QString &kbps, int size) {
    const double v = vb::Val(kbps);
    if (size == 0)
        return kbps + QStringLiteral(" Kbps");
    if (size == 1)
        return vb::NumText(vb::Round(v / 1024, 3)) + QStringLiteral(" Mbps");
    if (size == 2)
        return vb::NumText(vb::Round(v / 8)) + QStringLiteral(" KB/s");
    if (size == 3)
        return vb::NumText(vb::Round(v / 8192, 3)) + QStringLiteral(" MB/s");
    return QString();
}

std::vector<Subscription> ParseSubscriptionList(const QString &reply) {
    std::vector<Subscription> out;
    const QString list = providers::GetBetween(reply, QStringLiteral("<subscriptionlist>"),
                                               QStringLiteral("</subscriptionlist>"));
    QStringList pieces = list.split(QLatin1Char('|'));
    // split gives at least one piece, so removeLast has something to remove even for an empty
    // list; "3;A|7;B|" splits into "3;A", "7;B" and an empty piece. A text without "|" yields no
    // subscriptions.
    pieces.removeLast();   // what follows the last "|" is no item
    for (const QString &item : pieces) {
        const QString id = item.section(QLatin1Char(';'), 0, 0);
        const std::optional<int16_t> number = vb::ToInt(vb::Val(id));
        if (!number)
            continue;
        // Everything after the first ";" is the name, so "3;A;B" keeps "A;B".
        out.push_back(Subscription{*number, item.section(QLatin1Char(';'), 1)});
    }
    return out;
}

QString SpeedTestCacheFolder() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is ignored like an unset one, so the folder never depends on the
    // working directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    // The user's own, reached without following a link.
    const platform::OwnFolder folder = platform::OwnFolder::open(base, QStringLiteral("vondrel"), nullptr);
    return folder.isOpen() ? folder.path() : QString();
}

} // namespace nettools
