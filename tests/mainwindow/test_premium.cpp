// The online account's usage and disk lines, and the 15-minute signature
// timer against a loopback server standing in for the program's own server.
#include "core/context.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/premium.h"
#include "quiet_main.h"
#include "support/httpserver.h"
#include "support/tempenv.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace mainwindow;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::HttpServer;

// Type 0 prints the log total 1300 instead of the used total 1234 because ShowLogTotal is "1" and
// the key is Skynet; type 6 prints 1234 with the same settings. The pack limit is not among the
// inputs: 512 MB at 10% makes the 5120 in type 2. With the date, type 9 also shortens its label
// from Download to Down. Types 1 and 8 give an empty text.
TEST(UsageSignature, EveryDisplayTypeWithAndWithoutTheDate) {
    core::SettingsValues set;
    set.ProviderShortName = QStringLiteral("EDPnet");
    set.ProviderKey = QStringLiteral("Skynet");
    set.ShowLogTotal = QStringLiteral("1");
    core::UsageStats s;
    s.Total = "40"; s.UsedTotal = "1234"; s.MaxTotal = "3000"; s.LogTotal = "1300";
    s.Pack = "10"; s.UsedPack = "512"; s.Upstream = "5"; s.UsedUpstream = "50"; s.MaxUpstream = "1000";
    s.Downstream = "60"; s.UsedDownstream = "600"; s.MaxDownstream = "1000"; s.Date = "13/12/2026";
    core::LangTexts t;
    t.TxtPack = "Pakket"; t.TxtUpstream = "Upstream"; t.TxtUpload = "Upload";
    struct Case {
        const char *type, *time, *text;
    };
    const Case cases[] = {
        {"0", "0", "EDPnet / Total: 40% (1300/3000 MB)"},
        {"2", "0", "EDPnet / Total: 40% (1300/3000 MB) / Pakket: 10% (512/5120 MB)"},
        {"3", "0", "EDPnet / Total: 1234 MB"},
        {"7", "1", "EDPnet / 13/12/2026 / Total: 1234 MB"},
        {"4", "0", "EDPnet / Total: 1234 MB / Upstream: 50 MB"},
        {"5", "0", "EDPnet / Total: 1234 MB / Upload: 5% (50/1000 MB)"},
        {"6", "0", "EDPnet / Total: 40% (1234/3000 MB)"},
        {"9", "0", "EDPnet / Download: 60% (600/1000 MB)"},
        {"9", "1", "EDPnet / 13/12/2026 / Down: 60% (600/1000 MB)"},
        {"1", "0", ""},
        {"8", "1", ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.type) + "/" + k.time);
        set.PremiumSignatureTime = QString::fromLatin1(k.time);
        EXPECT_EQ(UsageSignatureText(QString::fromLatin1(k.type), set, s, t), QString::fromLatin1(k.text));
    }
    // Type 0 shows the log total only for Skynet.
    set.ProviderKey = QStringLiteral("EDPnet");
    // The last case left the time flag at "1", so it must go back to "0" or the date would appear
    // in this text.
    set.PremiumSignatureTime = QStringLiteral("0");
    EXPECT_EQ(UsageSignatureText("0", set, s, t), "EDPnet / Total: 40% (1234/3000 MB)");
}

// Entry 0 holds the totals in MB, so 51200 / 1024 gives 50 GB free. The partitions counted are the
// later entries with Status 1, here 3, 4 and 26, while entry 5 with Status 0 is left out. The
// number of disks is simply the argument.
TEST(DiskSummaryLine, CountsMeasuredPartitionsAndShowsTheTotals) {
    core::DiskTable disks;
    disks.DiskStat[0].FreeMB = 51200;
    disks.DiskStat[0].TotalMB = 204800;
    disks.DiskStat[3].Status = 1;
    disks.DiskStat[4].Status = 1;
    disks.DiskStat[26].Status = 1;
    disks.DiskStat[5].Status = 0;
    EXPECT_EQ(DiskSummaryText(2, disks), "2 Disks / 3 Partitions / Free: 50 GB / Total: 200 GB");
}

namespace {

class PremiumTimerTest : public ::testing::Test {
public:
    void SetUp() override {
        context = std::make_unique<core::ScopedContext>(env.registryPath());
        // The hook is replaced by an empty one, so a call to it cannot end the test process.
        forms().endProcess = [](int) {};
        server.route("GET", "/sigs/stats.php", HttpResponse::text("OK"));
        server.route("GET", "/traffic/sync.php", HttpResponse::text("<vondrel><status>200</status></vondrel>"));
        // Points the role "Server" at the loopback server, which is how the signature and sync
        // requests end up in its journal.
        core::SaveRegSetting("Server", server.baseUrl(), "Hosts");
    }
    // Drops the context while the server and the temporary environment still exist, since members
    // are destroyed only after TearDown.
    void TearDown() override { context.reset(); }
    frmMain *load() {
        frmMain *w = LoadQuietMain();
        // The account and flags go straight into the live settings once the window is loaded, so
        // nothing needs to be saved or scrambled first.
        core::SettingsValues &s = core::ctx().settings;
        s.PremiumLogin = QStringLiteral("abc");
        s.PremiumPassword = QStringLiteral("def");
        for (QString *flag : {&s.PremiumHardDiskSignature, &s.PremiumUptimeSignature, &s.PremiumNewsBinSignature,
                              &s.PremiumNewsLeecherSignature})
            *flag = QStringLiteral("1");
        s.PremiumSyncLog = QStringLiteral("1");
        return w;
    }
    // Reduces each journaled request to its path, adding the type for stats.php only. Account and
    // text are left out, so a test compares just which requests came and in what order.
    QStringList paths() const {
        QStringList out;
        for (const HttpRequest &r : server.journal())
            out.append(QString::fromLatin1(r.path) + (r.path.endsWith("stats.php") ? "?" + r.queryItems().value("type")
                                                                                    : QString()));
        return out;
    }
    testsupport::TempEnv env;
    std::unique_ptr<core::ScopedContext> context;
    HttpServer server;
};

} // namespace

// Fourteen ticks send nothing and the fifteenth sends everything in one go, then puts the count in
// Tag back to "0". The order expected is disk, newsleecher, newsbin, uptime, with the sync last.
TEST_F(PremiumTimerTest, TheFifteenthTickSendsEachSignatureInOrderThenThePendingSync) {
    frmMain *w = load();
    core::ctx().app.SyncPending = true;
    for (int tick = 1; tick < 15; ++tick)
        w->tmrPremiumDisk_Timer();
    EXPECT_TRUE(server.journal().isEmpty());
    w->tmrPremiumDisk_Timer();
    EXPECT_EQ(paths(), QStringList({"/sigs/stats.php?disk", "/sigs/stats.php?newsleecher", "/sigs/stats.php?newsbin",
                                    "/sigs/stats.php?uptime", "/traffic/sync.php"}));
    EXPECT_EQ(w->tmrPremiumDisk.property("Tag").toString(), "0");
    EXPECT_FALSE(core::ctx().app.SyncPending);
}

// Ticks count only while a signature flag is on. Had the first 20 been counted, a send at 15 would
// have left Tag at 5 instead of "0".
TEST_F(PremiumTimerTest, NoFlagsNoCountingAndSyncOffClearsThePending) {
    frmMain *w = load();
    core::SettingsValues &s = core::ctx().settings;
    for (QString *flag : {&s.PremiumHardDiskSignature, &s.PremiumUptimeSignature, &s.PremiumNewsBinSignature,
                          &s.PremiumNewsLeecherSignature})
        *flag = QStringLiteral("0");
    for (int tick = 0; tick < 20; ++tick)
        w->tmrPremiumDisk_Timer();
    EXPECT_EQ(w->tmrPremiumDisk.property("Tag").toString(), "0");
    s.PremiumUptimeSignature = QStringLiteral("1");
    // With the sync log off, the fifteenth tick still clears SyncPending but makes no sync
    // request, so a pending sync is dropped and not kept for later.
    s.PremiumSyncLog = QStringLiteral("0");
    core::ctx().app.SyncPending = true;
    for (int tick = 0; tick < 15; ++tick)
        w->tmrPremiumDisk_Timer();
    EXPECT_EQ(paths(), QStringList({"/sigs/stats.php?uptime"}));
    EXPECT_FALSE(core::ctx().app.SyncPending);
}
