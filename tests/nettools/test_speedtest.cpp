// The speed test against a real server on 127.0.0.1 (set-up document, a
// paced test file, an upload sink, the result endpoint): manual runs through
// the window, the daily run through the timer with its own clock and idle
// source, the failures that end a run, and the log, grid, units and
// subscription list of the window.
#include "core/context.h"
#include "core/debuglog.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "nettools/frmspeedtest.h"
#include "nettools/httpdownload.h"
#include "nettools/speedtest_data.h"
#include "nettools/speedtest_schedule.h"
#include "platform/registry.h"
#include "platform/termination.h"
#include "support/hostile.h"
#include "support/processes.h"
#include "support/httpserver.h"
#include "support/streamserver.h"
#include "support/tempenv.h"
#include "ui/velnorbutton.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QTableWidget>
#include <QTimer>
#include <QUrlQuery>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <thread>
#include <vector>

using namespace nettools;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::HttpServer;

namespace {

// Contains characters that have a meaning in a query or in percent encoding, and a non-ASCII
// letter, so a missed encoding step would change what the server receives.
const QString kPassword = QStringLiteral("p&ss=wörd#+%");
// The two pauses of the server give the measured speeds an upper bound that a test can compute.
constexpr int kFileDelayMs = 200;
constexpr int kUploadDelayMs = 60;

// A set day and time that runs on with real time (the waits of the test
// count on it).
class FixedClock : public core::Clock {
public:
    FixedClock() { started.start(); }
    QDateTime now() const override { return when.addMSecs(started.elapsed()); }
    // A test may move this base while the clock runs on. It starts on a full minute, so a run has
    // 60 seconds before its time stamp would change to 10:16.
    QDateTime when{QDate(2026, 12, 6), QTime(10, 15)};
    QElapsedTimer started;
};

QByteArray testFile() {
    QByteArray b(static_cast<int>(kTestFileBytes), Qt::Uninitialized);
    // 31 is odd, so the pattern passes through all 256 byte values before it repeats.
    for (int i = 0; i < b.size(); ++i)
        b[i] = static_cast<char>((i * 31) & 0xFF);
    return b;
}

// The hex digits come out in lower case, and that matters: the run rejects the same digest in
// upper case.
QString md5Of(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Message boxes shown meanwhile, as "title|text", each closed at once.
struct BoxWatcher {
    QStringList boxes;
    QTimer timer;
    BoxWatcher() {
        // A message box runs an event loop of its own and would hold up the click under test. The
        // timer keeps firing inside that loop, notes the box and accepts it.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxes << box->windowTitle() + "|" + box->text();
                box->accept();
            }
        });
        timer.start(10);
    }
};

// One user with a store, data folder, cache folder, clock and the server.
struct Site {
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    FixedClock clock;
    HttpServer server;
    QByteArray file = testFile();
    // Computed from `file`, which must therefore stay declared above it.
    QString digest = md5Of(file);
    QString uploadUrl;
    QString downloadUrl;
    QByteArray resultReply = "<vondrel><idSubscription>7</idSubscription><subscription>Fiber 100</subscription></vondrel>";
    // A peer of the case's own, when it needs one.
    std::unique_ptr<testsupport::StreamServer> peer;

    Site() {
        // Puts the cache folder inside the temporary one, so cachedFiles() sees only what this
        // Site's runs left behind.
        env.setEnv("XDG_CACHE_HOME", env.root() + "/cache");
        context->clock = &clock;
        core::SettingsValues &s = context->settings;
        s.SpeedTestSize = "0";
        // "999" marks an unknown subscription: the report leaves it out, and the run takes over
        // the one the server names.
        s.SpeedTestSubscriptionID = "999";
        s.SpeedTestSubscriptionName = "Unknown";
        s.SpeedTestAuto = "1";
        s.PremiumLogin = "jan peeters";
        s.PremiumPassword = kPassword;
        // "0" means the traffic is given in KB/s. The speeds 3 and 1 set below count as a quiet
        // line, so they do not hold back the daily timer.
        s.NetworkSpeed = "0";
        context->traffic.DownloadSpeed = "3";
        context->traffic.UploadSpeed = "1";
        // The debug log masks registered secrets; the manual run checks that this one does not
        // appear there.
        core::RegisterDebugSecret(kPassword);
        // The base address names its scheme, so the pages are asked for over plain http; a bare
        // host name would be asked over https.
        core::SaveRegSetting("Server", server.baseUrl(), "Hosts");
        downloadUrl = server.baseUrl() + "/files/1024.dat";
        uploadUrl = server.baseUrl() + "/speedtest/upload.php";
        HttpResponse paced = HttpResponse::text(file, "application/octet-stream");
        paced.delayMs = kFileDelayMs;
        server.route("GET", "/files/1024.dat", paced);
        HttpResponse sink = HttpResponse::text("ok");
        sink.delayMs = kUploadDelayMs;
        server.route("POST", "/speedtest/upload.php", sink);
        // A handler instead of a ready answer: it reads resultReply at each request, so a test can
        // change the reply after the Site is built. It captures this, so a Site must stay where it
        // was created.
        server.route("GET", "/speedtest/result.php", [this](const HttpRequest &) { return HttpResponse::text(resultReply); });
        // Comes last because the document quotes the download and upload addresses set above.
        serveSetup(setupDocument());
    }

    // Built from the members as they are now. A test that changes downloadUrl, uploadUrl or digest
    // must call serveSetup again, or the server keeps handing out the old document.
    QString setupDocument() const {
        QString doc = "<vondrel><provider>Telenet</provider>"
                      "<512><url>" + server.baseUrl() + "/files/512.dat</url><aid>0123</aid></512>"
                      "<1024><url>" + downloadUrl + "</url><aid>" + digest + "</aid></1024>"
                      "<put><url>" + uploadUrl + "</url></put>";
        // arg() fills each %1 at once, so i = 2 gives <ping2> with "Host 2" and 10.9.9.2. These
        // addresses serve as keys for fakePing.
        for (int i = 0; i < 5; ++i)
            doc += QString("<ping%1><name>Host %1</name><value>10.9.9.%1</value></ping%1>").arg(i);
        return doc + "</vondrel>";
    }
    void serveSetup(const QString &doc) { server.route("GET", "/speedtest/data.php", HttpResponse::text(doc.toUtf8())); }

    QString logPath() const { return env.dataFolder() + "/PELLOR-SpeedTest.log"; }
    // Hidden files are listed as well, so a partial download under a dot name would not go
    // unnoticed.
    QStringList cachedFiles() const {
        return QDir(env.root() + "/cache/vondrel").entryList(QDir::Files | QDir::Hidden);
    }
    // A log that does not exist reads as empty.
    QByteArray log() const {
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeLog(const QByteArray &bytes) {
        QDir().mkpath(env.dataFolder());
        QFile f(logPath());
        // A failed ASSERT leaves only this function, not the test that called it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString stored(const QString &name) const { return core::GetRegSetting(name, "SpeedTest"); }
};

// Pings answered by two of the five targets: 30 ms / 0 % and 41 ms / 20 %.
PingResult fakePing(const QString &host) {
    // The run averages the targets that answered: (30 + 41) / 2 is cut to 35 ms and (0 + 20) / 2
    // gives 10 %, the figures the tests below look for.
    if (host == "10.9.9.0")
        return {30, 0};
    if (host == "10.9.9.1")
        return {41, 20};
    // The mark of a target that gave no answer; it does not enter the average.
    return {999, 100};
}

struct Window {
    QWidget main;
    // Declared after `main` and so destroyed before it, because the form enables and disables that
    // window.
    frmSpeedTest form;
    Window() {
        // Set before the window is opened, so that no run can send real pings.
        form.Ping = fakePing;
        form.OpenFrom(&main);
    }
};

// The line of the log written by the last run, split.
QStringList lastLine(const QByteArray &log) {
    // The log ends with a line end, so the split leaves an empty last element and the wanted line
    // is the one before it. An empty log asks for index -1, for which value() returns an empty
    // array.
    const QList<QByteArray> lines = log.split('\n');
    return QString::fromLatin1(lines.value(lines.size() - 2)).trimmed().split(';');
}

} // namespace

TEST(SpeedTest, AManualRunMeasuresLogsReportsAndAdoptsTheSubscription) {
    Site site;
    const QByteArray older = "01/12/2026 09:00;8000;900;20\r\n02/12/2026 09:30;8100;910;21\r\n";
    site.writeLog(older);
    // The debug log is read at the end of this test, so the mode has to be on before the run.
    core::ctx().app.DebugMode = true;
    Window w;
    // While the speed test window is open the main window is locked; closing it gives it back.
    EXPECT_FALSE(w.main.isEnabled());
    EXPECT_EQ(w.form.Grid->rowCount(), 2);
    BoxWatcher boxes;

    // Returns only when the whole run is over, so the checks can follow without waiting.
    w.form.cmdOK_Click();

    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join("\n").toStdString();
    // The log: older lines byte for byte, one line appended.
    const QByteArray log = site.log();
    ASSERT_TRUE(log.startsWith(older));
    EXPECT_EQ(log.count("\r\n"), 3);
    const QStringList line = lastLine(log);
    ASSERT_EQ(line.size(), 4);
    EXPECT_EQ(line[0], "06/12/2026 10:15");
    const int down = line[1].toInt(), up = line[2].toInt();
    // Bounded by the server's own pacing: the file takes at least 200 ms,
    // the five uploads at least 5 x 60 ms.
    EXPECT_GT(down, 0);
    // 1,024,000 bytes are 8000 kilobits; in no less than 0.2 seconds that is at most 40,000 Kbps.
    EXPECT_LE(down, 1024000.0 * 8 / 1024 / (kFileDelayMs / 1000.0));
    EXPECT_GT(up, 0);
    // 204,800 bytes are 1600 kilobits; over at least 0.3 seconds that is at most 5333 Kbps.
    EXPECT_LE(up, 204800.0 * 8 / 1024 / (5 * kUploadDelayMs / 1000.0));
    EXPECT_EQ(line[3], "35");

    // Five uploads of 40,960 spaces.
    const QList<HttpRequest> uploads = site.server.requestsFor("/speedtest/upload.php");
    // Five times 40,960 bytes make the 204,800 that the bound above is computed from.
    ASSERT_EQ(uploads.size(), 5);
    EXPECT_EQ(uploads[0].body, QByteArray(40960, ' '));

    // The report: keys in order, no subid while it is "999", the account encoded.
    const QList<HttpRequest> reports = site.server.requestsFor("/speedtest/result.php");
    ASSERT_EQ(reports.size(), 1);
    // The raw bytes are kept, since only they show the order of the keys and the encoding as sent.
    const QByteArray query = reports[0].query;
    QStringList keys;
    for (const QByteArray &pair : query.split('&'))
        keys << QString::fromLatin1(pair.left(pair.indexOf('=')));
    EXPECT_EQ(keys, QStringList({"down", "up", "pingms", "pingloss", "pellor_usr", "pellor_pwd"}));
    const QUrlQuery q(QString::fromLatin1(query));
    EXPECT_EQ(q.queryItemValue("down"), line[1]);
    EXPECT_EQ(q.queryItemValue("up"), line[2]);
    EXPECT_EQ(q.queryItemValue("pingms"), "35");
    EXPECT_EQ(q.queryItemValue("pingloss"), "10");
    // In its default form queryItemValue leaves some sequences encoded. Taking the value fully
    // encoded and decoding it once gives the exact text.
    EXPECT_EQ(QUrl::fromPercentEncoding(q.queryItemValue("pellor_usr", QUrl::FullyEncoded).toLatin1()), "jan peeters");
    EXPECT_EQ(QUrl::fromPercentEncoding(q.queryItemValue("pellor_pwd", QUrl::FullyEncoded).toLatin1()), kPassword);

    // The subscription the server named, taken and stored.
    EXPECT_EQ(core::ctx().settings.SpeedTestSubscriptionID, "7");
    EXPECT_EQ(core::ctx().settings.SpeedTestSubscriptionName, "Fiber 100");
    // The new subscription must be in the registry too, not only in the settings in memory.
    EXPECT_EQ(site.stored("SpeedTestSubscriptionID"), "7");
    EXPECT_EQ(site.stored("SpeedTestSubscriptionName"), "Fiber 100");

    // The window after the run.
    EXPECT_EQ(w.form.lblSpeed[4]->text(), "Ping: 35 ms (10% Packet Loss)");
    EXPECT_TRUE(w.form.lblSpeed[2]->text().startsWith("Downstream: " + line[1] + " Kbps ("));
    EXPECT_TRUE(w.form.lblSpeed[3]->text().startsWith("Upstream: " + line[2] + " Kbps ("));
    EXPECT_FALSE(w.form.lblSpeed[2]->isHidden());
    EXPECT_TRUE(w.form.lblSpeed[5]->isHidden());
    EXPECT_TRUE(w.form.prgSpeedTest->isHidden());
    EXPECT_TRUE(w.form.cmdOK->isEnabled());
    EXPECT_TRUE(w.form.cmdClipboard->isEnabled());
    EXPECT_EQ(w.form.Grid->rowCount(), 3);
    EXPECT_EQ(w.form.Grid->item(0, 0)->text(), "06/12/2026 10:15") << "newest first";
    EXPECT_EQ(w.form.Grid->item(0, 1)->text(), line[1] + " Kbps");
    EXPECT_EQ(w.form.Grid->item(0, 3)->text(), "35 ms");
    EXPECT_EQ(w.form.TestProvider, "Telenet");

    // The test file went to the private cache folder.
    const QString cache = site.env.root() + "/cache/vondrel";
    EXPECT_TRUE(QFile::exists(cache + "/1024_0.dat"));
    // The folder must be closed to others: no reading by the group or by other users, and no
    // entering by other users.
    EXPECT_EQ(QFile::permissions(cache) & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);

    // The debug log carries the report with the password masked.
    QFile debug(core::DebugLogPath());
    ASSERT_TRUE(debug.open(QIODevice::ReadOnly));
    const QByteArray debugText = debug.readAll();
    EXPECT_TRUE(debugText.contains("result.php?down="));
    EXPECT_TRUE(debugText.contains("********"));
    // "p%26ss" is how the password starts inside the query, so the mask has to cover the encoded
    // form as well as the plain one.
    EXPECT_FALSE(debugText.contains("p%26ss")) << debugText.toStdString();

    // The clipboard.
    w.form.cmdClipboard_Click();
    // The heading names the time and provider of the run, followed by the three result labels as
    // the window shows them.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "Vondrel Speedtest (06/12/2026 10:15) / Provider: Telenet\r\n" + w.form.lblSpeed[2]->text() + "\r\n" +
                  w.form.lblSpeed[3]->text() + "\r\n" + w.form.lblSpeed[4]->text());

    // Closing hides the window and gives the main window back.
    w.form.cmdClose_Click();
    EXPECT_TRUE(w.form.isHidden());
    EXPECT_TRUE(w.main.isEnabled());
}

TEST(SpeedTest, TheDailyTimerRunsOneQuietTestWithoutBoxesAndAdoptsTheSubscriptionOnce) {
    Site site;
    site.resultReply = "<idSubscription>0</idSubscription><subscription>None</subscription>";
    frmSpeedTest form;
    form.Ping = fakePing;
    BoxWatcher boxes;
    int runs = 0;
    auto run = [&] {
        ++runs;
        // The argument true asks for the automatic kind of run, which shows neither the window nor
        // message boxes.
        form.PerformSpeedTest(true);
    };
    // Takes the place of the idle measurement: each tick adds one minute to the counter it is
    // given.
    auto idle = [](int32_t &counter) { ++counter; };
    for (int minute = 1; minute <= 15; ++minute)
        SpeedTestTimerTick(idle, run);
    EXPECT_EQ(runs, 0) << "not before more than 15 idle minutes";
    // The sixteenth tick brings the counter to 16, the first value above the limit of 15.
    SpeedTestTimerTick(idle, run);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(lastLine(site.log()).value(3), "35");
    EXPECT_EQ(core::ctx().settings.SpeedTestLastRun, "06/12/2026");
    EXPECT_EQ(site.stored("SpeedTestLastRun"), "06/12/2026");
    // "0" is kept in memory and stored as "999"; it is not asked again.
    EXPECT_EQ(core::ctx().settings.SpeedTestSubscriptionID, "0");
    EXPECT_EQ(site.stored("SpeedTestSubscriptionID"), "999");
    EXPECT_EQ(site.stored("SpeedTestSubscriptionName"), "None");
    EXPECT_TRUE(form.isHidden()) << "the automatic run never shows the window";

    // Not again today.
    for (int minute = 0; minute < 5; ++minute)
        SpeedTestTimerTick(idle, run);
    EXPECT_EQ(runs, 1);

    // The next day, a failing automatic run shows no box and logs nothing.
    site.clock.when = site.clock.when.addDays(1);
    // Without the closing tag the set-up document is refused, so the run fails at its first step.
    site.serveSetup("<vondrel><provider>x</provider>");
    const QByteArray before = site.log();
    core::ctx().app.SpeedTestIdleCounter = 16;
    // The counter was set to 16 directly and this idle source adds nothing, so a single tick is
    // enough to start the run.
    SpeedTestTimerTick([](int32_t &) {}, run);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(site.log(), before);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join("\n").toStdString();
    EXPECT_EQ(site.stored("SpeedTestLastRun"), "07/12/2026") << "the day counts as run whatever came of it";
    // The report carried the adopted subscription only once it was not "999".
    EXPECT_EQ(site.server.requestsFor("/speedtest/result.php").size(), 1);
}

TEST(SpeedTest, TheTimerWaitsForAnIdleUserOnAQuietLineOnceADay) {
    struct Case {
        const char *name;
        const char *autoFlag;
        bool commandLine;
        const char *lastRun;
        // Speeds as text in the given unit. With unit "0" a download of 49 and an upload of 3
        // still count as quiet, 50 or 4 do not; with unit "1" 399 and 31 pass and 400 does not.
        const char *unit, *down, *up;
        // The tick adds its minute before it compares: 15 becomes 16 and runs, 14 becomes 15 and
        // does not.
        int idleBefore;
        bool runs;
        // True when the counter must have been replaced by a random value instead of being counted
        // on.
        bool reseeded;
    } cases[] = {
        {"idle 16 minutes on a quiet line", "1", false, "", "0", "49", "3", 15, true, false},
        {"exactly 15 idle minutes", "1", false, "", "0", "0", "0", 14, false, false},
        {"automatic test off", "0", false, "", "0", "0", "0", 15, false, false},
        {"a command-line account", "1", true, "", "0", "0", "0", 15, false, false},
        {"already run today", "1", false, "06/12/2026", "0", "0", "0", 15, false, false},
        {"busy download in KB/s", "1", false, "", "0", "50", "0", 15, false, false},
        {"busy upload in KB/s", "1", false, "", "0", "0", "4", 15, false, false},
        {"quiet in Kbps", "1", false, "", "1", "399", "31", 15, true, false},
        {"busy in Kbps", "1", false, "", "1", "400", "0", 15, false, false},
        {"another unit is never quiet", "1", false, "", "2", "0", "0", 15, false, false},
        {"more than 30 idle minutes start a random wait", "1", false, "", "0", "0", "0", 30, false, true},
    };
    for (const Case &c : cases) {
        testsupport::TempEnv env;
        core::ScopedContext context(env.registryPath());
        FixedClock clock;
        context->clock = &clock;
        context->settings.SpeedTestAuto = c.autoFlag;
        context->settings.SpeedTestLastRun = c.lastRun;
        context->settings.NetworkSpeed = c.unit;
        context->traffic.DownloadSpeed = c.down;
        context->traffic.UploadSpeed = c.up;
        context->app.CommandLineMode = c.commandLine;
        context->app.SpeedTestIdleCounter = c.idleBefore;
        int runs = 0;
        SpeedTestTimerTick([](int32_t &n) { ++n; }, [&] { ++runs; });
        EXPECT_EQ(runs, c.runs ? 1 : 0) << c.name;
        // The idle source is called for the general counter as well, also in the cases that start
        // no test.
        EXPECT_EQ(context->app.IdleCounter, 1) << c.name;
        if (c.reseeded) {
            // 30 becomes 31, above the second limit, and the counter starts again between 0 and
            // 14. From 14 it takes two more idle minutes to reach 16, from 0 it takes sixteen.
            EXPECT_GE(context->app.SpeedTestIdleCounter, 0) << c.name;
            EXPECT_LE(context->app.SpeedTestIdleCounter, 14) << c.name;
        } else {
            EXPECT_EQ(context->app.SpeedTestIdleCounter, c.idleBefore + 1) << c.name;
        }
    }
}

TEST(SpeedTest, EveryFailedStepEndsTheRunWithItsBoxAndNothingLoggedOrReported) {
    struct Case {
        const char *name;
        // Changes one thing on a Site that would otherwise succeed, so the failure can only come
        // from that change.
        std::function<void(Site &)> arrange;
        // The box title tells the step that failed: 221 the set-up document, 222 the upload, 223
        // the test file.
        const char *title;
    } cases[] = {
        {"set-up document without its closing tag",
         [](Site &s) { s.serveSetup(s.setupDocument().remove("</vondrel>")); }, "Error 221"},
        {"set-up document unreachable",
         [](Site &s) { s.server.route("GET", "/speedtest/data.php", HttpResponse{200, {}, {}, {}, 0, HttpResponse::Mode::CloseAtOnce}); },
         "Error 221"},
        {"digest in upper case",
         [](Site &s) { s.serveSetup(s.setupDocument().replace(s.digest, s.digest.toUpper())); }, "Error 223"},
        {"truncated test file",
         [](Site &s) {
             s.server.route("GET", "/files/1024.dat",
                            HttpResponse{200, {}, {}, s.file, 0, HttpResponse::Mode::CutBody, 500000});
         },
         "Error 223"},
        {"redirected test file",
         [](Site &s) {
             s.server.route("GET", "/files/1024.dat", HttpResponse{302, {}, {{"Location", "/files/other.dat"}}, ""});
             // The target holds the right file, so a run that accepted the redirect would pass its
             // check and this case would notice.
             s.server.route("GET", "/files/other.dat", HttpResponse::text(s.file));
         },
         "Error 223"},
        {"test file answered 404", [](Site &s) { s.server.route("GET", "/files/1024.dat", HttpResponse{404, {}, {}, "no"}); },
         "Error 223"},
        {"test file address not http",
         [](Site &s) { s.serveSetup(s.setupDocument().replace(s.downloadUrl, "file:///etc/passwd")); }, "Error 223"},
        {"upload answered 403", [](Site &s) { s.server.route("POST", "/speedtest/upload.php", HttpResponse{403, {}, {}, "no"}); },
         "Error 222"},
        {"upload answered 500", [](Site &s) { s.server.route("POST", "/speedtest/upload.php", HttpResponse{500, {}, {}, "no"}); },
         "Error 222"},
        {"upload refused",
         [](Site &s) {
             s.server.route("POST", "/speedtest/upload.php",
                            HttpResponse{200, {}, {}, {}, 0, HttpResponse::Mode::CloseAtOnce});
         },
         "Error 222"},
        {"upload address not http",
         [](Site &s) { s.serveSetup(s.setupDocument().replace(s.uploadUrl, "ftp://127.0.0.1/up")); }, "Error 222"},
        {"upload answered 200 cut at half its length",
         [](Site &s) {
             // Status 200 alone is not enough: an answer whose body breaks off counts as a failed
             // upload.
             s.server.route("POST", "/speedtest/upload.php",
                            HttpResponse{200, {}, {}, QByteArray(2000, 'o'), 0, HttpResponse::Mode::CutBody, 1000});
         },
         "Error 222"},
        {"upload answered 200 with a body that never ends",
         [](Site &s) {
             // The endless answer needs a server of its own, kept in the Site so that it lives
             // through the run. The address has to change before the document is built again.
             s.peer = std::make_unique<testsupport::StreamServer>(
                 testsupport::StreamServer::Plan{testsupport::StreamServer::Kind::Endless, 0, 0, 1, 50});
             s.uploadUrl = s.peer->url("/speedtest/upload.php");
             s.serveSetup(s.setupDocument());
         },
         "Error 222"},
    };
    for (const Case &c : cases) {
        Site site;
        site.writeLog("01/12/2026 09:00;8000;900;20\r\n");
        // Done before the click, because a run fetches the set-up document as its first step.
        c.arrange(site);
        Window w;
        BoxWatcher boxes;
        w.form.cmdOK_Click();
        // Has to be an ASSERT, since last() must not be called on an empty list.
        ASSERT_FALSE(boxes.boxes.isEmpty()) << c.name;
        EXPECT_TRUE(boxes.boxes.last().startsWith(QString(c.title) + "|")) << c.name << ": " << boxes.boxes.join("\n").toStdString();
        EXPECT_EQ(site.log(), "01/12/2026 09:00;8000;900;20\r\n") << c.name;
        EXPECT_TRUE(site.server.requestsFor("/speedtest/result.php").isEmpty()) << c.name;
        if (QString(c.title) == "Error 223") {
            EXPECT_EQ(site.cachedFiles(), QStringList()) << c.name << ": a file that failed its check is not kept";
        }
        // A failed manual run closes its window and unlocks the main one; the Start button stays
        // disabled until the window is opened again.
        EXPECT_TRUE(w.form.isHidden()) << c.name;
        EXPECT_TRUE(w.main.isEnabled()) << c.name;
        EXPECT_FALSE(w.form.cmdOK->isEnabled()) << c.name;
        // Showing the window again makes the Start button usable.
        w.form.OpenFrom(&w.main);
        EXPECT_TRUE(w.form.cmdOK->isEnabled()) << c.name;
        // Picked by the text of the name, so renaming a case can drop this check. An upload that
        // got an answer must not be tried again, hence at most one request; the 404 case fails
        // before any upload.
        if (QString(c.name).contains("answered")) {
            EXPECT_LE(site.server.requestsFor("/speedtest/upload.php").size(), 1) << c.name;
        }
    }
}

TEST(SpeedTest, AHostileTestFileEndsTheRunWithinItsLimitsKeepingNothing) {
    std::vector<testsupport::HostileBody> bodies = testsupport::HostileBodies();
    // Within the byte limit by its length, and more sent after it.
    bodies.push_back({"1.5 MB announced, then more", {testsupport::StreamServer::Kind::HugeLength, 1500000, 0, 1, 50}});
    for (const testsupport::HostileBody &c : bodies) {
        SCOPED_TRACE(c.name);
        // Only the test file comes from this peer; the set-up document and the report stay with
        // the Site's own server.
        testsupport::StreamServer peer(c.plan);
        Site site;
        site.writeLog("01/12/2026 09:00;8000;900;20\r\n");
        site.downloadUrl = peer.url("/files/1024.dat");
        site.serveSetup(site.setupDocument());
        Window w;
        // Three seconds for the whole download, which ends even a body that keeps coming.
        w.form.DownloadTimeLimitMs = 3000;
        BoxWatcher boxes;
        // The peak is reset only now, with the Site's test file and the window already in memory,
        // so the difference below belongs to the run.
        ASSERT_TRUE(testsupport::ResetPeakMemory());
        const int64_t before = testsupport::ResidentMemory();
        QElapsedTimer clock;
        clock.start();
        w.form.cmdOK_Click();
        EXPECT_LT(clock.elapsed(), 60000);
        // The allowance follows from the byte limit of a download, so a run that kept all it was
        // sent would exceed it.
        EXPECT_LT(testsupport::PeakMemory() - before, testsupport::MemoryAllowance(kDownloadByteLimit));
        EXPECT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes.value(0).startsWith("Error 223|")) << boxes.boxes.join("\n").toStdString();
        EXPECT_EQ(site.log(), "01/12/2026 09:00;8000;900;20\r\n");
        EXPECT_TRUE(site.server.requestsFor("/speedtest/result.php").isEmpty());
        EXPECT_EQ(QDir(site.env.root() + "/cache/vondrel").entryList(QDir::Files | QDir::Hidden), QStringList())
            << "nothing of the download is kept";
        EXPECT_FALSE(w.form.Running());
        // Each connection the peer took must also have ended, so no download lives on behind the
        // run. The peer may notice this a little later, hence the wait.
        EXPECT_TRUE(testsupport::WaitUntil([&] { return peer.connectionsEnded() == peer.requests(); }, 20000));
    }
}

// A slow line that keeps sending is measured however long its file takes;
// a server that stops sending ends the run once nothing came for the stall
// limit, and the user is told that no data came (not that the file is
// corrupt), in the user's language. The limits are shortened here: a second
// without a byte.
TEST(SpeedTest, ASlowSteadyLineIsMeasuredAndAStalledServerEndsTheRunAtTheStallLimit) {
    using testsupport::StreamServer;
    using lang::Language;
    constexpr int kStallMs = 1000;
    struct Case {
        const char *name;
        StreamServer::Plan plan;
        bool measured;
        Language language;
        const char *noDataWords; // words of the language's no-data text
    } cases[] = {
        // 64 KiB every 250 ms: four seconds for the file, never a second
        // without a byte.
        {"slow and steady", {StreamServer::Kind::Drip, kTestFileBytes, 0, 64 * 1024, 250}, true, Language::EN, ""},
        // 100 000 bytes, then nothing for ten minutes.
        {"stalled", {StreamServer::Kind::Drip, kTestFileBytes, 0, 100000, 600000}, false, Language::EN,
         "No data came"},
        {"stalled, in French", {StreamServer::Kind::Drip, kTestFileBytes, 0, 100000, 600000}, false, Language::FR,
         "Aucune donnée"},
        {"stalled, in Dutch", {StreamServer::Kind::Drip, kTestFileBytes, 0, 100000, 600000}, false, Language::NL,
         "geen gegevens"},
        {"stalled, in German", {StreamServer::Kind::Drip, kTestFileBytes, 0, 100000, 600000}, false, Language::DE,
         "keine Daten"},
        {"silent after its head", {StreamServer::Kind::Drip, kTestFileBytes, 0, 0, 600000}, false, Language::EN,
         "No data came"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StreamServer peer(c.plan);
        Site site;
        // Needs the Site's context to exist, and comes before the window so that the form is built
        // with this language.
        lang::ApplyLanguageTo(c.language, QString());
        const core::LangTexts &texts = core::ctx().texts;
        site.writeLog("01/12/2026 09:00;8000;900;20\r\n");
        site.downloadUrl = peer.url("/files/1024.dat");
        // The peer sends a body of its own pattern and not the Site's file. Without its digest the
        // steady case would fail as a corrupt file.
        site.digest = md5Of(StreamServer::Body(kTestFileBytes));
        site.serveSetup(site.setupDocument());
        Window w;
        w.form.DownloadStallLimitMs = kStallMs;
        BoxWatcher boxes;
        QElapsedTimer clock;
        clock.start();
        w.form.cmdOK_Click();
        const qint64 took = clock.elapsed();
        if (c.measured) {
            EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join("\n").toStdString();
            // One older line and the one from this run.
            EXPECT_EQ(site.log().count("\r\n"), 2);
            EXPECT_EQ(site.server.requestsFor("/speedtest/result.php").size(), 1);
            // 1,024,000 bytes in pieces of 65,536 make 16 pieces with 15 pauses of 250 ms between
            // them, or 3.75 seconds. A limit on the whole download instead of on the silence would
            // have ended it.
            EXPECT_GT(took, 3 * kStallMs) << "the file came slower than the stall limit's pace";
            const int down = lastLine(site.log()).value(1).toInt();
            EXPECT_GT(down, 0);
            // 8000 kilobits in no less than 3.5 seconds are at most 2285 Kbps.
            EXPECT_LE(down, 1024000.0 * 8 / 1024 / 3.5);
        } else {
            EXPECT_EQ(boxes.boxes.size(), 1);
            EXPECT_EQ(boxes.boxes.value(0), "Error 223|" + texts.TxtErrorNoData);
            EXPECT_TRUE(texts.TxtErrorNoData.contains(QString::fromUtf8(c.noDataWords)))
                << texts.TxtErrorNoData.toStdString();
            // If both texts were the same, the check above could not tell missing data from a
            // corrupt file.
            EXPECT_NE(texts.TxtErrorNoData, texts.TxtErrorCrc);
            EXPECT_EQ(site.log(), "01/12/2026 09:00;8000;900;20\r\n");
            EXPECT_TRUE(site.server.requestsFor("/speedtest/result.php").isEmpty());
            EXPECT_EQ(site.cachedFiles(), QStringList());
            // The peer would stay silent for ten minutes, so a run this short was ended by its own
            // limit.
            EXPECT_LT(took, 30000) << "the run waited for more than the stall limit";
        }
        EXPECT_FALSE(w.form.Running());
    }
}

TEST(SpeedTest, ATerminationSignalEndsTheProgramInTheMiddleOfAnEndlessDownload) {
    testsupport::StreamServer peer({testsupport::StreamServer::Kind::Endless});
    Site site;
    site.downloadUrl = peer.url("/files/1024.dat");
    site.serveSetup(site.setupDocument());
    Window w;
    // The program's own answer to the signal: its loops end.
    platform::TerminationSignals termination([](int) { QCoreApplication::exit(0); });
    ASSERT_TRUE(termination.isActive());
    bool returned = false;
    // Queued so that the run starts inside exec() below and waits in a loop nested in the main
    // one.
    QTimer::singleShot(0, [&] {
        w.form.PerformSpeedTest(true);
        returned = true;
    });
    QElapsedTimer sinceSignal;
    QTimer signaller;
    QObject::connect(&signaller, &QTimer::timeout, [&] {
        // The signal waits until body bytes have gone out, so it lands in the middle of the
        // download. The running timer makes sure it is raised only once.
        if (peer.bodyBytesSent() > 0 && !sinceSignal.isValid()) {
            sinceSignal.start();
            std::raise(SIGTERM);
        }
    });
    signaller.start(10);
    // A program that never ends would hang the suite: told and ended here.
    std::mutex endedMutex;
    std::condition_variable endedSignal;
    bool ended = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(endedMutex);
        // The predicate covers a notification sent before this wait began as well as a wake-up
        // without cause. A result of false means a minute passed and `ended` was never set.
        if (!endedSignal.wait_for(lock, std::chrono::minutes(1), [&] { return ended; })) {
            std::fprintf(stderr, "the program did not end within a minute of SIGTERM\n");
            // Leaves at once without destructors or exit handlers, which might wait for the very
            // thread that hangs.
            std::_Exit(1);
        }
    });
    const int rc = QCoreApplication::exec();
    {
        // Set under the lock, so the change cannot fall between the watchdog's look at the flag
        // and the start of its wait, where the notification would be lost.
        std::lock_guard<std::mutex> lock(endedMutex);
        ended = true;
    }
    endedSignal.notify_all();
    // The thread uses the mutex and the flag on this stack and must end before they go; destroying
    // a thread that was not joined would also end the program.
    watchdog.join();
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(returned) << "the run was left";
    // The elapsed time of a timer that was never started has no meaning, so the test stops here if
    // no signal was raised.
    ASSERT_TRUE(sinceSignal.isValid());
    std::printf("ended %lld ms after SIGTERM\n", static_cast<long long>(sinceSignal.elapsed()));
    EXPECT_LT(sinceSignal.elapsed(), 10000);
    EXPECT_FALSE(w.form.Running());
    EXPECT_FALSE(w.form.httpTest[0]->Downloading());
    EXPECT_EQ(QDir(site.env.root() + "/cache/vondrel").entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(SpeedTest, ASecondRunWhileOneGoesIsRefused) {
    Site site;
    Window w;
    int started = 0;
    QObject::connect(&site.server, &HttpServer::requestReceived, [&] {
        // The second run is tried from inside the first, while that one waits for its document.
        // The counter limits this to the first request, so a second run let in by mistake would
        // not start a third.
        if (site.server.journal().last().path == "/speedtest/data.php" && ++started == 1)
            w.form.PerformSpeedTest(true);
    });
    // Without its closing tag the document ends the first run right after this one request, so no
    // download or upload is needed.
    HttpResponse slow = HttpResponse::text(site.setupDocument().remove("</vondrel>").toUtf8());
    // The pause keeps the first run waiting while the second is tried.
    slow.delayMs = 100;
    site.server.route("GET", "/speedtest/data.php", slow);
    BoxWatcher boxes;
    w.form.PerformSpeedTest(true);
    // A second run that was let in would have fetched the document again.
    EXPECT_EQ(site.server.requestsFor("/speedtest/data.php").size(), 1);
    EXPECT_FALSE(w.form.Running());
}

TEST(SpeedTestSetup, ValuesAreTakenAfterTheirAnchors) {
    // The closing tag differs from the others in its case and must still be found. Pings 1, 2 and
    // 4 are left out, so ping 3 shows that a value goes to the place its tag names.
    const QString doc = "<VONDREL><provider>Scarlet</provider><512><url>http://a/512</url><aid>aa</aid></512>"
                        "<1024><url>http://a/1024</url><aid>bb</aid></1024><put><url>http://a/put</url></put>"
                        "<ping0><name>N0</name><value>1.1.1.1</value></ping0>"
                        "<ping3><name>N3</name><value>3.3.3.3</value></ping3></Vondrel>";
    const auto s = ReadSpeedTestSetup(doc);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->TestProvider, "Scarlet");
    // The <512> block comes first and has an address too; the value must be the one behind the
    // <1024> anchor.
    EXPECT_EQ(s->DownloadUrl, "http://a/1024");
    EXPECT_EQ(s->DownloadDigest, "bb");
    EXPECT_EQ(s->UploadUrl, "http://a/put");
    EXPECT_EQ(s->PingNames[0], "N0");
    EXPECT_EQ(s->PingHosts[3], "3.3.3.3");
    EXPECT_FALSE(ReadSpeedTestSetup("<vondrel><provider>x</provider>"));
    // The closing tag alone makes a document valid, and a value that is not there then reads
    // "Error".
    const auto empty = ReadSpeedTestSetup("</vondrel>");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->DownloadUrl, "Error");
}

TEST(SpeedTestSetup, ThePagesLieOnTheServerRoleOverHttpsUnlessItNamesAScheme) {
    testsupport::TempEnv env;
    core::ScopedContext context(env.registryPath());
    // The fresh registry holds no server, so the built-in host is used, over https.
    EXPECT_EQ(SpeedTestPageUrl("data.php"), "https://www.vondrel.example/speedtest/data.php");
    core::SaveRegSetting("Server", "speed.example:8443", "Hosts");
    EXPECT_EQ(SpeedTestPageUrl("subscription.php"), "https://speed.example:8443/speedtest/subscription.php");
    core::SaveRegSetting("Server", "http://127.0.0.1:8080", "Hosts");
    EXPECT_EQ(SpeedTestPageUrl("result.php"), "http://127.0.0.1:8080/speedtest/result.php");
}

TEST(SpeedTestSetup, TheReportQueryEncodesTheAccountAndNamesTheSubscriptionWhenKnown) {
    EXPECT_EQ(SpeedTestReportQuery(8000, 900, 35, 10, "999", "jan", "pw"),
              "?down=8000&up=900&pingms=35&pingloss=10&pellor_usr=jan&pellor_pwd=pw");
    // A known subscription adds subid behind the ping values. The space becomes %20 and not a plus
    // sign, and é becomes its two UTF-8 bytes, %C3%A9.
    EXPECT_EQ(SpeedTestReportQuery(8000, 900, 35, 10, "7", "a b", "p&w=é#"),
              "?down=8000&up=900&pingms=35&pingloss=10&subid=7&pellor_usr=a%20b&pellor_pwd=p%26w%3D%C3%A9%23");
    // Only the two targets that answered count: (30 + 41) / 2 and (0 + 25) / 2, each cut to a
    // whole number, give 35 and 12.
    EXPECT_EQ(AveragePings({PingResult{30, 0}, PingResult{41, 25}, PingResult{}, PingResult{}, PingResult{}}),
              (PingResult{35, 12}));
    // With no answer at all there is nothing to average, and the result is the mark of an
    // unreachable target.
    EXPECT_EQ(AveragePings({PingResult{}, PingResult{}, PingResult{}, PingResult{}, PingResult{}}),
              (PingResult{999, 100}));
    // 1,024,000 bytes times 8, divided by 1024, are 8000 kilobits in one second.
    EXPECT_DOUBLE_EQ(KbpsFrom(1024000, 1.0), 8000.0);
    EXPECT_DOUBLE_EQ(KbpsFrom(204800, 0.0), 204800.0 / 0.001 * 8 / 1024) << "a measured 0 counts as 1 ms";
}

TEST(SpeedTestLog, UnitsGridAndMenuUnderEnglishAndBelgianDutch) {
    struct Case {
        const char *kbps;
        // 0 shows Kbps, 1 Mbps, 2 KB/s and 3 MB/s; 4 is no unit and gives an empty text. 2048 Kbps
        // are 2 Mbps, or 256 KB/s after division by 8. 999999 / 1024 is rounded to 976.562, 12 / 8
        // = 1.5 shows as 2, and text that is no number counts as 0.
        int size;
        const char *en, *nl;
    } cases[] = {
        {"2048", 0, "2048 Kbps", "2048 Kbps"},   {"2048", 1, "2 Mbps", "2 Mbps"},
        {"2048", 2, "256 KB/s", "256 KB/s"},     {"2048", 3, "0.25 MB/s", "0,25 MB/s"},
        {"999999", 1, "976.562 Mbps", "976,562 Mbps"}, {"1000", 2, "125 KB/s", "125 KB/s"},
        {"12", 2, "2 KB/s", "2 KB/s"},           {"2048", 4, "", ""},
        {"x", 1, "0 Mbps", "0 Mbps"},
    };
    for (const Case &c : cases) {
        {
            // Lives only inside these braces, so the Dutch locale below is set after the English
            // one has been undone.
            testsupport::ScopedLocale en(QLocale(QLocale::English, QLocale::UnitedStates));
            EXPECT_EQ(FormatSpeed(c.kbps, c.size), c.en) << c.kbps << " " << c.size;
            // The stamp must look the same under both locales, 24-hour clock included, because it
            // is written to the log.
            EXPECT_EQ(SpeedTestTimeStamp(QDateTime(QDate(2026, 12, 6), QTime(9, 5))), "06/12/2026 09:05");
        }
        testsupport::ScopedLocale nl(QLocale(QLocale::Dutch, QLocale::Belgium));
        EXPECT_EQ(FormatSpeed(c.kbps, c.size), c.nl) << c.kbps << " " << c.size;
        EXPECT_EQ(SpeedTestTimeStamp(QDateTime(QDate(2026, 12, 6), QTime(21, 5))), "06/12/2026 21:05");
    }

    Site site;
    testsupport::ScopedLocale nl(QLocale(QLocale::Dutch, QLocale::Belgium));
    site.writeLog("01/12/2026 09:00;2048;1024;20\r\n02/12/2026 09:00;4096;512;21\r\n03/12/2026 09:00;8192;256;22\r\n");
    // Opening the window fills the grid, so the unit has to be set before that.
    core::ctx().settings.SpeedTestSize = "3";
    Window w;
    ASSERT_EQ(w.form.Grid->rowCount(), 3);
    // The file runs from oldest to newest and the grid the other way, so row 0 is the file's last
    // line.
    EXPECT_EQ(w.form.Grid->item(0, 0)->text(), "03/12/2026 09:00");
    EXPECT_EQ(w.form.Grid->item(2, 0)->text(), "01/12/2026 09:00");
    EXPECT_EQ(w.form.Grid->item(0, 1)->text(), "1 MB/s");
    EXPECT_EQ(w.form.Grid->item(2, 1)->text(), "0,25 MB/s");
    EXPECT_EQ(w.form.Grid->item(1, 3)->text(), "21 ms");
    EXPECT_EQ(w.form.Grid->horizontalHeaderItem(3)->text(), "Ping");
    EXPECT_EQ(w.form.Table.Cell(2, 3), "8192");

    // The grid's menu shows the stored unit; choosing one stores it.
    ShowSpeedTestGridMenu(w.form, 1);
    EXPECT_FALSE(w.form.mSpeedTest->isVisible()) << "only the right button";
    ShowSpeedTestGridMenu(w.form, 2);
    EXPECT_TRUE(w.form.mSpeedTest->isVisible());
    EXPECT_TRUE(w.form.mSize[3]->isChecked());
    EXPECT_FALSE(w.form.mSize[2]->isChecked());
    w.form.mSpeedTest->hide();
    // Has the effect of a click on the entry: the unit is stored and the grid is redrawn at once,
    // 8192 Kbps now reading 8 Mbps.
    w.form.mSize[1]->trigger();
    EXPECT_EQ(site.stored("SpeedTestSize"), "1");
    EXPECT_EQ(w.form.Grid->item(0, 1)->text(), "8 Mbps");
    core::ctx().settings.SpeedTestSize = "abc";
    ShowSpeedTestGridMenu(w.form, 2);
    EXPECT_TRUE(w.form.mSize[0]->isChecked()) << "no number reads 0";
    w.form.mSpeedTest->hide();

    // Clearing empties the log and leaves the headings.
    w.form.mClear->trigger();
    // The file is emptied but not removed, as the next check shows.
    EXPECT_EQ(site.log(), "");
    EXPECT_TRUE(QFile::exists(site.logPath()));
    EXPECT_EQ(w.form.Grid->rowCount(), 0);
    EXPECT_EQ(w.form.Grid->columnCount(), 4);
}

TEST(SpeedTestLog, DamagedLinesAreSkippedAndTheOldNameIsAdopted) {
    Site site;
    QDir().mkpath(site.env.dataFolder());
    {
        // The old name differs from the present one in a single letter's case, which makes two
        // different files on Linux. The block closes the file before it is read back.
        QFile old(site.env.dataFolder() + "/PELLOR-Speedtest.log");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // CR, LF and CR LF each end a line here. The blank lines, the one with three fields and
        // "broken" are dropped; a fifth field is ignored, and the last line counts without a line
        // end.
        old.write("01/12/2026 09:00;1;2;3\r\n\r\n   \r\n\r02/12/2026 09:00;4;5\r\nbroken\n03/12/2026 09:00;7;8;9;extra\r"
                  "04/12/2026 09:00;10;11;12");
    }
    const ui::LogTable t = ReadSpeedTestLogFile(SpeedTestLogPath());
    EXPECT_TRUE(QFile::exists(site.logPath()));
    EXPECT_FALSE(QFile::exists(site.env.dataFolder() + "/PELLOR-Speedtest.log"));
    ASSERT_EQ(t.UpperBound(1), 3);
    EXPECT_EQ(t.Cell(1, 1), "01/12/2026 09:00");
    EXPECT_EQ(t.Cell(4, 2), "9");
    EXPECT_EQ(t.Cell(2, 3), "10");
    // A last line without its end is ended before the next is appended.
    ASSERT_TRUE(AppendSpeedTestLog(site.logPath(), "05/12/2026 09:00;13;14;15"));
    EXPECT_TRUE(site.log().endsWith("04/12/2026 09:00;10;11;12\r\n05/12/2026 09:00;13;14;15\r\n"));
    // A log that does not exist gives a table with no rows, whose upper bound has no value.
    EXPECT_EQ(ReadSpeedTestLogFile(site.env.root() + "/missing.log").UpperBound(1), std::nullopt);
}

TEST(SpeedTestSubscriptions, TheListFillsTheComboAndKeepsItsIds) {
    // "Other" with id 0 heads each list. An entry counts only with its closing bar, so "7;B" at
    // the very end is lost without one, and ids must fit a signed 16-bit number, which 40000 and
    // -40000 do not.
    struct Case {
        const char *name;
        QString reply;
        const char *saved;
        QStringList items;
        // The place of the saved id in the combo box, or 0, "Other", when no entry carries it.
        int selected;
        QStringList ids;   // GetSubscriptionID(0..)
    } cases[] = {
        {"two items, the saved one chosen", "<subscriptionlist>3;A|7;B|</subscriptionlist></vondrel>", "7",
         {"Other", "A", "B"}, 2, {"0", "3", "7"}},
        {"no trailing bar", "<subscriptionlist>3;A|7;B</subscriptionlist>", "7", {"Other", "A"}, 0, {"0", "3"}},
        {"none matches", "<subscriptionlist>3;A|7;B|</subscriptionlist>", "999", {"Other", "A", "B"}, 0,
         {"0", "3", "7"}},
        {"ids beyond 16 bits are left out", "<subscriptionlist>40000;Big|5;C|-40000;Neg|</subscriptionlist>", "5",
         {"Other", "C"}, 1, {"0", "5"}},
        {"no list", "<html>error</html>", "7", {"Other"}, 0, {"0"}},
    };
    for (const Case &c : cases) {
        testsupport::TempEnv env;
        core::ScopedContext context(env.registryPath());
        context->settings.SpeedTestSubscriptionID = c.saved;
        frmSpeedTest form;
        QComboBox cmb;
        // Must be gone afterwards: the list replaces the old entries and is not added to them.
        cmb.addItem("stale");
        form.ParseSubscriptions(&cmb, c.reply);
        QStringList items;
        for (int i = 0; i < cmb.count(); ++i)
            items << cmb.itemText(i);
        EXPECT_EQ(items, c.items) << c.name;
        EXPECT_EQ(cmb.currentIndex(), c.selected) << c.name;
        for (int i = 0; i < c.ids.size(); ++i)
            EXPECT_EQ(form.GetSubscriptionID(i), c.ids[i]) << c.name << " " << i;
        // An index past the end gives an empty id, and so does -1, which a combo box reports when
        // nothing is selected.
        EXPECT_EQ(form.GetSubscriptionID(c.ids.size()), "") << c.name;
        EXPECT_EQ(form.GetSubscriptionID(-1), "") << c.name;
    }

    // A list longer than ten entries is kept whole.
    testsupport::TempEnv env;
    core::ScopedContext context(env.registryPath());
    context->settings.SpeedTestSubscriptionID = "12";
    QString list = "<subscriptionlist>";
    for (int i = 1; i <= 12; ++i)
        list += QString("%1;S%1|").arg(i);
    frmSpeedTest form;
    QComboBox cmb;
    form.ParseSubscriptions(&cmb, list + "</subscriptionlist>");
    // Twelve entries and "Other" make 13, so the saved id 12 stands at index 12.
    EXPECT_EQ(cmb.count(), 13);
    EXPECT_EQ(cmb.currentIndex(), 12);
    EXPECT_EQ(form.GetSubscriptionID(12), "12");
    EXPECT_EQ(form.GetSubscriptionID(13), "");
}

TEST(SpeedTestWindow, ShowingItResetsTheLabelsAndTheCloseBoxOnlyHidesIt) {
    testsupport::TempEnv env;
    core::ScopedContext context(env.registryPath());
    // Set before the form is built and opened, so the label has a text of its own to be checked
    // against.
    context->texts.TxtSpeedPressTest = "Press Test to begin";
    QWidget main;
    frmSpeedTest form;
    form.OpenFrom(&main);
    EXPECT_FALSE(main.isEnabled());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.lblSpeed[1]->text(), "Press Test to begin");
    // Before the first run there is no result to copy.
    EXPECT_FALSE(form.cmdClipboard->isEnabled());
    EXPECT_TRUE(form.lblSpeed[2]->isHidden());
    EXPECT_TRUE(form.lblSpeed[5]->isHidden());
    EXPECT_FALSE(form.prgSpeedTest->isHidden());
    EXPECT_EQ(form.prgSpeedTest->maximum(), 20);
    EXPECT_EQ(form.windowTitle(), "Vondrel Speedtest");
    // Closing the window the way its close box does must hide it and unlock the main window, just
    // as the Close button does.
    form.close();
    EXPECT_TRUE(form.isHidden());
    EXPECT_TRUE(main.isEnabled());
    // The provider "Unknown" is left out of the copied heading; the manual run above shows the
    // heading with a real name.
    form.TestProvider = "Unknown";
    form.TestTime = "06/12/2026 10:15";
    // The results are put into the labels by hand, since copying takes its text from them and
    // needs no run.
    form.lblSpeed[2]->setText("a");
    form.lblSpeed[3]->setText("b");
    form.lblSpeed[4]->setText("c");
    form.cmdClipboard_Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Vondrel Speedtest (06/12/2026 10:15)\r\na\r\nb\r\nc");
}
