// The main window's start, traffic tick, adapter menu, close and exit, on the
// offscreen platform over a real store in a temporary folder.
#include "core/context.h"
#include "core/debuglog.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "core/traffic_service.h"
#include "core/version.h"
#include "mainwindow/command_line.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/hidden_texts.h"
#include "mainwindow/link_service.h"
#include "mainwindow/main_menus.h"
#include "mainwindow/tray_forms.h"
#include "nettools/frmupdate.h"
#include "support/processes.h"
#include "platform/registry.h"
#include "support/hermetic.h"
#include "support/tempenv.h"
#include "trafficd/adapters.h"
#include "lang/binder.h"
#include "base/colors.h"
#include <QGroupBox>
#include <functional>
#include <iterator>
#include <optional>
#include <map>
#include <vector>
#include "ui/velnorbutton.h"

#include <QAction>
#include <QMenu>
#include <QComboBox>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QLabel>
#include <QImage>
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>
#include <QFileInfo>

using namespace mainwindow;

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = std::make_unique<core::ScopedContext>(env.registryPath());
        forms().endProcess = [this](int code) { endedWith = code; };
        forms().trayHostAvailable = [this] { return trayHost; };
    }
    void TearDown() override { context.reset(); }

    void setService(const QString &name, const QString &value, const QString &key = "Software\\Vondrel\\Service") {
        core::ctx().registry().setString(platform::HKEY_LOCAL_MACHINE, key, name, value);
    }

    frmMain *load(const QString &commandLine = QString()) {
        core::ctx().app.CommandLine = commandLine;
        frmMain *w = forms().main();
        w->Form_Load();
        return w;
    }

    testsupport::TempEnv env;
    std::unique_ptr<core::ScopedContext> context;
    int endedWith = -1;
    bool trayHost = true;
};

} // namespace

TEST_F(MainWindowTest, AStoreThatCannotBeWrittenIsSaidInTheStatusBar) {
    setService("Unused", "1");   // the store exists
    context.reset();
    const QByteArray root = QFile::encodeName(env.root());
    const QByteArray folder = QFile::encodeName(QFileInfo(env.registryPath()).absolutePath());
    const QByteArray file = QFile::encodeName(env.registryPath());
    ASSERT_EQ(::chmod(root.constData(), 0755), 0);
    ASSERT_EQ(::chown(folder.constData(), testsupport::AsOrdinaryUser::owner(), testsupport::AsOrdinaryUser::owner()), 0);
    ASSERT_EQ(::chown(file.constData(), testsupport::AsOrdinaryUser::owner(), testsupport::AsOrdinaryUser::owner()), 0);
    ASSERT_EQ(::chmod(file.constData(), 0400), 0);
    {
        testsupport::AsOrdinaryUser user;
        context = std::make_unique<core::ScopedContext>(env.registryPath());
        forms().endProcess = [this](int code) { endedWith = code; };
        ASSERT_TRUE(core::ctx().registry().isReadOnly());
        frmMain *w = load();
        EXPECT_EQ(w->StatusText(1), QString("Settings are read-only: changes will not be kept."));
        context.reset();
    }
    ::chmod(file.constData(), 0600);
}

// A traffic service that is missing, not executable or cannot run: the
// program loads, and its status bar says so in the user's language. A
// runnable copy planted on the PATH the tests inherited and in a system
// folder (as an installed package puts one) is never the one it finds.
TEST_F(MainWindowTest, ATrafficServiceThatCannotBeStartedIsSaidInTheStatusBar) {
    const QString bin = env.root() + "/bin";
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString service = bin + "/pellor-trafficd";
    auto write = [&](const QByteArray &body, QFile::Permissions permissions) {
        QFile::remove(service);
        QDir(service).removeRecursively();
        QFile f(service);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
        f.close();
        ASSERT_TRUE(f.setPermissions(permissions));
    };
    const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner;
    const QFile::Permissions runnable = readable | QFile::ExeOwner;
    const struct {
        const char *what;
        std::function<void()> prepare;
    } services[] = {
        {"missing", [&] { QFile::remove(service); }},
        {"not executable", [&] { write("#!/bin/sh\nexec sleep 60\n", readable); }},
        {"executable but no program", [&] { write("\x7f" "ELF not a program", runnable); }},
        {"a folder of that name", [&] {
             QFile::remove(service);
             ASSERT_TRUE(QDir().mkpath(service));
         }},
        {"one that ends at its start", [&] {
             QDir(service).removeRecursively();
             write("#!/bin/sh\necho 'cannot open the lock file: the reason' >&2\nexit 1\n", runnable);
         }},
    };
    const struct {
        const char *code;
        const char *text;
    } languages[] = {
        {"EN", "The traffic service pellor-trafficd could not be started: no speeds are shown."},
        {"FR", "Service pellor-trafficd non démarré : aucune vitesse affichée."},
        {"NL", "Dienst pellor-trafficd niet gestart: geen snelheden getoond."},
        {"DE", "Dienst pellor-trafficd nicht gestartet: keine Geschwindigkeiten."},
    };
    const QString planted = env.root() + "/planted";
    const QString plantedRan = env.root() + "/planted-ran";
    ASSERT_TRUE(testsupport::PlantService(planted, plantedRan));
    env.setEnv("PATH", planted + ":" + qEnvironmentVariable("PATH"));
    env.setEnv("VONDREL_NO_SERVICE_START", "0");
    env.setEnv("PATH", bin + ":" +
                           testsupport::PathWithoutOwnPrograms(QStringList{planted} + testsupport::SystemFolders(),
                                                               env.root() + "/mirrors"));
    for (const auto &s : services) {
        SCOPED_TRACE(s.what);
        s.prepare();
        for (const auto &l : languages) {
            SCOPED_TRACE(l.code);
            context.reset();
            context = std::make_unique<core::ScopedContext>(env.registryPath());
            forms().endProcess = [this](int code) { endedWith = code; };
            forms().trayHostAvailable = [this] { return trayHost; };
            core::SaveSetting("Language", l.code, "", "-1", platform::HKEY_CURRENT_USER);
            frmMain *w = load();
            EXPECT_TRUE(w->isLoaded());
            EXPECT_EQ(endedWith, -1);
            // The text in the user's language, then why.
            EXPECT_TRUE(w->StatusText(1).startsWith(QString::fromUtf8(l.text) + " (")) << w->StatusText(1).toStdString();
            if (QString(s.what) == "one that ends at its start") {
                EXPECT_TRUE(w->StatusText(1).endsWith(": cannot open the lock file: the reason)"))
                    << w->StatusText(1).toStdString();
            }
            EXPECT_FALSE(core::TrafficServiceRunning(env.registryPath()));
        }
    }
    EXPECT_FALSE(QFile::exists(plantedRan)) << "the planted pellor-trafficd was started";
}

// The data folder is a link into a folder everyone may write: the window
// says once, in the user's language, that it is not followed and why.
TEST_F(MainWindowTest, AFolderLinkOthersCouldChangeIsSaidInTheStatusBar) {
    const QString shared = env.root() + "/shared";
    ASSERT_TRUE(QDir().mkpath(shared + "/Vondrel"));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    ASSERT_TRUE(QFile::link(shared + "/Vondrel", env.dataFolder()));
    core::ctx().app.AppDataPath = env.dataHome();
    const struct {
        const char *code;
        const char *text;
    } languages[] = {
        {"EN", "A folder link that others could change is not followed, nothing is written there: "},
        {"NL", "Maplink die anderen kunnen wijzigen niet gevolgd, er wordt niets geschreven: "},
    };
    for (const auto &l : languages) {
        SCOPED_TRACE(l.code);
        context.reset();
        context = std::make_unique<core::ScopedContext>(env.registryPath());
        forms().endProcess = [this](int code) { endedWith = code; };
        core::ctx().app.AppDataPath = env.dataHome();
        core::SaveSetting("Language", l.code, "", "-1", platform::HKEY_CURRENT_USER);
        frmMain *w = load();
        const QString status = w->StatusText(1);
        EXPECT_TRUE(status.startsWith(QString::fromUtf8(l.text))) << status.toStdString();
        EXPECT_TRUE(status.contains("\"" + env.dataFolder() + "\" is a link that is not followed")) << status.toStdString();
    }
    EXPECT_TRUE(QDir(shared + "/Vondrel").isEmpty());
}

TEST_F(MainWindowTest, LoadingAddsTheUsageIconAndStartsTheTimers) {
    frmMain *w = load();
    EXPECT_EQ(endedWith, -1);
    EXPECT_TRUE(w->isLoaded());
    EXPECT_TRUE(forms().sysTray()->isIconShown());
    EXPECT_FALSE(forms().duIcon()->isIconShown());   // DUTrayIcon defaults to none
    EXPECT_TRUE(w->Stats.isActive());
    EXPECT_EQ(w->Stats.interval(), 1000);
    EXPECT_TRUE(w->tmrStart.isActive());
    EXPECT_EQ(w->windowTitle(), QString::fromLatin1(core::kProgramTitle));
    EXPECT_EQ(w->StatusText(1), QString("Ready"));
    EXPECT_EQ(w->linkService()->item("DDEVersion"), QString::fromLatin1(core::kProgramVersion));
    EXPECT_FALSE(w->linkService()->item("DDEPath").isEmpty());
    EXPECT_EQ(forms().countLoaded("FRMMAIN"), 1);
}

TEST_F(MainWindowTest, TheLoadTracesItsStepsInOrderInDebugMode) {
    QDir().mkpath(env.dataFolder());
    core::ctx().app.AppDataPath = env.dataHome();
    load("/debug");
    QFile log(core::DebugLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Each trace line is "text Time: seconds"; the separator is 53 dashes.
    const QString separator(53, '-');
    QStringList lines;
    for (const QString &line : QString::fromLatin1(log.readAll()).split("\r\n")) {
        static const QRegularExpression trace(R"(^"(.*) Time: [0-9.,]+"$)");
        const auto m = trace.match(line);
        lines.append(m.hasMatch() ? m.captured(1) : line);
    }
    // The load's own lines, in this order, with a separator before those marked.
    const QByteArray titleLine = QByteArray(core::kProgramTitle) + " - ";
    struct Step { const char *text; bool separatorBefore; } steps[] = {
        {titleLine.constData(), true},           {"Hooking Tray...", false},
        {"Gathering Network Stats...", false}, {"Set Language...", false},
        {"Setting Provider Values...", true},  {"Set Language...", false},
        {"Set Language...", false},            {"Provider Menu Settings...", false},
        {"Start Winsock...", false},           {"Initialising Tray Icons...", false},
        {"END LOAD", false},
    };
    qsizetype at = -1;
    for (const Step &step : steps) {
        const QString text = QString::fromLatin1(step.text);
        const auto found = std::find_if(lines.begin() + at + 1, lines.end(), [&](const QString &line) {
            return text.endsWith(' ') ? line.startsWith(text) : line == text;
        });
        ASSERT_NE(found, lines.end()) << step.text << " after line " << at << ":\n" << lines.join('\n').toStdString();
        at = found - lines.begin();
        if (step.separatorBefore) {
            EXPECT_EQ(lines.value(at - 1), separator) << step.text;
        }
    }
}

TEST_F(MainWindowTest, TheTickShowsSpeedsFromTheServiceCounters) {
    setService("NetworkStats", "20261212;1000;2000;500");
    frmMain *w = load();
    setService("NetworkStats", "20261212;3048;6096;501");
    w->Stats_Timer();
    EXPECT_EQ(w->lblUploadSpeed->text(), QString("2 KB/s"));
    EXPECT_EQ(w->lblDownloadSpeed->text(), QString("4 KB/s"));
    EXPECT_EQ(w->linkService()->item("DDESpeedDown"), QString("4 KB/s"));
    EXPECT_EQ(w->linkService()->item("DDEDUDown"), QString("4096"));
    EXPECT_EQ(core::ctx().traffic.DownloadHistory[600], 0);  // no graph and no speed icon: no history
    // A still time stamp changes nothing visible.
    setService("NetworkStats", "20261212;9999999;9999999;501");
    w->Stats_Timer();
    EXPECT_EQ(w->lblDownloadSpeed->text(), QString("4 KB/s"));
}

TEST_F(MainWindowTest, TheTickMarksANewDayForSyncFeedsTheProviderOtherAndStopsWithoutMonitoring) {
    core::SaveSetting("Provider", "Other", "", "Account", platform::HKEY_CURRENT_USER);
    setService("NetworkStats", "20261212;0;0;100");
    frmMain *w = load();
    core::Context &c = core::ctx();
    ASSERT_EQ(c.settings.ProviderKey, QString("Other"));
    c.traffic.PeriodStartTotal = "100";
    c.traffic.PeriodStartUpstream = "";
    setService("NetworkStats", "20261212;1048576;2097152;101");
    w->Stats_Timer();
    EXPECT_FALSE(c.app.SyncPending);
    EXPECT_FALSE(w->lbl_NET_FRAMEWORK_20->isVisibleTo(w));
    EXPECT_EQ(c.stats.UsedTotal, QString("103"));
    EXPECT_EQ(c.stats.UsedUpstream, QString("1"));
    EXPECT_EQ(w->linkService()->item("DDEUsedTotal"), QString("103"));
    // The tray's tooltip tells the total the window shows.
    EXPECT_EQ(forms().sysTray()->Tooltip(), c.texts.TxtTotal + ": 103 MB");
    // A new day with a still time stamp: a sync is due, nothing shown changes.
    const QString shown = w->lblDownloadSpeed->text();
    setService("NetworkStats", "20261213;0;0;101");
    w->Stats_Timer();
    EXPECT_TRUE(c.app.SyncPending);
    EXPECT_EQ(w->lblDownloadSpeed->text(), shown);
    EXPECT_EQ(w->linkService()->item("DDEUsedTotal"), QString("103"));
    // With the traffic monitor off the tick reads no sample at all.
    c.settings.TrafficMonitor = "0";
    setService("NetworkStats", "20261213;5000;5000;102");
    w->Stats_Timer();
    EXPECT_EQ(c.traffic.ServiceBytesSent, QString("0"));
    EXPECT_EQ(w->lblDownloadSpeed->text(), shown);
}

TEST_F(MainWindowTest, NoServiceValuesShowNothingAndDoNotFail) {
    frmMain *w = load();
    for (int i = 0; i < 3; ++i)
        w->Stats_Timer();
    EXPECT_EQ(w->lblDownloadSpeed->text(), QString());
    EXPECT_EQ(w->linkService()->item("DDESpeedDown"), QString("Unknown"));
}

TEST_F(MainWindowTest, AHiddenWindowShowsTheCurrentFiguresTheMomentItIsShown) {
    core::SaveSetting("Provider", "Other", "", "Account", platform::HKEY_CURRENT_USER);
    const struct {
        const char *how;
        bool startInTray; // else started shown and hidden by its close box
    } cases[] = {{"started in the tray", true}, {"hidden after start", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        core::SaveSetting("MinToTray", c.startInTray ? "1" : "0", "", "-1", platform::HKEY_CURRENT_USER);
        setService("NetworkStats", "20261212;0;0;100");
        frmMain *w = load();
        if (!c.startInTray)
            w->close();
        ASSERT_FALSE(w->isVisible());
        const QString before = w->lblDownloadSpeed->text();
        const QString usedBefore = w->lblUsed[0]->text();
        setService("NetworkStats", "20261212;1048576;3145728;101");
        w->Stats_Timer();
        setService("NetworkStats", "20261212;2097152;8388608;102");
        w->Stats_Timer();
        // The figures are current where programs read them...
        EXPECT_EQ(w->linkService()->item("DDESpeedDown"), QString("5120 KB/s"));
        EXPECT_EQ(w->linkService()->item("DDEDUUp"), QString("1048576"));
        EXPECT_EQ(w->linkService()->item("DDEUsedTotal"), QString("10"));
        // ...while the hidden labels are left alone.
        EXPECT_EQ(w->lblDownloadSpeed->text(), before);
        EXPECT_EQ(w->lblUsed[0]->text(), usedBefore);
        EXPECT_GT(w->hiddenTexts()->waiting(), 0);

        // Shown, the window has the last tick's figures before it is drawn.
        struct PaintSpy : QObject {
            QLabel *label;
            QString firstPainted;
            bool painted = false;
            explicit PaintSpy(QLabel *l) : label(l) {}
            bool eventFilter(QObject *, QEvent *e) override {
                if (e->type() == QEvent::Paint && !painted) {
                    painted = true;
                    firstPainted = label->text();
                }
                return false;
            }
        } spy(w->lblSentMB);
        w->lblSentMB->installEventFilter(&spy);
        w->show();
        EXPECT_TRUE(testsupport::WaitUntil([&] { return spy.painted; }, 30000));
        w->lblSentMB->removeEventFilter(&spy);
        EXPECT_EQ(spy.firstPainted, QString("2 MB"));
        EXPECT_EQ(w->lblDownloadSpeed->text(), QString("5120 KB/s"));
        EXPECT_EQ(w->lblUploadSpeed->text(), QString("1024 KB/s"));
        EXPECT_EQ(w->lblSentMB->text(), QString("2 MB"));
        EXPECT_EQ(w->lblReceivedMB->text(), QString("8 MB"));
        EXPECT_NE(w->lblUsed[0]->text(), usedBefore);
        EXPECT_EQ(w->lblUsed[0]->text(), QString("Down: 8 MB"));
        EXPECT_EQ(w->hiddenTexts()->waiting(), 0);
        // Shown, the labels follow each tick at once.
        setService("NetworkStats", "20261212;2097152;9437184;103");
        w->Stats_Timer();
        EXPECT_EQ(w->lblDownloadSpeed->text(), QString("1024 KB/s"));
        w->close();
        context.reset();
        context = std::make_unique<core::ScopedContext>(env.registryPath());
        forms().endProcess = [this](int code) { endedWith = code; };
        forms().trayHostAvailable = [this] { return trayHost; };
    }
}

// The darkest colour a label draws its text in, as it shows on the screen.
QRgb DarkestInk(QWidget *label) {
    const QImage picture = label->grab().toImage();
    QRgb darkest = qRgb(255, 255, 255);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            if (qGray(c) < qGray(darkest))
                darkest = c;
        }
    return darkest;
}

// Colours alike but for the smoothing of a text's edges.
bool Alike(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 && std::abs(qBlue(a) - qBlue(b)) <= 8;
}

// Behind a dialog the main window is disabled: every figure of the usage
// block turns grey alike, the coloured remainders ("Up: 2 MB", a red "Left")
// too, and they get their colours back once the window is enabled again.
TEST_F(MainWindowTest, DisabledEveryUsageFigureGreysAsTheOthersDo) {
    const struct {
        const char *provider;
        const char *maxTotal;
        const char *leftStarts;   // the remainder's text in row 0
        QRgb enabledInk;          // its colour while the window is enabled
    } cases[] = {{"Speedlinq", "10240", "Up: ", qRgb(0, 0, 0)}, {"Telenet", "1", "", qRgb(255, 0, 0)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.provider);
        core::SaveSetting("Provider", c.provider, "", "Account", platform::HKEY_CURRENT_USER);
        frmMain *w = load();
        core::Context &ctx = core::ctx();
        ctx.settings.ProviderKey = c.provider;
        ctx.stats.MaxTotal = c.maxTotal;
        ctx.stats.UsedTotal = "12";
        ctx.stats.UsedUpstream = "2";
        ctx.stats.MaxUpstream = "10240";
        w->SetProviderValues();
        w->show();
        QLabel *left = w->lblLeft[0];
        ASSERT_TRUE(left->isVisibleTo(w));
        ASSERT_TRUE(left->text().startsWith(QString::fromLatin1(c.leftStarts))) << left->text().toStdString();
        EXPECT_TRUE(Alike(DarkestInk(left), c.enabledInk)) << QColor(DarkestInk(left)).name().toStdString();
        w->setEnabled(false);
        // Grey: no colour, as light as the disabled text of the other figures
        // (the darkest pixel of a light text depends a little on its glyphs).
        const int grey = qGray(DarkestInk(w->lblMax[0]));
        EXPECT_GT(grey, 64) << "the disabled text is not grey";
        for (QLabel *l : {w->lblDetails[0], w->lblUsed[0], w->lblLeft[0]}) {
            const QRgb ink = DarkestInk(l);
            EXPECT_TRUE(qRed(ink) == qGreen(ink) && qGreen(ink) == qBlue(ink) && std::abs(qGray(ink) - grey) <= 8)
                << l->objectName().toStdString() << " \"" << l->text().toStdString() << "\" drawn in "
                << QColor(ink).name().toStdString() << ", the others in grey " << grey;
        }
        w->setEnabled(true);
        EXPECT_TRUE(Alike(DarkestInk(left), c.enabledInk)) << QColor(DarkestInk(left)).name().toStdString();
        w->close();
        context.reset();
        context = std::make_unique<core::ScopedContext>(env.registryPath());
        forms().endProcess = [this](int code) { endedWith = code; };
        forms().trayHostAvailable = [this] { return trayHost; };
    }
}

TEST_F(MainWindowTest, TheSpeedIconFollowsItsSettingAndIsSentOnlyWhenItChanges) {
    core::SaveSetting("DUTrayIcon", "2", "", "Graph", platform::HKEY_CURRENT_USER);
    setService("NetworkStats", "20261212;0;0;100");
    frmMain *w = load();
    EXPECT_TRUE(forms().duIcon()->isIconShown());
    const int before = forms().duIcon()->iconSends();
    // A steady 10 KB/s each way: the meters stay the same from the second tick on.
    for (int i = 1; i <= 5; ++i) {
        setService("NetworkStats", QStringLiteral("20261212;%1;%1;%2").arg(10240 * i).arg(100 + i));
        w->Stats_Timer();
    }
    EXPECT_EQ(core::ctx().traffic.DownloadHistory[600], 10);
    EXPECT_EQ(forms().duIcon()->iconSends(), before + 1);
    // A change of speed changes the picture.
    setService("NetworkStats", "20261212;51300;56320;106");
    w->Stats_Timer();
    EXPECT_EQ(forms().duIcon()->iconSends(), before + 2);
}

TEST_F(MainWindowTest, CommandLineAccountIsTakenWhole) {
    frmMain *w = load("telenet alice pass word /debug");
    const core::Context &c = core::ctx();
    EXPECT_TRUE(c.app.CommandLineMode);
    EXPECT_TRUE(c.app.DebugMode);
    EXPECT_EQ(c.settings.ProviderKey, QString("Telenet"));
    EXPECT_EQ(c.settings.Login, QString("alice"));
    EXPECT_EQ(c.settings.Password, QString("pass word /debug"));
    EXPECT_FALSE(w->mOptionsSettings->isEnabled());
    EXPECT_EQ(w->windowTitle(), QString::fromLatin1(core::kProgramTitle) + " CLI - Account: alice");
}

TEST(CommandLine, AccountNeedsAKnownLowerCaseIdentifierAndThreeWords) {
    struct Case { const char *line; bool account; const char *key; const char *login; const char *password; } cases[] = {
        {"telenet alice secret", true, "Telenet", "alice", "secret"},
        {"xs4allnl bob a b c", true, "Xs4allnl", "bob", "a b c"},
        {"tele2 x y", true, "Tele2", "x", "y"},
        {"telenet alice", false, "", "", ""},
        {"Telenet alice secret", false, "", "", ""},
        {"unknown alice secret", false, "", "", ""},
        {"/debug", false, "", "", ""},
        {"", false, "", "", ""},
        {"yabu  two", true, "Yabu", "", "two"},
    };
    for (const auto &c : cases) {
        auto a = ParseCommandLineAccount(QString::fromLatin1(c.line));
        EXPECT_EQ(a.has_value(), c.account) << c.line;
        if (a) {
            EXPECT_EQ(a->ProviderKey, QString(c.key));
            EXPECT_EQ(a->Login, QString(c.login));
            EXPECT_EQ(a->Password, QString(c.password));
        }
    }
}

TEST(CommandLine, ThePasswordIsBlankedInTheArgumentMemory) {
    char a0[] = "pellor", a1[] = "telenet", a2[] = "alice", a3[] = "pass", a4[] = "word";
    char *argv[] = {a0, a1, a2, a3, a4, nullptr};
    BlankPasswordArguments(5, argv, "telenet alice pass word");
    EXPECT_STREQ(a1, "telenet");
    EXPECT_STREQ(a2, "alice");
    EXPECT_STREQ(a3, "    ");
    EXPECT_STREQ(a4, "    ");
    char b0[] = "pellor", b1[] = "/debug";
    char *other[] = {b0, b1, nullptr};
    BlankPasswordArguments(2, other, "/debug");
    EXPECT_STREQ(b1, "/debug");
}

TEST_F(MainWindowTest, AdapterMenuListsUsableRecordsInSlotOrder) {
    setService("Adapter0", "2;00:11:22:33:44:55;eth0;192.168.1.2;1000000000;Ethernet", "Software\\Vondrel\\Service\\Adapters");
    setService("Adapter1", "3;00:11:22:33:44:66; wlan0 ;10.0.0.2;54000000;Ethernet", "Software\\Vondrel\\Service\\Adapters");
    setService("Adapter2", "4;x;short", "Software\\Vondrel\\Service\\Adapters");
    setService("Adapter3", "5;;ppp0;;0;PPP", "Software\\Vondrel\\Service\\Adapters");
    core::SaveSetting("MonitorAdapter", "ppp0", "", "Service", platform::HKEY_CURRENT_USER);
    frmMain *w = load();
    w->Menus().AdaptorMenu();   // the pop-up is built on first use
    w->FillAdapterBox(w->cmbAdapter);
    ASSERT_EQ(w->cmbAdapter->count(), 3);
    EXPECT_EQ(w->cmbAdapter->itemText(1), QString("wlan0"));
    EXPECT_EQ(w->cmbAdapter->currentIndex(), 2);
    EXPECT_TRUE(w->mAdaptor[2]->isChecked());
    EXPECT_TRUE(w->mAdaptor[2]->isVisible());
    EXPECT_FALSE(w->mAdaptor[3]->isVisible());
    // Choosing an adapter stores it for the traffic service, under the machine hive.
    w->mAdaptor_Click(0);
    EXPECT_EQ(core::ctx().registry().getString(platform::HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service\\Settings",
                                               "MonitorAdapter"), QString("eth0"));
    EXPECT_EQ(core::ctx().settings.MonitorAdapter, QString("eth0"));
}

// Interface names may hold the records' separator: the traffic service
// writes them escaped, the lists show them whole, the choice is stored whole
// and the graph's scale takes the watched adapter's speed.
TEST_F(MainWindowTest, AdapterNamesHoldingTheRecordsSeparatorAreShownAndStoredWhole) {
    const auto record = [](int index, const char *name, quint64 bits) {
        trafficd::AdapterInfo a;
        a.index = index;
        a.name = QString::fromUtf8(name);
        a.ipv4 = QStringLiteral("10.0.0.%1").arg(index);
        a.speedBits = bits;
        a.type = QStringLiteral("Ethernet");
        return a.record();
    };
    const QString key = "Software\\Vondrel\\Service\\Adapters";
    setService("Adapter0", record(2, "a;b%", 100000000), key);
    setService("Adapter1", record(3, "p|q", 54000000), key);
    setService("Adapter2", record(4, "x%3By", 10000000), key);
    core::SaveSetting("MonitorAdapter", "a;b%", "", "Service", platform::HKEY_CURRENT_USER);
    frmMain *w = load();
    w->Menus().AdaptorMenu();   // the pop-up is built on first use
    w->FillAdapterBox(w->cmbAdapter);
    ASSERT_EQ(w->cmbAdapter->count(), 3);
    EXPECT_EQ(w->cmbAdapter->itemText(0), QString("a;b%"));
    EXPECT_EQ(w->cmbAdapter->itemText(1), QString("p|q"));
    EXPECT_EQ(w->cmbAdapter->itemText(2), QString("x%3By"));
    EXPECT_EQ(w->cmbAdapter->currentIndex(), 0);
    EXPECT_EQ(w->mAdaptor[0]->text(), QString("a;b%"));
    EXPECT_EQ(core::ctx().traffic.AutoScaleKbps, QString("100000"));
    w->mAdaptor_Click(2);
    EXPECT_EQ(core::ctx().registry().getString(platform::HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service\\Settings",
                                               "MonitorAdapter"),
              QString("x%3By"));
}

TEST_F(MainWindowTest, AdapterMenuWithoutRecordsIsEmptyAndCaseMatters) {
    core::SaveSetting("MonitorAdapter", "ETH0", "", "Service", platform::HKEY_CURRENT_USER);
    frmMain *w = load();
    w->Menus().AdaptorMenu();   // the pop-up is built on first use
    w->FillAdapterBox(w->cmbAdapter);
    EXPECT_EQ(w->cmbAdapter->count(), 0);
    for (QAction *a : w->mAdaptor)
        EXPECT_FALSE(a->isVisible());
    setService("Adapter0", "2;mac;eth0;1.2.3.4;0;Ethernet", "Software\\Vondrel\\Service\\Adapters");
    w->FillAdapterBox(w->cmbAdapter);
    EXPECT_EQ(w->cmbAdapter->currentIndex(), -1);
    EXPECT_FALSE(w->mAdaptor[0]->isChecked());
}

TEST_F(MainWindowTest, TheStoredAdapterIsSelectedByItsUntrimmedNameExactly) {
    // records: slots 0.. (a null pointer leaves the slot empty); selected: the
    // entry chosen, -1 for none.
    struct Case { const char *monitor; std::vector<const char *> names; int selected; } cases[] = {
        {"eth0", {"lo", "eth0"}, 1},
        {"lo", {"lo", "eth0"}, 0},
        {" eth0 ", {"lo", " eth0 "}, 1},     // shown trimmed, matched as read
        {"eth0", {"lo", " eth0"}, -1},       // the record's name differs by a blank
        {"eth0", {"lo", "ETH0"}, -1},
        {"", {"lo", "eth0"}, -1},
        {"ppp0", {"lo", nullptr, "ppp0"}, 1},
        {"wlan0", {"lo", "eth0"}, -1},
    };
    frmMain *w = load();
    w->Menus().AdaptorMenu();   // the pop-up is built on first use
    for (const auto &c : cases) {
        SCOPED_TRACE(c.monitor);
        for (int slot = 0; slot < 10; ++slot) {
            const char *name = slot < int(c.names.size()) ? c.names[size_t(slot)] : nullptr;
            setService(QStringLiteral("Adapter%1").arg(slot),
                       name ? QStringLiteral("%1;mac;%2;10.0.0.%1;0;Ethernet").arg(slot).arg(name) : QString(),
                       "Software\\Vondrel\\Service\\Adapters");
        }
        core::ctx().settings.MonitorAdapter = c.monitor;
        w->FillAdapterBox(w->cmbAdapter);
        EXPECT_EQ(w->cmbAdapter->currentIndex(), c.selected);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(w->mAdaptor[i]->isChecked(), i == c.selected) << i;
    }
}

TEST_F(MainWindowTest, TheCloseBoxHidesAndExitEndsTheProgram) {
    frmMain *w = load();
    w->show();
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(endedWith, -1);
    // The Exit button hides by default ("CloseButtonMinimize" 1)...
    w->show();
    w->cmdExit_Click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(endedWith, -1);
    // ...and quits with "0", removing both tray icons.
    core::ctx().settings.CloseButtonMinimize = "0";
    w->cmdExit_Click();
    EXPECT_EQ(endedWith, 0);
    EXPECT_FALSE(forms().sysTray()->isIconShown());
    EXPECT_FALSE(forms().duIcon()->isIconShown());
}

// Without a tray host nothing hides the window out of reach: each way that
// hides it minimizes it instead, and Exit with "0" still ends the program.
TEST_F(MainWindowTest, WithoutATrayHostHidingMinimizes) {
    trayHost = false;
    struct Case {
        const char *way;
        std::function<void(frmMain *)> act;
    };
    const Case cases[] = {
        {"close box", [](frmMain *w) { w->close(); }},
        {"Exit button hiding", [](frmMain *w) { w->cmdExit_Click(); }},
        {"Exit button with another stored mode",
         [](frmMain *w) {
             core::ctx().settings.CloseButtonMinimize = "2";
             w->cmdExit_Click();
         }},
    };
    frmMain *w = load();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.way);
        w->showNormal();
        c.act(w);
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->isMinimized());
        EXPECT_EQ(endedWith, -1);
    }
    // A tray host that appears later: hiding hides again.
    trayHost = true;
    w->showNormal();
    w->close();
    EXPECT_FALSE(w->isVisible());
    core::ctx().settings.CloseButtonMinimize = "0";
    trayHost = false;
    w->cmdExit_Click();
    EXPECT_EQ(endedWith, 0);
}

TEST_F(MainWindowTest, WithoutATrayHostStartMinimizedMinimizes) {
    trayHost = false;
    core::SaveSetting("MinToTray", "1", "", "-1", platform::HKEY_CURRENT_USER);
    frmMain *w = load();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isMinimized());
}

// A tray host that goes while the window is hidden in the tray: the window
// stands minimized until a host comes back, which hides it again. A window
// the user has up when the host goes, or brings up before it comes back,
// stays as the user has it; one hidden while the update window holds it is
// left to that window.
TEST_F(MainWindowTest, ATrayHostThatGoesLeavesTheWindowInTheTrayMinimizedUntilOneComesBack) {
    core::SaveSetting("MinToTray", "1", "", "-1", platform::HKEY_CURRENT_USER);
    frmMain *w = load();
    ASSERT_FALSE(w->isVisible());
    TrayHostWatch &hosts = forms().trayHost();
    const auto hostGoes = [&] {
        trayHost = false;
        emit hosts.changed();
    };
    const auto hostComes = [&] {
        trayHost = true;
        emit hosts.changed();
    };

    hostGoes();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isMinimized());
    hostComes();
    EXPECT_FALSE(w->isVisible()) << "not back in the tray";
    EXPECT_TRUE(forms().sysTray()->isIconShown());

    // Brought up while no host was there.
    hostGoes();
    ASSERT_TRUE(w->isMinimized());
    w->showNormal();
    hostComes();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isMinimized());

    // Up all along.
    hostGoes();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isMinimized());
    hostComes();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isMinimized());

    // Hidden for the update window.
    w->hide();
    nettools::frmUpdate *update = forms().update();
    update->show();
    hostGoes();
    EXPECT_FALSE(w->isVisible());
    update->hide();
    hostComes();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(MainWindowTest, MinimisedToTrayStartsHidden) {
    core::SaveSetting("MinToTray", "1", "", "-1", platform::HKEY_CURRENT_USER);
    frmMain *w = load();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(forms().sysTray()->isIconShown());
}

TEST_F(MainWindowTest, TrayLeftClickTogglesTheWindow) {
    frmMain *w = load();
    core::ctx().settings.TrayAction = "0";
    w->hide();
    forms().sysTray()->trayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(w->isVisible());
    forms().sysTray()->trayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(w->isVisible());
    // Blocked while an update check runs.
    core::ctx().app.UpdateCheckRunning = true;
    forms().sysTray()->trayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(MainWindowTest, TrayClicksFollowTheTrayActionUnlessAnUpdateBlocksThem) {
    frmMain *w = load();
    FrmSysTray *sys = forms().sysTray();
    nettools::frmUpdate *update = forms().update();
    core::Context &c = core::ctx();
    c.settings.ProviderShortName = "Telenet";
    c.stats.Date = "12/12/2026";
    sys->SetTooltip("Telenet: 40%");
    auto click = [&] { sys->trayIcon()->activated(QSystemTrayIcon::Trigger); };
    enum Blocker { None, UpdateCheck, UpdateWindow };
    for (Blocker blocker : {None, UpdateCheck, UpdateWindow}) {
        SCOPED_TRACE(blocker);
        const bool blocked = blocker != None;
        c.app.UpdateCheckRunning = blocker == UpdateCheck;
        update->setVisible(blocker == UpdateWindow);
        // "0" and "2": a click shows the hidden window, the next hides it.
        for (const char *action : {"0", "2"}) {
            c.settings.TrayAction = action;
            w->hide();
            click();
            EXPECT_EQ(w->isVisible(), !blocked) << action;
            click();
            EXPECT_FALSE(w->isVisible()) << action;
        }
        // "3": the account summary in a balloon; the tip stays as it was.
        c.settings.TrayAction = "3";
        sys->lastBalloonTitle.clear();
        sys->lastBalloonKind = 0;
        click();
        EXPECT_EQ(sys->lastBalloonTitle, blocked ? QString() : QString("Telenet Statistics up to 12/12/2026"));
        EXPECT_EQ(sys->lastBalloonKind, blocked ? 0 : 1);
        if (!blocked) {
            EXPECT_EQ(sys->lastBalloonText, w->AccountSummary(false));
        }
        EXPECT_EQ(sys->Tooltip(), QString("Telenet: 40%"));
        // Any other choice does nothing.
        c.settings.TrayAction = "4";
        sys->lastBalloonTitle.clear();
        click();
        EXPECT_FALSE(w->isVisible());
        EXPECT_TRUE(sys->lastBalloonTitle.isEmpty());
        // "Show Window" in the tray menu.
        sys->Menu();
        sys->Showfrm->trigger();
        EXPECT_EQ(w->isVisible(), !blocked);
        w->hide();
        // A drive icon stands back only while the update window is open.
        frm_tray_harddisk drive;
        drive.host = w;
        const bool shown = w->mShowDiskInfo->isChecked();
        drive.trayIcon()->activated(QSystemTrayIcon::Trigger);
        EXPECT_EQ(w->mShowDiskInfo->isChecked(), blocker == UpdateWindow ? shown : !shown);
        if (w->mShowDiskInfo->isChecked() != shown)
            drive.trayIcon()->activated(QSystemTrayIcon::Trigger);
    }
}

// An account never fetched has no date to name: the balloon's title is the
// provider alone, as the summary's header and the mail say it.
TEST_F(MainWindowTest, TheSummaryBalloonOfAnAccountNeverFetchedNamesNoDate) {
    load();
    FrmSysTray *sys = forms().sysTray();
    core::Context &c = core::ctx();
    c.settings.ProviderShortName = "Telenet";
    c.settings.TrayAction = "3";
    struct Case { const char *date, *title; } cases[] = {
        {core::kNeverFetchedDate, "Telenet"},
        {"12/12/2026", "Telenet Statistics up to 12/12/2026"},
    };
    for (const Case &cs : cases) {
        c.stats.Date = cs.date;
        sys->lastBalloonTitle.clear();
        sys->trayIcon()->activated(QSystemTrayIcon::Trigger);
        EXPECT_EQ(sys->lastBalloonTitle, QString(cs.title)) << cs.date;
    }
}

TEST(TrayForms, ActivationsAreAnnouncedByTheirMouseMessages) {
    struct Case { QSystemTrayIcon::ActivationReason reason; QStringList names; } cases[] = {
        {QSystemTrayIcon::Trigger, {"LBUTTONDOWN"}},                  // the release is not announced
        {QSystemTrayIcon::Context, {"RBUTTONDOWN", "RBUTTONUP"}},
        {QSystemTrayIcon::DoubleClick, {"WM_LBUTTONDBLCLK"}},
        {QSystemTrayIcon::MiddleClick, {"MBUTTONDOWN", "MBUTTONUP"}},
        {QSystemTrayIcon::Unknown, {}},
    };
    // The speed icon's right click opens the graph window's menu: the window
    // is made in a context of the test's own and goes with it.
    testsupport::TempEnv env;
    core::ScopedContext context(env.registryPath());
    FrmSysTray sys;
    FrmDUIcon du;
    for (TrayForm *form : {static_cast<TrayForm *>(&sys), static_cast<TrayForm *>(&du)}) {
        QStringList heard;
        QObject::connect(form, &TrayForm::MouseEvent, form, [&](const QString &name) { heard.append(name); });
        for (const auto &c : cases) {
            heard.clear();
            form->trayIcon()->activated(c.reason);
            EXPECT_EQ(heard, c.names) << form->objectName().toStdString() << " " << c.reason;
        }
    }
}

TEST(TrayForms, TooltipsAreCutToTheirFieldAndBalloonsKeepTheirKind) {
    FrmSysTray tray;
    tray.SetTooltip(QString(200, u'x'));
    EXPECT_EQ(tray.Tooltip().size(), 127);
    tray.ShowTrayTip(2, 5000, "tip", "title", "text");
    EXPECT_EQ(tray.lastBalloonKind, 2);
    tray.ShowTrayTip(4, 5000, "tip", "title", "text");
    EXPECT_EQ(tray.lastBalloonKind, 2);
    EXPECT_EQ(tray.Tooltip(), QString("tip"));
}

TEST_F(MainWindowTest, EveryCaptionRowOfTheWindowsFindsItsControl) {
    frmMain *w = load();
    forms().sysTray()->Menu();   // built on first use
    for (QObject *window : {static_cast<QObject *>(w), static_cast<QObject *>(forms().sysTray())}) {
        const lang::BindReport report = lang::BindCaptions(window, lang::Language::FR);
        EXPECT_TRUE(report.missing.isEmpty()) << report.missing.join(", ").toStdString();
        EXPECT_TRUE(report.failed.isEmpty()) << report.failed.join(", ").toStdString();
        EXPECT_GT(report.applied, 0);
    }
    EXPECT_EQ(w->mFile->title(), QString("Fichier"));
    EXPECT_EQ(w->cmdExit->Caption(), QString("Fermer"));
}

TEST(MainWindowLayout, TheWindowShrinksByTheHiddenBlocksAlsoWhileInTheTray) {
    // shrinkTwips: what hiding a fixed-height block takes off the window (0: not checked).
    struct Case { const char *setting; const char *value; int shrinkTwips; } cases[] = {
        {nullptr, nullptr, 0},
        {"Statistics", "0", 0},
        {"Details", "0", 795 + 110},
        {"Network", "0", 795 + 105},
        {"StatusBar", "0", 300},
    };
    std::map<std::string, int> shownHeight;
    for (bool inTray : {false, true}) {
        for (const auto &c : cases) {
            const std::string name = c.setting ? c.setting : "all shown";
            SCOPED_TRACE(name + (inTray ? " in the tray" : ""));
            testsupport::TempEnv env;
            core::ScopedContext context(env.registryPath());
            forms().endProcess = [](int) {};
            forms().trayHostAvailable = [] { return true; };
            core::SaveSetting("Provider", "Telenet Belgium", "", "Account", platform::HKEY_CURRENT_USER);
            core::SaveSetting("MinToTray", inTray ? "1" : "0", "", "-1", platform::HKEY_CURRENT_USER);
            // Making the window topmost shows it; keep it where it is.
            core::SaveSetting("AlwaysOnTop", "0", "", "-1", platform::HKEY_CURRENT_USER);
            if (c.setting)
                core::SaveSetting(c.setting, c.value, "", "-1", platform::HKEY_CURRENT_USER);
            frmMain *w = forms().main();
            w->Form_Load();
            EXPECT_EQ(w->isVisible(), !inTray);
            if (inTray) {
                // Laid out while it sits in the tray: the same height as on screen.
                w->SetVisual();
                EXPECT_FALSE(w->isVisible());
                EXPECT_EQ(w->centralWidget()->height(), shownHeight[name]);
                continue;
            }
            shownHeight[name] = w->centralWidget()->height();
            if (c.shrinkTwips) {
                EXPECT_NEAR(shownHeight["all shown"] - shownHeight[name], vb::TwipsToPixels(c.shrinkTwips), 1);
            } else if (c.setting) {
                EXPECT_LT(shownHeight[name], shownHeight["all shown"]);
            }
            // The blocks stack without gaps beyond the designed ones.
            if (w->fraDetails->isVisibleTo(w) && w->fraNetwork->isVisibleTo(w)) {
                EXPECT_NEAR(w->fraNetwork->y() - (w->fraDetails->y() + w->fraDetails->height()), vb::TwipsToPixels(110), 1);
            }
        }
    }
}

// The main window shown from the tray after a start in the tray, by the
// left click (each of its actions) or by "Show Window", looks as an ordinary
// start with the same settings shows it: its frames, View marks and size.
TEST(MainWindowLayout, AWindowShownFromTheTrayAfterAStartInTheTrayLooksAsAnOrdinaryStartShowsIt) {
    struct Look {
        bool statistics, webSpace, statisticsMark, webSpaceMark, onTopMark;
        int height;
        bool operator==(const Look &) const = default;
    };
    auto lookOf = [](frmMain *w) {
        return Look{w->fraStatistics->isVisibleTo(w), w->fraWebSpace->isVisibleTo(w), w->mShowStatistics->isChecked(),
                    w->mShowWebspace->isChecked(), w->mAlwaysOnTop->isChecked(), w->centralWidget()->height()};
    };
    auto print = [](const Look &l) {
        return QStringLiteral("statistics %1 web space %2 marks %3%4%5 height %6")
            .arg(l.statistics).arg(l.webSpace).arg(l.statisticsMark).arg(l.webSpaceMark).arg(l.onTopMark).arg(l.height)
            .toStdString();
    };
    struct Provider {
        const char *name;
        const char *provider;
        const char *webSpace;   // nullptr: as stored by default
        bool statistics;        // the provider's usage bars are shown
    } providers[] = {
        {"Other", "Other", nullptr, false},
        {"Telenet without web space", "Telenet Belgium", "0", true},
    };
    struct Show {
        const char *how;
        std::function<void(FrmSysTray *)> show;
    } shows[] = {
        {"left click, action 0", [](FrmSysTray *sys) {
             core::ctx().settings.TrayAction = "0";
             sys->trayIcon()->activated(QSystemTrayIcon::Trigger);
         }},
        {"left click, action 2", [](FrmSysTray *sys) {
             core::ctx().settings.TrayAction = "2";
             sys->trayIcon()->activated(QSystemTrayIcon::Trigger);
         }},
        {"Show Window", [](FrmSysTray *sys) {
             sys->Menu();
             sys->Showfrm->trigger();
         }},
    };
    for (const Provider &p : providers) {
        std::optional<Look> ordinary;
        for (int round = -1; round < int(std::size(shows)); ++round) {
            const bool inTray = round >= 0;
            SCOPED_TRACE(std::string(p.name) + ", " + (inTray ? shows[round].how : "ordinary start"));
            testsupport::TempEnv env;
            core::ScopedContext context(env.registryPath());
            forms().endProcess = [](int) {};
            forms().trayHostAvailable = [] { return true; };
            core::SaveSetting("Provider", p.provider, "", "Account", platform::HKEY_CURRENT_USER);
            core::SaveSetting("MinToTray", inTray ? "1" : "0", "", "-1", platform::HKEY_CURRENT_USER);
            if (p.webSpace)
                core::SaveSetting("WebSpace", p.webSpace, "", "-1", platform::HKEY_CURRENT_USER);
            frmMain *w = forms().main();
            w->Form_Load();
            if (!inTray) {
                ASSERT_TRUE(w->isVisible());
                ordinary = lookOf(w);
                // What the settings ask for.
                EXPECT_EQ(ordinary->statistics, p.statistics) << print(*ordinary);
                EXPECT_EQ(ordinary->statisticsMark, p.statistics) << print(*ordinary);
                EXPECT_FALSE(ordinary->webSpace || ordinary->webSpaceMark) << print(*ordinary);
                EXPECT_TRUE(ordinary->onTopMark);
                continue;
            }
            ASSERT_FALSE(w->isVisible());
            shows[round].show(forms().sysTray());
            ASSERT_TRUE(w->isVisible());
            const Look shown = lookOf(w);
            EXPECT_TRUE(shown == *ordinary) << print(shown) << " instead of " << print(*ordinary);
        }
    }
}
