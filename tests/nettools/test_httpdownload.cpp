// The download control against a real HTTP server on 127.0.0.1: the file
// written, its events in order, progress, redirects refused or followed,
// every failure followed by DLComplete(0), and the stored properties.
#include "base/colors.h"
#include "nettools/httpdownload.h"
#include "platform/inet.h"
#include "support/hostile.h"
#include "support/httpserver.h"
#include "support/processes.h"
#include "support/streamserver.h"
#include "support/tempenv.h"
#include "ui/propertybag.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace nettools;
using testsupport::HttpResponse;
using testsupport::HttpServer;

namespace {

// Every event of a control as a line, in order.
struct EventLog {
    // Consecutive progress events share one line, so a whole run can be compared with a fixed list
    // however many blocks the body arrived in.
    QStringList lines;
    // The lambdas keep this object's address, so a log must stay where it was built: no copying or
    // moving once it listens. Build it before the download starts, or the first events are missed.
    explicit EventLog(con_HTTP_Download &c) {
        QObject::connect(&c, &con_HTTP_Download::DLConnected, [this](const QString &) { lines << "Connected"; });
        QObject::connect(&c, &con_HTTP_Download::DLRedirect, [this](const QString &a) { lines << "Redirect " + a; });
        QObject::connect(&c, &con_HTTP_Download::DLMIMEType, [this](const QString &m) { lines << "MIME " + m; });
        QObject::connect(&c, &con_HTTP_Download::DLFileSize,
                         [this](qint64 n) { lines << "FileSize " + QString::number(n); });
        QObject::connect(&c, &con_HTTP_Download::DLBeginDownload, [this] { lines << "Begin"; });
        // Only a Progress directly after another Progress is folded. One that came after Complete,
        // or between two other events, would still add a line and break the comparison.
        QObject::connect(&c, &con_HTTP_Download::DLProgress, [this](float, qint64, qint64) {
            if (lines.isEmpty() || lines.last() != "Progress")
                lines << "Progress";
        });
        QObject::connect(&c, &con_HTTP_Download::DLError,
                         [this](int code, const QString &t) { lines << QString("Error %1 %2").arg(code).arg(t); });
        QObject::connect(&c, &con_HTTP_Download::DLComplete,
                         [this](qint64 n) { lines << "Complete " + QString::number(n); });
        QObject::connect(&c, &con_HTTP_Download::DLCanceled, [this] { lines << "Canceled"; });
    }
    // Looks at the last line only. A cancelled run ends in "Canceled" and never satisfies this, so
    // waiting on it after a cancel would run to the time limit.
    bool ended() const { return !lines.isEmpty() && lines.last().startsWith("Complete"); }
};

// Repeats the alphabet, so position i holds 'a' + i % 26: bytes(28) ends in "zab". A lost or
// shifted block shows up in a comparison unless the shift is a multiple of 26. The array may start
// uninitialized because the loop writes each position.
QByteArray bytes(int n) {
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>('a' + i % 26);
    return b;
}

// A file that cannot be opened gives a marker text and not an empty array, so a missing file is
// never mistaken for an empty one.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper. The
// calling test records the failure but runs on.
void writeFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Member order matters. The log is built from the control, so the control must be declared before
// it. Error boxes are off because a modal box would wait for a click that nobody gives.
struct Fixture {
    HttpServer server;
    QTemporaryDir dir;
    con_HTTP_Download control;
    EventLog log{control};
    Fixture() {
        control.ShowErrorBox = false;
        control.SetSaveFilePath(dir.path());
    }
    // The name is cleared before the address is set, because a name given earlier would be kept;
    // when cleared, it is worked out from the last part of the address. The folder must already be
    // set, which the constructor does.
    void start(const QString &path) {
        control.SetSaveFileName(QString());
        control.SetFileURL(server.baseUrl() + path);
    }
    // Starts without waiting, then lets events run until Complete is logged. The result only tells
    // whether the download started: one that starts and later fails still returns true, so callers
    // look at the log for the outcome.
    bool run() {
        const bool started = control.BeginDownload(false);
        EXPECT_TRUE(testsupport::WaitUntil([this] { return log.ended(); }, 30000));
        return started;
    }
};

} // namespace

TEST(HttpDownload, SavesTheBytesAndRaisesItsEventsInOrder) {
    Fixture f;
    const QByteArray body = bytes(300000);
    f.server.route("GET", "/files/test.dat", HttpResponse::text(body, "application/octet-stream"));
    f.start("/files/test.dat");
    EXPECT_EQ(f.control.SaveFileName(), f.dir.filePath("test.dat"));
    // Both start below any real value, so a first progress event of zero passes the "never goes
    // back" checks.
    float lastPercent = -1;
    qint64 lastRead = -1;
    QObject::connect(&f.control, &con_HTTP_Download::DLProgress, [&](float p, qint64 read, qint64 total) {
        EXPECT_GE(p, lastPercent);
        EXPECT_GE(read, lastRead);
        EXPECT_EQ(total, body.size());
        lastPercent = p;
        lastRead = read;
    });
    EXPECT_TRUE(f.run());
    EXPECT_EQ(f.log.lines, QStringList({"Connected", "MIME application/octet-stream", "FileSize 300000", "Begin",
                                        "Progress", "Complete 300000"}));
    // Percent is a fraction: 1.0 stands for the whole file, not 100.
    EXPECT_FLOAT_EQ(lastPercent, 1.0f);
    EXPECT_EQ(f.control.BytesRead(), 300000);
    EXPECT_EQ(f.control.FileSize(), 300000);
    EXPECT_EQ(readFile(f.dir.filePath("test.dat")), body);
    EXPECT_GT(f.control.TotalDuration(), 0.0);
    EXPECT_FALSE(f.control.Downloading());
    EXPECT_EQ(f.control.ConnectionAddress(), QString("127.0.0.1:%1").arg(f.server.port()));
    EXPECT_EQ(f.control.CacheFile(), "");
    // Nothing was asked of a cache.
    EXPECT_EQ(f.server.requestsFor("/files/test.dat").at(0).header("Cache-Control"), "no-cache");
}

TEST(HttpDownload, WaitingReturnsWhetherTheFileWasWrittenAndAnOldFileIsReplacedWhole) {
    Fixture f;
    f.server.route("GET", "/a.dat", HttpResponse::text("short"));
    // The old file is longer than the new one, 5000 bytes against 5, so writing over it without
    // cutting it would leave old bytes behind "short".
    writeFile(f.dir.filePath("a.dat"), bytes(5000));
    f.start("/a.dat");
    EXPECT_TRUE(f.control.BeginDownload(true));
    EXPECT_EQ(readFile(f.dir.filePath("a.dat")), "short");
    // The same path now answers 404. The control is started again without setting its fields anew,
    // which shows that address and name outlast a finished download.
    f.server.route("GET", "/a.dat", HttpResponse{404, {}, {}, "gone"});
    EXPECT_FALSE(f.control.BeginDownload(true));
    EXPECT_EQ(readFile(f.dir.filePath("a.dat")), "short") << "a failed download leaves the old file";
}

TEST(HttpDownload, ASecondStartWhileOneRunsOrAnUnsetFieldIsRefusedSilently) {
    Fixture f;
    HttpResponse slow = HttpResponse::text(bytes(1000));
    // The delay keeps the first download running while the second start is tried. Without it the
    // first might be over and the second would rightly be accepted.
    slow.delayMs = 300;
    f.server.route("GET", "/slow.dat", slow);
    f.start("/slow.dat");
    ASSERT_TRUE(f.control.BeginDownload(false));
    EXPECT_FALSE(f.control.BeginDownload(false));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return f.log.ended(); }, 30000));
    EXPECT_EQ(f.log.lines.last(), "Complete 1000") << "the running read went on";
    // One request in all: the refused start never reached the server.
    EXPECT_EQ(f.server.requestsFor("/slow.dat").size(), 1);

    // A fresh control without a folder. Its name stays empty even with an address set, and both
    // ways of starting return false.
    con_HTTP_Download bare;
    EventLog events(bare);
    bare.SetFileURL(f.server.baseUrl() + "/slow.dat");
    EXPECT_EQ(bare.SaveFileName(), "");
    EXPECT_FALSE(bare.BeginDownload(false));
    EXPECT_FALSE(bare.BeginDownload(true));
    // Now the other field is missing: the folder is set and the address empty. The log must stay
    // empty through all three refusals, without even the Complete 0 that a failed start raises.
    bare.SetSaveFilePath(f.dir.path());
    bare.SetFileURL("");
    EXPECT_FALSE(bare.BeginDownload(false));
    EXPECT_TRUE(events.lines.isEmpty());
}

// Each case gives the two flags, the expected events and the one file that may exist afterwards; a
// null name means none. %1 stands for the server's address, which is known only at run time
// because of its port.
TEST(HttpDownload, RedirectsAreRefusedOrFollowedByTheFlags) {
    struct Case {
        const char *name;
        bool failOnRedirect, renameOnRedirect;
        QStringList events;
        const char *savedAs;
    } cases[] = {
        {"refused", true, true, {"Connected", "Error 2 Redirected to %1/real/moved.dat", "Complete 0"}, nullptr},
        {"followed, renamed", false, true,
         {"Connected", "Redirect %1/real/moved.dat", "Connected", "MIME text/html", "FileSize 4", "Begin",
          "Progress", "Complete 4"},
         "moved.dat"},
        {"followed, name kept", false, false,
         {"Connected", "Redirect %1/real/moved.dat", "Connected", "MIME text/html", "FileSize 4", "Begin",
          "Progress", "Complete 4"},
         "asked.dat"},
    };
    for (const Case &c : cases) {
        Fixture f;
        // The redirect carries a body of its own. "FileSize 4" in the followed cases is the length
        // of "data", which shows that this body was not taken for the file.
        f.server.route("GET", "/asked.dat",
                       HttpResponse{302, {}, {{"Location", "/real/moved.dat"}}, "see elsewhere"});
        f.server.route("GET", "/real/moved.dat", HttpResponse::text("data"));
        f.control.SetFailOnRedirect(c.failOnRedirect);
        f.control.SetRenameOnRedirect(c.renameOnRedirect);
        // The rename flag reads true only while redirects are followed: set to (fail true, rename
        // true) it reads false, and set to (false, true) it reads true.
        EXPECT_EQ(f.control.RenameOnRedirect(), !c.failOnRedirect && c.renameOnRedirect) << c.name;
        f.start("/asked.dat");
        f.run();
        QStringList expected;
        for (const QString &e : c.events)
            expected << (e.contains("%1") ? e.arg(f.server.baseUrl()) : e);
        // A kept connection may be reused for the second request.
        QStringList got = f.log.lines;
        // Only the last Connected, the one after the Redirect, is dropped from the expectation.
        // The first must still be there, and the order of the rest stays checked.
        if (expected.count("Connected") == 2 && got.count("Connected") == 1)
            expected.removeAt(expected.lastIndexOf("Connected"));
        EXPECT_EQ(got, expected) << c.name;
        EXPECT_EQ(f.control.RedirectFile(), f.server.baseUrl() + "/real/moved.dat") << c.name;
        // After a refusal the status holds the address that was redirected to; after a followed
        // redirect it is empty again.
        EXPECT_EQ(f.control.ConnectionStatus(), c.failOnRedirect ? f.control.RedirectFile() : QString()) << c.name;
        // The whole folder is listed, so a second file under the other name would fail the case
        // too.
        const QStringList files = QDir(f.dir.path()).entryList(QDir::Files);
        EXPECT_EQ(files, c.savedAs ? QStringList{c.savedAs} : QStringList{}) << c.name;
    }
}

// With redirects followed, the new name comes from the redirect's target. Decoded, the first
// target ends in "../../escaped.dat", the second has the same with backslashes, and the third ends
// in ".." with no file name at all.
TEST(HttpDownload, ARedirectTargetNamedToLeaveTheFolderKeepsTheFileInIt) {
    for (const char *location : {"/x/..%2F..%2Fescaped.dat", "/x/..%5C..%5Cescaped.dat", "/x/.."}) {
        QTemporaryDir outer;
        // The folder lies two levels down, so a name climbing one or two steps would still land
        // inside the temporary directory, where the checks below can find it.
        const QString folder = outer.filePath("a/b");
        ASSERT_TRUE(QDir().mkpath(folder));
        HttpServer server;
        server.route("GET", "/asked.dat", HttpResponse{302, {}, {{"Location", location}}, ""});
        // Answers whatever path the client asks for after the redirect, so the test does not
        // depend on how the client normalizes "..", %2F or %5C in the target.
        server.setFallback([](const testsupport::HttpRequest &) { return HttpResponse::text("data"); });
        con_HTTP_Download d;
        d.ShowErrorBox = false;
        d.SetFailOnRedirect(false);
        d.SetSaveFilePath(folder);
        d.SetFileURL(server.baseUrl() + "/asked.dat");
        EXPECT_TRUE(d.BeginDownload(true)) << location;
        // The chosen name itself does not matter here, only that its parent is the requested
        // folder.
        EXPECT_TRUE(QFileInfo(d.SaveFileName()).absolutePath() == QFileInfo(folder).absoluteFilePath())
            << location << " -> " << d.SaveFileName().toStdString();
        // From a/b, two steps up would give escaped.dat in the outer directory and one step up
        // would give a/escaped.dat; both places are checked.
        EXPECT_FALSE(QFile::exists(outer.filePath("escaped.dat"))) << location;
        EXPECT_FALSE(QFile::exists(outer.filePath("a/escaped.dat"))) << location;
    }
}

// An empty body has its own code, 3. Error pages and broken connections share 99, and the page's
// HTML must not end up in the saved file.
TEST(HttpDownload, EveryFailureRaisesItsErrorThenCompleteZeroAndWritesNothing) {
    struct Case {
        const char *name;
        HttpResponse reply;
        int code;
    } cases[] = {
        {"zero bytes", HttpResponse::text(""), 3},
        {"404 page", HttpResponse{404, {}, {}, "<html>not here</html>"}, 99},
        {"500 page", HttpResponse{500, {}, {}, "<html>broken</html>"}, 99},
        {"reset in the middle of the body",
         HttpResponse{200, {}, {}, bytes(100000), 0, HttpResponse::Mode::CutBody, 5000}, 99},
        {"connection closed without a reply", HttpResponse{200, {}, {}, {}, 0, HttpResponse::Mode::CloseAtOnce}, 99},
    };
    for (const Case &c : cases) {
        Fixture f;
        f.server.route("GET", "/x.dat", c.reply);
        f.start("/x.dat");
        // True even here: the request did start, and the failure comes later through the events.
        EXPECT_TRUE(f.run()) << c.name;
        ASSERT_GE(f.log.lines.size(), 2) << c.name;
        // The error must be the line directly before the last one. What precedes it differs by
        // case, since some fail before a reply arrives and others in the middle of the body.
        EXPECT_TRUE(f.log.lines.at(f.log.lines.size() - 2).startsWith(QString("Error %1").arg(c.code)))
            << c.name << ": " << f.log.lines.join(" | ").toStdString();
        EXPECT_EQ(f.log.lines.last(), "Complete 0") << c.name;
        // Counted as well as compared, because a second Complete 0 earlier in the list would
        // escape a check of the last line alone.
        EXPECT_EQ(f.log.lines.count("Complete 0"), 1) << c.name;
        EXPECT_TRUE(QDir(f.dir.path()).entryList(QDir::Files).isEmpty()) << c.name;
        // A partly read body has moved the percentage up; the failure must set it back to zero.
        EXPECT_EQ(f.control.Percent(), 0.0f) << c.name;
    }
}

// Every file of a folder, hidden ones (a half-written download) included.
QStringList allFiles(const QString &folder) {
    // QDir::Files alone leaves out names that begin with a dot, and System adds entries such as
    // broken links. An empty result therefore means that no temporary file stayed behind either.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// A followed redirect never steps down from https to http.
TEST(HttpDownload, ARedirectFromHttpsDownToHttpIsNotFollowed) {
    testsupport::TempEnv env;
    // The redirect can be judged only once the TLS connection has succeeded, so the test server's
    // own CA file is named before the download begins.
    env.setEnv("VONDREL_CA_FILE", HttpServer::CaFile());
    HttpServer plain;
    plain.route("GET", "/file.dat", HttpResponse::text("plain data"));
    HttpServer secure(true);
    secure.route("GET", "/asked.dat",
                 HttpResponse{302, {}, {{"Location", (plain.baseUrl() + "/file.dat").toLatin1()}}, ""});
    QTemporaryDir dir;
    con_HTTP_Download d;
    EventLog log(d);
    d.ShowErrorBox = false;
    d.SetFailOnRedirect(false);
    d.SetSaveFilePath(dir.path());
    d.SetFileURL(secure.baseUrl() + "/asked.dat");
    EXPECT_FALSE(d.BeginDownload(true));
    ASSERT_GE(log.lines.size(), 2);
    EXPECT_EQ(log.lines.at(log.lines.size() - 2), "Error 99 Redirect not followed: " + plain.baseUrl() + "/file.dat");
    // The plain server saw no request at all: the step down is refused before anything is sent in
    // the clear, not after the reply.
    EXPECT_TRUE(plain.journal().isEmpty());
    EXPECT_EQ(allFiles(dir.path()), QStringList());
}

// Every hostile body ends in an error within the limits. An endless body
// answered 401 or 407 ends at its head, whose status is no file's, well
// before a generous time limit.
TEST(HttpDownload, HostileBodiesEndInTheErrorWithinTheLimitsWithTheLoopLiveAndNothingKept) {
    using testsupport::StreamServer;
    constexpr qint64 kCap = 4 * 1024 * 1024;
    // One hostile peer with the limits it is met with. An empty error means that any message with
    // code 99 will do, since different limits may end different bodies.
    struct Row {
        std::string name;
        StreamServer::Plan plan;
        QByteArray status = "200 OK";
        int timeLimitMs = 3000;
        QString error; // the whole error line, where the row pins it
    };
    std::vector<Row> rows;
    for (const testsupport::HostileBody &c : testsupport::HostileBodies())
        rows.push_back({c.name, c.plan, "200 OK", 3000, QString()});
    // These two get a limit of 30 seconds, while the check below demands an end before 30 seconds.
    // Running into the time limit would therefore fail the row; the status line has to end it, and
    // the exact message confirms that.
    for (const QByteArray &status : {QByteArray("401 Unauthorized"), QByteArray("407 Proxy Authentication Required")})
        rows.push_back({"endless body answered " + status.toStdString(), {StreamServer::Kind::Endless, 0, 0, 1, 50},
                        status, 30000, "Error 99 HTTP " + QString::fromLatin1(status)});
    for (const Row &c : rows) {
        SCOPED_TRACE(c.name);
        StreamServer server(c.plan, c.status);
        QTemporaryDir dir;
        con_HTTP_Download control;
        EventLog log(control);
        control.ShowErrorBox = false;
        // Both limits are set before the start: the size cap stops a fast endless body, and the
        // time limit stops one too slow to reach the cap.
        control.MaxBytes = kCap;
        control.TimeLimitMs = c.timeLimitMs;
        control.SetSaveFilePath(dir.path());
        control.SetFileURL(server.url("/x.dat"));
        // The peak is reset for each row, or the highest use of an earlier row would be charged to
        // this one.
        ASSERT_TRUE(testsupport::ResetPeakMemory());
        const int64_t before = testsupport::ResidentMemory();
        // Watches for gaps in the event loop while the body arrives. A control that read in a
        // blocking loop could meet the size and time limits and still freeze the window.
        testsupport::LoopWatch watch;
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(control.BeginDownload(false));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return log.ended(); }, 60000)) << log.lines.join(" | ").toStdString();
        // Much shorter than the 60 seconds of the wait above, which only keeps a hanging test from
        // running on.
        EXPECT_LT(clock.elapsed(), 30000);
        EXPECT_LT(watch.longestGapMs(), 5000) << "the event loop stalled";
        EXPECT_LT(testsupport::PeakMemory() - before, testsupport::MemoryAllowance(kCap));
        ASSERT_GE(log.lines.size(), 2);
        EXPECT_TRUE(log.lines.at(log.lines.size() - 2).startsWith("Error 99 ")) << log.lines.join(" | ").toStdString();
        if (!c.error.isEmpty()) {
            EXPECT_EQ(log.lines.at(log.lines.size() - 2), c.error);
        }
        EXPECT_EQ(log.lines.last(), "Complete 0");
        EXPECT_EQ(log.lines.count("Complete 0"), 1);
        EXPECT_FALSE(control.Downloading());
        EXPECT_EQ(allFiles(dir.path()), QStringList()) << "nothing of the download is kept";
        // The peer's connection ends: the socket is no longer read.
        EXPECT_TRUE(testsupport::WaitUntil([&] { return server.connectionsEnded() == server.requests(); }, 20000));
        // The peer counts what it handed to its socket, including bytes still in buffers that the
        // control never read. Hence the 32 MiB of slack: 36 MiB in all for a 4 MiB cap.
        EXPECT_LT(server.bodyBytesSent(), kCap + 32 * 1024 * 1024);
        EXPECT_LT(server.largestConnectionBytes(), kCap + 32 * 1024 * 1024);
    }
}

// Without an overall limit, a peer that stops sending (or never sends a
// byte of the body) ends the download at the stall limit, and one that sends
// slowly but steadily goes on past it to the end.
TEST(HttpDownload, AStallEndsTheDownloadAndASlowSteadyPeerGoesOnPastTheStallLimit) {
    using testsupport::StreamServer;
    constexpr int kStallMs = 500;
    // The last two numbers of a plan are the bytes per piece and the pause in ms. The steady peer
    // sends 200000 bytes as ten pieces 200 ms apart: no gap reaches the 500 ms limit, yet the
    // whole takes longer than that. The others then pause for ten minutes, which only the stall
    // limit can cut short.
    struct Case {
        const char *name;
        StreamServer::Plan plan;
        bool kept;
    } cases[] = {
        {"slow and steady", {StreamServer::Kind::Drip, 200000, 0, 20000, 200}, true},
        {"stalled after 100 000 bytes", {StreamServer::Kind::Drip, 200000, 0, 100000, 600000}, false},
        {"silent after its head", {StreamServer::Kind::Drip, 200000, 0, 0, 600000}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StreamServer server(c.plan);
        QTemporaryDir dir;
        con_HTTP_Download control;
        EventLog log(control);
        control.ShowErrorBox = false;
        // Zero switches the overall limit off, so a failure here can come only from the stall
        // limit.
        control.TimeLimitMs = 0;
        control.StallLimitMs = kStallMs;
        control.SetSaveFilePath(dir.path());
        control.SetFileURL(server.url("/x.dat"));
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(control.BeginDownload(false));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return log.ended(); }, 60000)) << log.lines.join(" | ").toStdString();
        if (c.kept) {
            EXPECT_EQ(log.lines.last(), "Complete 200000") << log.lines.join(" | ").toStdString();
            // More than 1500 ms must have passed, which proves that the stall limit is counted
            // anew as data arrives and not once from the start.
            EXPECT_GT(clock.elapsed(), 3 * kStallMs);
            QFile file(dir.path() + "/x.dat");
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), StreamServer::Body(200000));
        } else {
            ASSERT_GE(log.lines.size(), 2);
            // The limit of 500 ms is reported in seconds, as 0.5.
            EXPECT_EQ(log.lines.at(log.lines.size() - 2), "Error 99 No data for 0.5 seconds")
                << log.lines.join(" | ").toStdString();
            EXPECT_EQ(log.lines.last(), "Complete 0");
            EXPECT_EQ(allFiles(dir.path()), QStringList());
            EXPECT_LT(clock.elapsed(), 20000);
        }
    }
}

TEST(HttpDownload, AFileUpToTheByteLimitIsKeptWholeAndOneByteMoreIsRefused) {
    using testsupport::StreamServer;
    // The limit is inclusive: 3145728 bytes are kept and 3145729 refused.
    for (const qint64 size : {qint64(3 * 1024 * 1024), qint64(3 * 1024 * 1024 + 1)}) {
        StreamServer server({StreamServer::Kind::File, size});
        QTemporaryDir dir;
        con_HTTP_Download control;
        EventLog log(control);
        control.ShowErrorBox = false;
        control.MaxBytes = 3 * 1024 * 1024;
        control.SetSaveFilePath(dir.path());
        control.SetFileURL(server.url("/x.dat"));
        EXPECT_EQ(control.BeginDownload(true), size == control.MaxBytes) << size;
        if (size == control.MaxBytes) {
            EXPECT_EQ(log.lines.last(), QString("Complete %1").arg(size));
            EXPECT_EQ(readFile(dir.filePath("x.dat")), StreamServer::Body(size));
            EXPECT_EQ(allFiles(dir.path()), QStringList{"x.dat"});
        } else {
            // The message says "announced": the refusal rests on the length given in the reply's
            // head, so the body need not be read up to the limit first. mid() takes the last two
            // lines.
            EXPECT_EQ(log.lines.mid(log.lines.size() - 2),
                      QStringList({"Error 99 Reply too large: 3145729 bytes announced", "Complete 0"}));
            EXPECT_EQ(allFiles(dir.path()), QStringList());
        }
    }
}

// The link to a file stands for a name already taken in the folder, which the download may
// replace. A link in place of the folder would move the write elsewhere, so it is refused.
TEST(HttpDownload, ALinkAtTheFileIsReplacedAndALinkForTheFolderIsRefusedTheirTargetsUntouched) {
    QTemporaryDir dir;
    const QString outside = dir.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    writeFile(outside + "/victim.dat", "keep me");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("folder")));
    ASSERT_EQ(::symlink(QFile::encodeName(outside + "/victim.dat").constData(),
                        QFile::encodeName(dir.filePath("folder/to-file.dat")).constData()), 0);
    // A link whose target does not exist. Opening it for writing would create none.dat outside the
    // folder, which the loop checks for.
    ASSERT_EQ(::symlink(QFile::encodeName(outside + "/none.dat").constData(),
                        QFile::encodeName(dir.filePath("folder/dangling.dat")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(dir.filePath("linked")).constData()),
              0);
    HttpServer server;
    server.setFallback([](const testsupport::HttpRequest &) { return HttpResponse::text("fresh"); });
    struct Case {
        const char *folder, *name;
        bool saved;
    } cases[] = {
        {"folder", "to-file.dat", true},
        {"folder", "dangling.dat", true},
        {"linked", "victim.dat", false},
    };
    // After each case the outside file must be unchanged. The third case asks for the very name
    // victim.dat, so writing through the linked folder would replace "keep me" with "fresh".
    for (const Case &c : cases) {
        con_HTTP_Download d;
        EventLog log(d);
        d.ShowErrorBox = false;
        d.SetSaveFilePath(dir.filePath(c.folder));
        d.SetFileURL(server.baseUrl() + "/" + c.name);
        EXPECT_EQ(d.BeginDownload(true), c.saved) << c.name;
        EXPECT_EQ(readFile(outside + "/victim.dat"), "keep me") << c.name;
        EXPECT_FALSE(QFile::exists(outside + "/none.dat")) << c.name;
        if (c.saved) {
            // A plain file now stands where the link was, so the link itself was replaced and not
            // followed.
            EXPECT_FALSE(QFileInfo(dir.filePath(QString(c.folder) + "/" + c.name)).isSymLink()) << c.name;
            EXPECT_EQ(readFile(dir.filePath(QString(c.folder) + "/" + c.name)), "fresh") << c.name;
        } else {
            EXPECT_TRUE(log.lines.at(log.lines.size() - 2).startsWith("Error 4 ")) << log.lines.join(" | ").toStdString();
            EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::Hidden), QStringList{"victim.dat"});
        }
    }
}

TEST(HttpDownload, AFolderThatCannotTakeTheFileEndsWithErrorFour) {
    Fixture f;
    f.server.route("GET", "/x.dat", HttpResponse::text("data"));
    // Set before start(), because the save name is put together from the folder when the address
    // is set.
    f.control.SetSaveFilePath(f.dir.filePath("no/such/folder"));
    f.start("/x.dat");
    f.run();
    ASSERT_GE(f.log.lines.size(), 2);
    const QString error = f.log.lines.at(f.log.lines.size() - 2);
    EXPECT_TRUE(error.startsWith("Error 4 ")) << error.toStdString();
    // The message closes with the full path in brackets, so the user can see which file could not
    // be written.
    EXPECT_TRUE(error.endsWith("[" + f.dir.filePath("no/such/folder/x.dat") + "]")) << error.toStdString();
    EXPECT_EQ(f.log.lines.last(), "Complete 0");

    // Root may write regardless of permission bits, so the second half would prove nothing there
    // and is left out with a note.
    if (::geteuid() == 0) {
        std::printf("read-only folder case left out: root writes into any folder\n");
        return;
    }
    Fixture g;
    g.server.route("GET", "/x.dat", HttpResponse::text("data"));
    // Read and execute without write: the folder can be entered and listed, but no file can be
    // created in it.
    QFile::setPermissions(g.dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    g.start("/x.dat");
    g.run();
    // Write permission comes back before the check, so the temporary directory can clear its
    // contents whether or not the expectation holds.
    QFile::setPermissions(g.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(g.log.lines.at(g.log.lines.size() - 2).startsWith("Error 4 "));
}

TEST(HttpDownload, AnAddressThatIsNoWebAddressFailsToStartWithTheInternalErrorBox) {
    Fixture f;
    f.control.ShowErrorBox = true;
    QStringList boxes;
    QTimer closer;
    // The error box is modal and holds up BeginDownload until it is closed. The timer goes on
    // firing inside the box's own event loop, notes title and text, and accepts it; without this
    // the test would hang. It must be running before the start.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes << box->windowTitle() + "|" + box->text();
            box->accept();
        }
    });
    closer.start(20);
    f.control.SetFileURL("file:///etc/passwd");
    EXPECT_FALSE(f.control.BeginDownload(false));
    // Unlike an unset field, a wrong scheme is not refused silently: it raises error 1 and
    // Complete 0, although BeginDownload returns false.
    EXPECT_EQ(f.log.lines, QStringList({"Error 1 Not an http or https address: file:///etc/passwd", "Complete 0"}));
    EXPECT_EQ(boxes, QStringList({"Internal Error: 1|1Error: \r\nNot an http or https address: file:///etc/passwd"}));

    // The same failure with boxes off and with waiting on: the two events still come, but no box
    // opens.
    f.control.ShowErrorBox = false;
    boxes.clear();
    f.log.lines.clear();
    f.control.SetFileURL("ftp://127.0.0.1/x");
    EXPECT_FALSE(f.control.BeginDownload(true));
    EXPECT_EQ(f.log.lines.size(), 2);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST(HttpDownload, CancelEndsARunningReadAndDoesNothingWhenIdle) {
    Fixture f;
    f.server.route("GET", "/never", HttpResponse{200, {}, {}, {}, 0, HttpResponse::Mode::NeverAnswer});
    // With nothing running a cancel must raise no event, not even Canceled.
    f.control.CancelDownload();
    EXPECT_TRUE(f.log.lines.isEmpty());
    f.start("/never");
    ASSERT_TRUE(f.control.BeginDownload(false));
    // Waits until the server holds the request, so that the cancel meets a read truly under way
    // and not one still connecting.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !f.server.requestsFor("/never").isEmpty(); }, 30000));
    f.control.CancelDownload();
    // Checked with no event loop run in between: Canceled is raised, and Downloading cleared,
    // before CancelDownload returns.
    EXPECT_EQ(f.log.lines.last(), "Canceled");
    EXPECT_FALSE(f.control.Downloading());
    // The condition is never true, so this simply lets events run for 200 ms, giving a late Error
    // or Complete the chance to show itself.
    testsupport::WaitUntil([] { return false; }, 200);
    EXPECT_EQ(f.log.lines.last(), "Canceled") << "nothing follows a cancel";
    EXPECT_TRUE(QDir(f.dir.path()).entryList(QDir::Files).isEmpty());
}

// A name is worked out from the folder and the last part of the address, and a trailing slash on
// the folder is not doubled. A given name wins and may lie elsewhere, but without a folder or an
// address the name reads empty even when one was given.
TEST(HttpDownload, SaveFileNameFollowsTheAddressAndFolder) {
    struct Case {
        const char *url, *folder, *given, *expected;
    } cases[] = {
        {"http://h/a/b.dat", "/t", "", "/t/b.dat"},
        {"http://h/a/b.dat", "/t/", "", "/t/b.dat"},
        {"http://h/a/b.dat", "/t", "/elsewhere/kept.dat", "/elsewhere/kept.dat"},
        {"http://h/a/b.dat", "", "/elsewhere/kept.dat", ""},
        {"", "/t", "/elsewhere/kept.dat", ""},
        {"b.dat", "/t", "", "/t/b.dat"},
    };
    for (const Case &c : cases) {
        con_HTTP_Download d;
        d.SetFileURL(c.url);
        d.SetSaveFilePath(c.folder);
        if (*c.given)
            d.SetSaveFileName(c.given);
        // The address is set a second time, after folder and name: a given name must survive this,
        // and an empty one is worked out now that the folder is known.
        d.SetFileURL(c.url);
        EXPECT_EQ(d.SaveFileName(), c.expected) << c.url << " " << c.folder << " " << c.given;
    }
}

TEST(HttpDownload, PropertiesPersistInTheHostsStoreWithTheirDefaults) {
    QWidget host;
    con_HTTP_Download d(&host);
    // Reading from an empty bag leaves each property at its default, which is what a host without
    // stored values would see.
    ui::PropertyBag empty;
    d.ReadProperties(empty);
    EXPECT_EQ(d.BackColor(), 0x8000000F);
    EXPECT_EQ(d.ForeColor(), 0x80000012);
    EXPECT_TRUE(d.Enabled());
    EXPECT_EQ(d.BorderStyle(), 1);
    EXPECT_TRUE(d.FailOnRedirect());
    EXPECT_FALSE(d.RenameOnRedirect()) << "reads True only with FailOnRedirect off";
    EXPECT_TRUE(d.ShowProgress());
    EXPECT_EQ(d.Font(), host.font());

    // Each setter announces its own property, in the order of the calls. SaveFileName is not
    // announced, though setting the address and folder may change it.
    QStringList changed;
    QObject::connect(&d, &con_HTTP_Download::PropertyChanged, [&](const QString &n) { changed << n; });
    d.SetFailOnRedirect(false);
    d.SetShowProgress(false);
    d.SetFileURL("http://h/x.dat");
    d.SetSaveFilePath("/t");
    d.SetBorderStyle(0);
    d.SetForeColor(255);
    EXPECT_EQ(changed, QStringList({"FailOnRedirect", "ShowProgress", "FileURL", "SaveFilePath", "BorderStyle",
                                    "ForeColor"}));
    ui::PropertyBag bag;
    d.WriteProperties(bag);
    // A second control reads the bag back. The values written differ from the defaults, so a match
    // can only come from the bag.
    con_HTTP_Download e(&host);
    e.ReadProperties(bag);
    EXPECT_FALSE(e.FailOnRedirect());
    // Was never set: it is true by default and was merely hidden while FailOnRedirect was on.
    EXPECT_TRUE(e.RenameOnRedirect());
    EXPECT_FALSE(e.ShowProgress());
    EXPECT_EQ(e.FileURL(), "http://h/x.dat");
    EXPECT_EQ(e.SaveFilePath(), "/t");
    EXPECT_EQ(e.SaveFileName(), "") << "read properties do not work the name out";
    EXPECT_EQ(e.BorderStyle(), 0);
    EXPECT_EQ(e.ForeColor(), 255);
}

TEST(HttpDownload, TheBarCoversItsShareOfTheInnerWidthInTheForeColour) {
    QTemporaryDir dir;
    HttpServer server;
    server.route("GET", "/half", HttpResponse{200, {}, {}, bytes(1000), 0, HttpResponse::Mode::CutBody, 500});
    con_HTTP_Download d;
    d.ShowErrorBox = false;
    // 102 pixels less a border of one pixel on each side leave 100 inside, so one pixel stands for
    // one percent.
    d.resize(102, 12);
    d.SetForeColor(vb::RGB(255, 0, 0));
    d.SetBackColor(vb::RGB(0, 0, 255));
    QImage at;
    // The picture has to be taken inside the event: the body is cut after 500 of 1000 bytes, and
    // the failure that follows empties the bar. Only the first event past 0.4 is kept.
    QObject::connect(&d, &con_HTTP_Download::DLProgress, [&](float p, qint64, qint64) {
        if (p > 0.4f && at.isNull())
            at = d.grab().toImage();
    });
    d.SetSaveFilePath(dir.path());
    d.SetFileURL(server.baseUrl() + "/half");
    d.BeginDownload(true);
    // Fails here if no progress past 0.4 was ever reported, since a null image has no pixels to
    // check.
    ASSERT_FALSE(at.isNull());
    // 500 of 1000 bytes: 50 of the 100 inner pixels.
    EXPECT_EQ(at.pixelColor(1 + 49, 5), QColor(255, 0, 0));
    // The bar covers x = 1 to 50 in the fore colour, so x = 51 is the first pixel of the back
    // colour.
    EXPECT_EQ(at.pixelColor(1 + 50, 5), QColor(0, 0, 255));
    EXPECT_EQ(d.Percent(), 0.0f) << "the failure cleared the bar";
}

// A large file downloads whole while, at the same time, a login POST to the
// same port at another loopback address gets a 401 whose body never ends:
// the login's transfer is cut at its limit on its own connection, and the
// download's connection is never touched.
TEST(HttpDownload, ALargeFileComesWholeBesideAnEndlessChallengeOnTheSamePort) {
    using testsupport::StreamServer;
    constexpr qint64 kFileBytes = 200LL * 1000 * 1000;
    constexpr qint64 kLoginCap = 4 * 1024 * 1024;
    // Listens on a second loopback address, so that the file server below can take the same port
    // number on 127.0.0.1. Address and port together tell the two apart.
    StreamServer hostile({StreamServer::Kind::Endless}, "401 Unauthorized",
                         "WWW-Authenticate: Basic realm=\"x\"\r\n", "127.0.0.2");
    ASSERT_TRUE(hostile.isListening());
    // 1 MiB every 5 ms: a second at least, so that the login runs beside it.
    StreamServer file({StreamServer::Kind::Drip, kFileBytes, 0, 1024 * 1024, 5}, "200 OK", QByteArray(), "127.0.0.1",
                      hostile.port());
    // The port was free on the other address but may be in use on this one. That says nothing
    // about the control, so the test is skipped and not failed.
    if (!file.isListening())
        GTEST_SKIP() << "port " << hostile.port() << " is taken on 127.0.0.1";
    QTemporaryDir dir;
    con_HTTP_Download control;
    EventLog log(control);
    control.ShowErrorBox = false;
    // Twice the file's size and no time limit, so neither of the download's own limits can end it.
    control.MaxBytes = 2 * kFileBytes;
    control.TimeLimitMs = 0;
    control.SetSaveFilePath(dir.path());
    control.SetFileURL(file.url("/big.dat"));
    platform::InetControl login;
    login.MaxReplyBytes = kLoginCap;
    QSignalSpy loginEnded(&login, &platform::InetControl::Finished);
    bool downloadingWhenLoginEnded = false;
    // Notes the state at the moment the login ends. Asking after the wait would be too late, as
    // both transfers are over by then.
    QObject::connect(&login, &platform::InetControl::Finished, [&] { downloadingWhenLoginEnded = control.Downloading(); });

    ASSERT_TRUE(testsupport::ResetPeakMemory());
    const int64_t before = testsupport::ResidentMemory();
    ASSERT_TRUE(control.BeginDownload(false));
    // The login starts only once bytes of the file are flowing, so that the two overlap. A
    // download that fails early also ends this wait.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return file.bodyBytesSent() > 0 || log.ended(); }, 60000));
    ASSERT_TRUE(login.Execute(hostile.url("/login"), "POST", "user=jan&password=secret"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !loginEnded.isEmpty() && log.ended(); }, 600000))
        << log.lines.join(" | ").toStdString();

    EXPECT_EQ(login.ResponseInfo(), "Reply too large");
    EXPECT_TRUE(downloadingWhenLoginEnded) << "the two did not run side by side";
    EXPECT_EQ(log.lines.last(), QString("Complete %1").arg(kFileBytes)) << log.lines.join(" | ").toStdString();
    QFile saved(dir.filePath("big.dat"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.size(), kFileBytes);
    // The file is hashed from the device and never loaded whole: the peak memory is measured
    // further down, and 200 MB held here would spoil it.
    QCryptographicHash got(QCryptographicHash::Md5), expected(QCryptographicHash::Md5);
    got.addData(&saved);
    // Builds the expected hash by repeating the server's pattern; the last round takes only the
    // kFileBytes - at bytes still missing.
    for (qint64 at = 0; at < kFileBytes; at += StreamServer::Pattern().size())
        expected.addData(StreamServer::Pattern().left(qsizetype(std::min<qint64>(StreamServer::Pattern().size(),
                                                                                   kFileBytes - at))));
    EXPECT_EQ(got.result(), expected.result()) << "the file came with other bytes than were sent";
    EXPECT_TRUE(testsupport::WaitUntil([&] { return hostile.connectionsEnded() == hostile.requests(); }, 20000));
    EXPECT_LT(hostile.largestConnectionBytes(), kLoginCap + 32 * 1024 * 1024);
    // The allowance is worked out from the login's 4 MiB cap, not from the file's size, so the
    // download has to go to disk as it arrives and not gather in memory.
    EXPECT_LT(testsupport::PeakMemory() - before, testsupport::MemoryAllowance(kLoginCap));
    std::printf("200 MB beside an endless 401: %lld KB on the 401's connection, %lld KB more memory at the peak, "
                "the file in %.2f s\n",
                static_cast<long long>(hostile.largestConnectionBytes() / 1024),
                static_cast<long long>((testsupport::PeakMemory() - before) / 1024), control.TotalDuration());
}
