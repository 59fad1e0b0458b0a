// How each place that acts on a stored flag reads a text other than "0" and
// "1": a hand-edited "y" or " " passes the load's check and is held as it is,
// and each place acts on it by its own rule. Some act only on "1", some on
// anything but "0", and some only on the two, leaving everything as it was
// for any other text. Each case stores the text in a real store file, loads
// the main window over it (the settings load with its check and defaults)
// and looks at what the place did.
#include "core/context.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_catalogue.h"
#include "core/settings_values.h"
#include "lang/window_stack.h"
#include "mainwindow/context_menu.h"
#include "mainwindow/forms.h"
#include "mainwindow/frm_disk_info.h"
#include "mainwindow/frmgraph.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/link_service.h"
#include "mainwindow/premium.h"
#include "mainwindow/tray_forms.h"
#include "mainwindow/usage_tray_icon.h"
#include "mainwindow/window_layout.h"
#include "nettools/speedtest_schedule.h"
#include "nettools/warning.h"
#include "platform/registry.h"
#include "support/fixed_clock.h"
#include "support/tempenv.h"
#include "ui/coolmenu.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace mainwindow;

namespace {

// What a place does with the held text of its flag.
enum class Rule {
    One,      // acts only on "1"
    NotZero,  // acts on anything but "0"
    Zero,     // acts only on "0"
    Exact,    // "1" on, "0" off, any other text leaves things as they were
};

// The texts stored: the two a program writes, and four a hand edit leaves
// ("2" is another value where a setting's range allows it).
const char *const kStoredTexts[] = {"1", "0", "2", "y", "", " "};

class Site {
public:
    Site() {
        context = std::make_unique<core::ScopedContext>(env.registryPath());
        clock.when = QDateTime(QDate(2026, 12, 15), QTime(12, 0));
        core::ctx().clock = &clock;
        forms().endProcess = [this](int code) { endedWith = code; };
        forms().trayHostAvailable = [] { return true; };
    }
    ~Site() { context.reset(); }

    void store(const char *section, const char *name, const QString &text) {
        const QString key = QString::fromLatin1(section).isEmpty()
                                ? QStringLiteral("Software\\Vondrel")
                                : QStringLiteral("Software\\Vondrel\\") + QString::fromLatin1(section);
        core::ctx().registry().setString(platform::HKEY_CURRENT_USER, key, QString::fromLatin1(name), text);
    }
    void setService(const QString &value) {
        core::ctx().registry().setString(platform::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Vondrel\\Service"),
                                         QStringLiteral("NetworkStats"), value);
    }
    frmMain *load() {
        frmMain *w = forms().main();
        w->Form_Load();
        return w;
    }

    testsupport::TempEnv env;
    testsupport::FixedClock clock;
    std::unique_ptr<core::ScopedContext> context;
    int endedWith = -1;
};

struct Case {
    const char *place;
    const char *section;   // "" for the root
    const char *name;      // the stored value
    const char *defaultText;
    Rule rule;
    // Stores what the place needs beside the flag, before the load.
    std::function<void(Site &)> before;
    // Runs the place after the load; what it did (nullopt: left as it was,
    // where the place can tell).
    std::function<std::optional<bool>(Site &, frmMain *)> act;
    // What act answers for a place that left things as they were, where it
    // cannot tell that apart (the state set before: on top).
    std::optional<bool> asItWas = std::nullopt;
};

std::optional<bool> Expected(Rule rule, const QString &held, std::optional<bool> asItWas) {
    switch (rule) {
    case Rule::One:
        return held == QLatin1String("1");
    case Rule::NotZero:
        return held != QLatin1String("0");
    case Rule::Zero:
        return held == QLatin1String("0");
    case Rule::Exact:
        if (held == QLatin1String("1"))
            return true;
        if (held == QLatin1String("0"))
            return false;
        return asItWas;
    }
    return std::nullopt;
}

QString AutostartEntry() { return core::AutostartFilePath(); }

void WriteUsersAutostartEntry() {
    QDir().mkpath(QFileInfo(AutostartEntry()).absolutePath());
    QFile f(AutostartEntry());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Desktop Entry]\nType=Application\nName=mine\nExec=true\n");
}

// Whether a window stays on top after run, starting on top: a place that
// leaves the stacking as it was leaves it on top.
bool OnTopAfter(QWidget *w, const std::function<void()> &run) {
    lang::SetTopMost(w, true, false);
    run();
    return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

const Case kCases[] = {
    {"the autostart entry", "", "StartWithWindows", "1", Rule::Exact,
     [](Site &) { WriteUsersAutostartEntry(); },
     [](Site &, frmMain *) -> std::optional<bool> {
         // Written anew for "1" (the program's own entry), removed for "0",
         // the user's own entry kept for any other text.
         if (!QFile::exists(AutostartEntry()))
             return false;
         QFile f(AutostartEntry());
         f.open(QIODevice::ReadOnly);
         return f.readAll().contains("Name=mine") ? std::nullopt : std::optional<bool>(true);
     }},
    {"the player timer", "Premium", "PremiumWinAmpSignature", "0", Rule::NotZero,
     [](Site &s) { s.store("Premium", "PremiumITunesSignature", "0"); },
     [](Site &, frmMain *w) -> std::optional<bool> { return w->tmrWinAmp.isActive(); }},
    {"the download-tool timer", "Premium", "PremiumFlashFxpSignature", "0", Rule::NotZero, nullptr,
     [](Site &, frmMain *w) -> std::optional<bool> { return w->tmrFlashFxP.isActive(); }},
    {"the Exit button hides", "", "CloseButtonMinimize", "1", Rule::NotZero, nullptr,
     [](Site &s, frmMain *w) -> std::optional<bool> {
         w->show();
         w->cmdExit_Click();
         return s.endedWith == -1 && !w->isVisible();
     }},
    {"the schedule counts", "", "Update", "1", Rule::NotZero,
     [](Site &s) { s.store("", "TimeLimit", "0"); },
     [](Site &, frmMain *w) -> std::optional<bool> {
         w->tmrUpdate_Timer();
         return w->UpdateMinuteCounter == 1;
     }},
    {"the hour window applies", "", "TimeLimit", "0", Rule::NotZero,
     [](Site &s) {
         s.store("", "TimeMin", "3");   // the clock says 12:00
         s.store("", "TimeMax", "4");
     },
     [](Site &, frmMain *w) -> std::optional<bool> {
         w->tmrUpdate_Timer();
         return w->UpdateMinuteCounter == 0 &&
                w->StatusText(1) == core::ctx().texts.TxtNoUpdateScheduled;
     }},
    {"the tick's speed unit is Kbps", "", "NetworkSpeed", "0", Rule::Exact,
     [](Site &s) { s.setService("20261215;0;0;100"); },
     [](Site &s, frmMain *w) -> std::optional<bool> {
         w->show();
         w->lblDownloadSpeed->setText(QStringLiteral("as it was"));
         s.setService("20261215;2048;4096;101");
         w->Stats_Timer();
         const QString shown = w->lblDownloadSpeed->text();
         if (shown == QLatin1String("as it was"))
             return std::nullopt;
         return shown.endsWith(QLatin1String(" Kbps"));
     }},
    {"the graph's statistics line is in Kbps", "", "NetworkSpeed", "0", Rule::NotZero, nullptr,
     [](Site &, frmMain *) -> std::optional<bool> {
         core::ctx().traffic.DownloadSpeed = QStringLiteral("5");
         core::ctx().traffic.UploadSpeed = QStringLiteral("1");
         forms().graph()->DrawGraphBox();
         return forms().graph()->lblStats->text().endsWith(QLatin1String("Kbps"));
     }},
    {"the graph's statistics line shows", "Graph", "GraphStats", "0", Rule::Zero, nullptr,
     [](Site &, frmMain *) -> std::optional<bool> {
         frmGraph *g = forms().graph();
         g->InitForm();
         return g->lblStats->isVisibleTo(g);
     }},
    {"the graph window stays on top", "Graph", "GraphWindowStyle", "1", Rule::Exact, nullptr,
     [](Site &, frmMain *) -> std::optional<bool> {
         frmGraph *g = forms().graph();
         return OnTopAfter(g, [g] { g->InitForm(); });
     },
     true},
    {"the disk window stays on top", "Disk", "AlwaysOnTop", "1", Rule::Exact, nullptr,
     [](Site &, frmMain *) -> std::optional<bool> {
         frmDiskInfo *d = forms().diskInfo();
         return OnTopAfter(d, [d] { d->InitForm(); });
     },
     true},
    {"the speed icon is added", "Graph", "DUTrayIcon", "0", Rule::NotZero, nullptr,
     [](Site &, frmMain *) -> std::optional<bool> { return forms().duIcon()->isIconShown(); }},
    {"the speed icon's history is fed", "Graph", "DUTrayIcon", "0", Rule::NotZero,
     [](Site &s) { s.setService("20261215;0;0;100"); },
     [](Site &s, frmMain *w) -> std::optional<bool> {
         s.setService("20261215;10240;10240;101");
         w->Stats_Timer();
         return core::ctx().traffic.DownloadHistory[600] != 0;
     }},
    {"the tick reads the counters", "", "TrafficMonitor", "1", Rule::NotZero,
     [](Site &s) { s.setService("20261215;0;0;100"); },
     [](Site &s, frmMain *w) -> std::optional<bool> {
         s.setService("20261215;5000;5000;101");
         w->Stats_Timer();
         return core::ctx().traffic.ServiceBytesSent == QLatin1String("5000");
     }},
    {"the graph menu checks no title bar", "Graph", "GraphBorderStyle", "1", Rule::Zero, nullptr,
     [](Site &, frmMain *) -> std::optional<bool> {
         ShowContextMenu(QStringLiteral("Graph"), 2);
         frmGraph *g = forms().graph();
         const bool checked = g->mCaptionNone->isChecked();
         g->mMenu->hide();
         return checked;
     }},
    {"the details block shows", "", "Details", "1", Rule::NotZero, nullptr,
     [](Site &, frmMain *) -> std::optional<bool> {
         return !ComputeVisual(core::ctx().settings, QStringLiteral("100"), false).hideDetails;
     }},
    {"the usage icon shows two bars", "", "TrayDouble", "0", Rule::NotZero,
     [](Site &s) {
         s.store("Account", "Provider", "Telenet Belgium");
         s.store("", "TrayIcon", "1");
     },
     [](Site &, frmMain *) -> std::optional<bool> {
         core::UsageStats stats;
         stats.Total = QStringLiteral("50");
         stats.Upstream = QStringLiteral("30");
         const UsageTrayIcon icon = ComputeTrayIcon(false, stats, core::ctx().settings, core::ctx().texts);
         const TrayPicture two = DrawUsageTrayIconDouble(50, *UsageBandColor(50), 30, *UsageBandColor(30), 1,
                                                         core::ctx().settings.TrayTextColor);
         return icon.picture.image == two.image;
     }},
    {"the usage icon shows the total, not the upstream", "", "TrayUpload", "0", Rule::Zero,
     [](Site &s) {
         s.store("Account", "Provider", "Telenet Belgium");
         s.store("", "TrayDouble", "0");
     },
     [](Site &, frmMain *) -> std::optional<bool> {
         core::UsageStats stats;
         stats.Total = QStringLiteral("50");
         stats.Upstream = QStringLiteral("30");
         return ComputeTrayIcon(false, stats, core::ctx().settings, core::ctx().texts).value1 == 50;
     }},
    {"the automatic speed test runs", "SpeedTest", "SpeedTestAuto", "1", Rule::NotZero, nullptr,
     [](Site &, frmMain *) -> std::optional<bool> {
         core::Context &c = core::ctx();
         c.traffic.DownloadSpeed = QStringLiteral("0");
         c.traffic.UploadSpeed = QStringLiteral("0");
         c.app.SpeedTestIdleCounter = 16;
         bool ran = false;
         nettools::SpeedTestTimerTick([](int32_t &) {}, [&ran] { ran = true; });
         return ran;
     }},
    {"the warning offers the disconnect", "Warning", "WarningDisconnect", "0", Rule::NotZero,
     [](Site &s) {
         s.store("Warning", "WarningMail", "0");
         s.store("Warning", "WarningNetwork", "1");
         s.store("Warning", "WarningNetworkMB", "1");
         s.store("Warning", "ShowWarning", "1");
     },
     [](Site &, frmMain *) -> std::optional<bool> {
         core::ctx().traffic.LocalTotalMB = QStringLiteral("5");
         bool offered = false;
         nettools::WarningCalls calls;
         calls.showDisconnectDialog = [&offered] { offered = true; };
         nettools::EmailWarning(false, calls);
         return offered;
     }},
    {"the signature names the log's total", "", "ShowLogTotal", "0", Rule::NotZero, nullptr,
     [](Site &, frmMain *) -> std::optional<bool> {
         core::UsageStats stats;
         stats.LogTotal = QStringLiteral("7");
         stats.UsedTotal = QStringLiteral("5");
         const QString text = UsageSignatureText(QStringLiteral("2"), core::ctx().settings, stats, core::ctx().texts);
         return text.contains(QLatin1String("(7/"));
     }},
};

} // namespace

TEST(FlagReads, EachPlaceActsOnAnOddStoredTextAsItsRuleSays) {
    for (const Case &cs : kCases) {
        for (const char *text : kStoredTexts) {
            Site site;
            site.store(cs.section, cs.name, QString::fromLatin1(text));
            if (cs.before)
                cs.before(site);
            frmMain *w = site.load();
            // A text that fails the load's check ("", or "2" above a flag's
            // range) is replaced by the default; "y" and " " pass it.
            const core::SettingDef *def = core::FindSetting(QString::fromLatin1(cs.name));
            ASSERT_NE(def, nullptr) << cs.name;
            const QString stored = QString::fromLatin1(text);
            const QString held = core::SettingPassesCheck(stored, QString::fromLatin1(def->min.c_str()),
                                                          QString::fromLatin1(def->max.c_str()), def->kind)
                                     ? stored
                                     : QString::fromLatin1(cs.defaultText);
            EXPECT_EQ(cs.act(site, w), Expected(cs.rule, held, cs.asItWas))
                << cs.place << " with " << cs.name << " stored as \"" << text << "\"";
        }
    }
}

// The rule a flag's text takes is the rule of the one place that reads it,
// but the three reads themselves are plain: this pins them on the field as
// loaded, the same texts as above.
TEST(FlagReads, TheThreeReadsOfAHeldText) {
    struct Row {
        const char *held;
        bool flag, notZero;
        std::optional<bool> exact;
    } rows[] = {
        {"1", true, true, true},
        {"0", false, false, false},
        {"y", false, true, std::nullopt},
        {" ", false, true, std::nullopt},
    };
    for (const Row &r : rows) {
        core::SettingsValues s;
        s.ReverseLog = QString::fromLatin1(r.held);
        EXPECT_EQ(s.flag(core::setting::ReverseLog), r.flag) << r.held;
        EXPECT_EQ(s.notZero(core::setting::ReverseLog), r.notZero) << r.held;
        EXPECT_EQ(s.exactFlag(core::setting::ReverseLog), r.exact) << r.held;
    }
    // A text the check refuses reads as the row's default, for both reads
    // that take the check ("1" here: TrafficMonitor is on by default).
    core::SettingsValues s;
    s.TrafficMonitor = QStringLiteral("7");
    EXPECT_TRUE(s.flag(core::setting::TrafficMonitor));
    EXPECT_TRUE(s.notZero(core::setting::TrafficMonitor));
}
