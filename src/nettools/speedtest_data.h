// What the speed test reads and writes, as functions a test calls without a
// window: the server's set-up document, the report's address, the log's
// lines and file, the units of the history grid and the subscription list.
#pragma once

#include "nettools/ping.h"
#include "ui/log_table.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace nettools {

// The test's figures: 1,024,000 bytes down ("1000 KB"), five uploads of
// 40,960 spaces ("200 KB"), five ping targets.
inline constexpr qint64 kTestFileBytes = 1024000;
// The limits of the test file's download: twice its size; thirty seconds
// without a byte; and an hour in all, so that a slow line that keeps
// sending is measured (the hour lets a line of about 2.3 kbit/s finish) while
// a server that stops sending ends the test at once, and one that only
// trickles ends it within the hour. The set-up document, the uploads'
// answers and the report's answer are small texts.
inline constexpr qint64 kDownloadByteLimit = 2 * kTestFileBytes;
inline constexpr int kDownloadStallLimitMs = 30 * 1000;
inline constexpr int kDownloadTimeLimitMs = 60 * 60 * 1000;
inline constexpr qint64 kPageByteLimit = 1024 * 1024;
inline constexpr int kUploadBodyBytes = 40960;
inline constexpr int kUploadCount = 5;
inline constexpr qint64 kUploadBytes = qint64(kUploadBodyBytes) * kUploadCount;
inline constexpr int kPingTargets = 5;

// The server's set-up document. A value missing from it reads "Error".
struct SpeedTestSetup {
    QString TestProvider;
    QString DownloadUrl;
    QString DownloadDigest;
    QString UploadUrl;
    std::array<QString, kPingTargets> PingNames;
    std::array<QString, kPingTargets> PingHosts;
};

// The address of a page of the speed-test service on the program's own
// server ("data.php", "result.php", "subscription.php"): https unless the
// server's host setting names a scheme.
QString SpeedTestPageUrl(const QString &page);

// The document's values; nullopt when it lacks "</vondrel>" (any letter
// case): the server could not be reached correctly.
std::optional<SpeedTestSetup> ReadSpeedTestSetup(const QString &reply);

// True for an http or https address, the only ones the test downloads from
// or uploads to.
bool IsWebAddress(const QString &url);

// The time stamp of a run, "dd/mm/yyyy hh:nn" (24-hour clock), always with
// "/" and ":" so that the log reads the same under every locale.
QString SpeedTestTimeStamp(const QDateTime &when);

// Kbps from bytes and seconds (a measured 0 counts as one millisecond).
double KbpsFrom(qint64 bytes, double seconds);

// "Downstream: 8000 Kbps (1000 KB/s)": the label of a direction (its prefix
// given) for a measured Kbps, in the user's locale.
QString SpeedLabel(const QString &prefix, double kbps);

// The averages over the pings that answered (ms not 999): ms and loss, each
// the sum divided by their count, the remainder dropped; 999 and 100 when
// none answered. Only the answering hosts count towards the loss.
PingResult AveragePings(const std::array<PingResult, kPingTargets> &results);

// The query of the report: down, up, pingms, pingloss, subid (only when the
// subscription id is not "999"), pellor_usr, pellor_pwd, in this order; the
// login and password percent-encoded as UTF-8.
QString SpeedTestReportQuery(int64_t downKbps, int64_t upKbps, int pingMs, int pingLoss, const QString &subscriptionId,
                             const QString &login, const QString &password);

// One log line (without its line end): "time;down;up;ping".
QString SpeedTestLogLine(const QString &testTime, int64_t downKbps, int64_t upKbps, int pingMs);

// The log: "PELLOR-SpeedTest.log" in the data folder. A "PELLOR-Speedtest.log"
// found there while the other is missing is first renamed to it.
QString SpeedTestLogPath();

// Appends a line ended by CR LF; the lines already there stay byte for byte
// (a last line without its end is ended first). False when the file cannot
// be written.
bool AppendSpeedTestLog(const QString &path, const QString &line);
// Leaves the log at path empty (made when missing).
bool ClearSpeedTestLog(const QString &path);

// The log's lines as a table of four columns, in file order. Lines end in
// CR LF, LF or CR; blank lines and lines with fewer than four fields are
// skipped (one damaged line does not hide the history).
ui::LogTable ReadSpeedTestLogFile(const QString &path);

// A speed in Kbps (its leading number) in the unit SpeedTestSize names:
// 0 as stored + " Kbps", 1 Mbps and 3 MB/s to three decimals, 2
// whole KB/s; "" for any other unit. Locale's decimal mark, no trailing
// zeros.
QString FormatSpeed(const QString &kbps, int size);

// One entry of the subscription list.
struct Subscription {
    int16_t Id = 0;
    QString Name;
};

// The items of a subscription list ("<subscriptionlist>3;A|7;B|</...>"):
// each "id;name" followed by "|"; text after the last "|" is not read. An
// item whose id does not fit a 16-bit number is left out.
std::vector<Subscription> ParseSubscriptionList(const QString &reply);

// The private folder the test file goes to: $XDG_CACHE_HOME/vondrel (else
// ~/.cache/vondrel), made with mode 0700; "" when it cannot be made.
QString SpeedTestCacheFolder();

} // namespace nettools
