// The signature texts sent by the main window to a loopback server standing
// in for the program's own server (role "Server"), journaling each request:
// the now-playing texts from a fake MPRIS player on a private bus, sent once
// per song change, FlashFXP's totals when they change, and the request's own
// rules (account, command-line mode, encoding, one request at a time).
#include "core/context.h"
#include "core/regkeys.h"
#include "core/settings_catalogue.h"
#include "core/settings_values.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/signatures.h"
#include "platform/inet.h"
#include "platform/registry.h"
#include "support/httpserver.h"
#include "support/mpris_player.h"
#include "support/processes.h"
#include "support/tempenv.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

using namespace mainwindow;
using testsupport::FakeMprisPlayer;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::HttpServer;
using testsupport::NameOwned;

namespace {

const QString kLogin = QStringLiteral("jan.peeters");
const QString kPassword = QStringLiteral("p&ss=w+rd #é%");

// One change of the player and the signature it must send (nullptr: none).
struct Step {
    const char *step;
    std::function<void()> change;
    const char *sent;
};

class SignatureTest : public ::testing::Test {
public:
    void SetUp() override {
        context = std::make_unique<core::ScopedContext>(env.registryPath());
        forms().endProcess = [](int) {};
        ASSERT_TRUE(server.isListening());
        server.route("GET", "/sigs/stats.php", HttpResponse::text("OK"));
        core::SaveRegSetting("Server", server.baseUrl(), "Hosts");
        save("PremiumLogin", core::ScrambleString(kLogin));
        save("PremiumPassword", core::ScrambleString(kPassword));
    }
    void TearDown() override {
        players.clear();
        context.reset();
        if (!connectionName.isEmpty())
            QDBusConnection::disconnectFromBus(connectionName);
    }

    static void save(const char *name, const QString &value) {
        core::SaveSetting(QString::fromLatin1(name), value, QString(), QStringLiteral("Premium"),
                          platform::HKEY_CURRENT_USER);
    }
    // The loaded main window with only the timers under test left to the test.
    frmMain *load() {
        frmMain *w = forms().main();
        w->Form_Load();
        for (QTimer *t : {&w->Stats, &w->tmrStart, &w->tmrUpdate, &w->tmrUpdateBackup, &w->tmrSpeedTest,
                          &w->tmrPremiumDisk, &w->tmrDiskActivity, &w->tmrDiskVolume})
            t->stop();
        return w;
    }
    // A private bus for the players; false (and the test skipped) when it cannot exist here.
    bool startBus(frmMain *w) {
        QString why;
        if (!FakeMprisPlayer::available(&why) || !bus.isRunning()) {
            skipReason = why.isEmpty() ? QStringLiteral("dbus-daemon is not installed") : why;
            return false;
        }
        connectionName = QStringLiteral("signature-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QDBusConnection::connectToBus(bus.address(), connectionName);
        const QString name = connectionName;
        w->signatures().playerBus = [name] { return QDBusConnection(name); };
        return true;
    }
    FakeMprisPlayer &startPlayer(const QString &suffix, const QString &identity) {
        players.push_back(std::make_unique<FakeMprisPlayer>());
        QString why;
        EXPECT_TRUE(players.back()->start(bus.address(), suffix, identity, &why)) << why.toStdString();
        return *players.back();
    }

    // The signatures received: "type: text", each request's values decoded once.
    QStringList received() const {
        QStringList out;
        for (const HttpRequest &r : server.requestsFor("/sigs/stats.php")) {
            const QMap<QString, QString> q = r.queryItems();
            out.append(q.value("type") + ": " + q.value("text"));
        }
        return out;
    }

    // Applies each change, ticks the player timer three times and checks
    // what the server has received so far.
    void tickThrough(frmMain *w, const std::vector<Step> &steps, QStringList expected) {
        for (const Step &s : steps) {
            SCOPED_TRACE(s.step);
            s.change();
            if (s.sent)
                expected.append(QString::fromUtf8(s.sent));
            for (int tick = 0; tick < 3; ++tick)
                w->tmrWinAmp_Timer();
            EXPECT_EQ(received(), expected);
        }
    }

    testsupport::TempEnv env;
    std::unique_ptr<core::ScopedContext> context;
    HttpServer server;
    testsupport::PrivateBus bus;
    QString connectionName;
    QString skipReason;
    std::vector<std::unique_ptr<FakeMprisPlayer>> players;
};

} // namespace

TEST_F(SignatureTest, RequestCarriesTheAccountAndTextEncodedOnceInFull) {
    frmMain *w = load();
    const QString text = QString::fromUtf8("Artist & Co - #1 100% + | Ça=va?/ok");
    w->UpdatePremium("winamp", text);
    const QList<HttpRequest> requests = server.requestsFor("/sigs/stats.php");
    ASSERT_EQ(requests.size(), 1);
    // Four values, none of them able to add a key or end the query.
    EXPECT_EQ(requests[0].query.split('&').size(), 4);
    EXPECT_FALSE(requests[0].query.contains('+'));
    EXPECT_FALSE(requests[0].query.contains(' '));
    const QMap<QString, QString> q = requests[0].queryItems();
    EXPECT_EQ(q.keys(), (QStringList{"pass", "text", "type", "user"}));
    EXPECT_EQ(q.value("user"), kLogin);
    EXPECT_EQ(q.value("pass"), kPassword);
    EXPECT_EQ(q.value("type"), "winamp");
    EXPECT_EQ(q.value("text"), text);
    EXPECT_EQ(SignatureRequestUrl("a b", "c", "uptime", "50%"),
              server.baseUrl() + "/sigs/stats.php?user=a%20b&pass=c&type=uptime&text=50%25");
}

TEST_F(SignatureTest, NothingIsSentWithoutAnAccountOrInCommandLineMode) {
    frmMain *w = load();
    const struct {
        const char *login, *password;
        bool commandLine;
        bool sent;
    } cases[] = {
        {"ab", "cd", false, true},   {"a", "cd", false, false}, {"ab", "c", false, false},
        {"", "", false, false},      {"ab", "cd", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.login << "/" << c.password << (c.commandLine ? " command line" : ""));
        server.clearJournal();
        core::ctx().settings.PremiumLogin = c.login;
        core::ctx().settings.PremiumPassword = c.password;
        core::ctx().app.CommandLineMode = c.commandLine;
        w->UpdatePremium("uptime", "x");
        EXPECT_EQ(server.journal().size(), c.sent ? 1 : 0);
    }
}

TEST_F(SignatureTest, ANewRequestEndsTheOneStillRunning) {
    frmMain *w = load();
    int running = -1;
    server.route("GET", "/sigs/stats.php", [&](const HttpRequest &r) {
        HttpResponse reply = HttpResponse::text("OK");
        if (r.queryItems().value("type") == "disk") {
            reply.mode = HttpResponse::Mode::NeverAnswer;
            // While the first waits for its answer, the second starts.
            QTimer::singleShot(0, w, [w] { w->UpdatePremium("uptime", "second"); });
        } else {
            running = 0;
            for (platform::InetControl *inet : w->signatures().findChildren<platform::InetControl *>())
                if (inet->objectName() == "mPremiumInet" && inet->StillExecuting())
                    ++running;
        }
        return reply;
    });
    w->UpdatePremium("disk", "first");
    EXPECT_EQ(received(), (QStringList{"disk: first", "uptime: second"}));
    EXPECT_EQ(running, 1);   // the first was given up before the second went out
}

TEST_F(SignatureTest, PlayerTimerSendsTheNowPlayingTextOncePerSongChange) {
    save("PremiumWinAmpSignature", "1");
    save("PremiumITunesSignature", "0");
    frmMain *w = load();
    ASSERT_TRUE(w->tmrWinAmp.isActive());
    // Held while the player comes up: a tick before it owns its name would
    // rightly send "not running" first.
    w->tmrWinAmp.stop();
    if (!startBus(w))
        GTEST_SKIP() << skipReason.toStdString();
    FakeMprisPlayer &p = startPlayer("vlc", "VLC media player");
    ASSERT_TRUE(p.setMetadata(R"({"xesam:artist": ["Artist & Co"], "xesam:title": "#1 100% + | Ça", "mpris:length": 245000000})"));
    ASSERT_TRUE(p.setStatus("Playing"));
    ASSERT_TRUE(NameOwned(QDBusConnection(connectionName), p.name()));
    const QString songA = QString::fromUtf8("winamp: VLC media player|Artist & Co - #1 100% + | Ça / 4:05 / 0 Kbps");

    // The timer itself sends the first text.
    w->tmrWinAmp.start(10);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !server.journal().isEmpty(); }, 30000));
    w->tmrWinAmp.stop();
    EXPECT_EQ(received(), QStringList{songA});
    EXPECT_EQ(w->WinAmpSummary(), songA.mid(8));

    tickThrough(w,
                {
                    {"position moves", [&] { p.setPosition(60000000); }, nullptr},
                    {"paused: the same song", [&] { p.setStatus("Paused"); }, nullptr},
                    {"next song",
                     [&] { p.setMetadata(R"({"xesam:title": "Song B", "xesam:url": "http://radio.example/live"})"); },
                     "winamp: VLC media player|Song B / Stream / 0 Kbps"},
                    {"playing again", [&] { p.setStatus("Playing"); }, nullptr},
                    {"stopped", [&] { p.setStatus("Stopped"); }, "winamp: VLC media player|WinAmp /  / 0 Kbps"},
                    {"player gone", [&] { EXPECT_TRUE(p.leave()); }, "winamp: 0.|WinAmp is not running"},
                },
                {songA});
    EXPECT_EQ(w->signatures().LastWinAmpKey, "0.|WinAmp is not running");
}

TEST_F(SignatureTest, PlayerTimerSendsTheTrackTextOfTheSecondKindWhenItChanges) {
    save("PremiumWinAmpSignature", "0");
    save("PremiumITunesSignature", "1");
    frmMain *w = load();
    ASSERT_TRUE(w->tmrWinAmp.isActive());
    // The test ticks by itself: no tick of the timer's own between a change and its check.
    w->tmrWinAmp.stop();
    if (!startBus(w))
        GTEST_SKIP() << skipReason.toStdString();
    // No player at first: the empty text is the one already known.
    w->tmrWinAmp_Timer();
    EXPECT_EQ(received(), QStringList{});

    FakeMprisPlayer &p = startPlayer("rhythmbox", "Rhythmbox");
    ASSERT_TRUE(p.setMetadata(R"({"xesam:artist": ["A", "B"], "xesam:title": "Song & Dance", "mpris:length": 210000000})"));
    ASSERT_TRUE(p.setStatus("Playing"));
    tickThrough(w,
                {
                    {"playing", [] {}, "itunes: A, B - Song & Dance / 3:30 / 0 Kbps"},
                    {"paused", [&] { p.setStatus("Paused"); }, nullptr},
                    {"no artist", [&] { p.setMetadata(R"({"xesam:title": "Solo", "mpris:length": 210000000})"); },
                     "itunes: Solo / 3:30 / 0 Kbps"},
                    {"player gone", [&] { EXPECT_TRUE(p.leave()); }, "itunes: "},
                },
                {});
}

TEST_F(SignatureTest, PlayerTimerIsOffWithBothSignaturesOff) {
    save("PremiumWinAmpSignature", "0");
    save("PremiumITunesSignature", "0");
    frmMain *w = load();
    EXPECT_FALSE(w->tmrWinAmp.isActive());
    w->tmrWinAmp_Timer();
    EXPECT_TRUE(server.journal().isEmpty());
}

TEST_F(SignatureTest, FlashFxpTimerSendsTheTotalsOnlyWhenTheirTextChanged) {
    const QString path = env.root() + QString::fromUtf8("/Flash FXP é/Stats.dat");
    QDir().mkpath(QFileInfo(path).absolutePath());
    const auto writeStats = [&](const QByteArray &download) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[#Total#]\r\nFD=" + download + "\r\nFU=3145728\r\nX=0\r\nLR=39146\r\n");
    };
    writeStats("2048");
    save("FlashFxpPath", path);
    save("PremiumFlashFxpSignature", "1");
    frmMain *w = load();
    ASSERT_TRUE(w->tmrFlashFxP.isActive());
    const QString first = "flashfxp: Download: 2 KB / Upload: 3 MB / FxP: 0 KB / Since: 05/03/2007";
    const QString second = "flashfxp: Download: 12 MB / Upload: 3 MB / FxP: 0 KB / Since: 05/03/2007";

    w->tmrFlashFxP.setInterval(10);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !server.journal().isEmpty(); }, 30000));
    w->tmrFlashFxP.stop();
    w->tmrFlashFxP_Timer();
    w->tmrFlashFxP_Timer();
    EXPECT_EQ(received(), QStringList{first});

    // Not while a fetch runs.
    writeStats("12582912");
    core::ctx().app.Updating = true;
    w->tmrFlashFxP_Timer();
    EXPECT_EQ(received(), QStringList{first});
    core::ctx().app.Updating = false;
    w->tmrFlashFxP_Timer();
    w->tmrFlashFxP_Timer();
    EXPECT_EQ(received(), (QStringList{first, second}));

    // Switched off: nothing, and the timer stops with the next settings load.
    save("PremiumFlashFxpSignature", "0");
    core::LoadSettings();
    EXPECT_FALSE(w->tmrFlashFxP.isActive());
    writeStats("4096");
    w->tmrFlashFxP_Timer();
    EXPECT_EQ(received(), (QStringList{first, second}));
}
