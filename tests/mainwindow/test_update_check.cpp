// The check for a newer build against a loopback server standing in for the
// program's own server: what opens the update window, the reminder rules,
// the single retry, and what the request carries.
#include "core/context.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "core/version.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/update_check.h"
#include "nettools/frmupdate.h"
#include "platform/registry.h"
#include "quiet_main.h"
#include "support/httpserver.h"
#include "support/tempenv.h"
#include "ui/velnorbutton.h"

#include <QAction>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace mainwindow;
using testsupport::HttpResponse;
using testsupport::HttpServer;

namespace {

// This build's number and the next one's, as the server writes them.
const QByteArray kThisBuild = QByteArray::number(core::kProgramBuildNumber);
// One above this build, the smallest number that counts as newer.
const QByteArray kNewerBuild = QByteArray::number(core::kProgramBuildNumber + 1);

class UpdateCheckTest : public ::testing::Test {
public:
    void SetUp() override {
        fresh();
        ASSERT_TRUE(server.isListening());
        // The handler reads reply when a request arrives, so a test can change the answer between
        // two checks without registering the route again.
        server.route("GET", "/update/version.php", [this](const testsupport::HttpRequest &) {
            return HttpResponse::text(reply);
        });
    }
    // Ends the context while the server and the temporary store, both members of the fixture,
    // still exist.
    void TearDown() override { context.reset(); }

    // A new context on the same store.
    void fresh() {
        // Assigning alone would build the new context while the old one still lives, so the old
        // one goes first.
        context.reset();
        context = std::make_unique<core::ScopedContext>(env.registryPath());
        // Does nothing, so a request to end the program leaves the test process running.
        forms().endProcess = [](int) {};
        core::SaveRegSetting("Server", server.baseUrl(), "Hosts");
    }

    // The window is shown here because the tests tell a hidden main window from an untouched one
    // by isVisible().
    frmMain *load() {
        frmMain *w = LoadQuietMain();
        w->setVisible(true);
        return w;
    }
    static void saveRoot(const char *name, const QString &value) {
        core::SaveRegSetting(QString::fromLatin1(name), value, QStringLiteral("-1"));
    }
    // Counts from the server's journal, which outlives fresh(); a test that loops has to clear it
    // between rounds.
    qsizetype checks() const { return server.requestsFor("/update/version.php").size(); }
    // Null until the update window has been created, and asking does not create it.
    static nettools::frmUpdate *update() { return forms().updateIfCreated(); }

    testsupport::TempEnv env;
    std::unique_ptr<core::ScopedContext> context;
    HttpServer server;
    QByteArray reply;
};

} // namespace

TEST_F(UpdateCheckTest, RepliesDecideTheWindowAndTheRetry) {
    struct Case {
        QByteArray reply;
        bool window;
        bool found;
        bool retryArmed;
    };
    // A reply with the vondrel root, in either case, counts as an answer even without a usable
    // version, so no retry follows. Without that root, or empty, it arms the retry. Letters after
    // the number are ignored: the newer build followed by "abc" still opens the window.
    const Case cases[] = {
        {"<vondrel><version>" + kNewerBuild + "</version></vondrel>", true, true, false},
        {"<VONDREL><version>" + kNewerBuild + "</version></VONDREL>", true, true, false},
        {"<vondrel><version>" + kNewerBuild + "abc</version></vondrel>", true, true, false},
        {"<vondrel><version>" + kThisBuild + "</version></vondrel>", false, false, false},
        {"<vondrel><version>4000</version></vondrel>", false, false, false},
        {"<vondrel></vondrel>", false, false, false},
        {"<vondrel><version>x</version></vondrel>", false, false, false},
        {"<html>maintenance</html>", false, false, true},
        {"", false, false, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.reply.toStdString());
        // A found build sets UpdateCheckDone, which stops later checks, so each case needs a new
        // context.
        fresh();
        reply = k.reply;
        frmMain *w = load();
        w->CheckForUpdates();
        EXPECT_EQ(update() && update()->isVisible(), k.window);
        EXPECT_EQ(w->isVisible(), !k.window);
        EXPECT_EQ(w->isEnabled(), !k.window);
        EXPECT_EQ(w->UpdateFound, k.found);
        // Set only when a build was found; an answer without one leaves the next check free to ask
        // again.
        EXPECT_EQ(w->UpdateCheckDone, k.found);
        EXPECT_EQ(w->tmrUpdateBackup.isActive(), k.retryArmed);
        EXPECT_FALSE(core::ctx().app.UpdateCheckRunning);
        EXPECT_EQ(w->StatusText(1), core::ctx().texts.TxtStatusReady);
        EXPECT_TRUE(w->cmdUpdate->isEnabledTo(w));
        EXPECT_TRUE(w->mFileUpdate->isEnabled());
        EXPECT_TRUE(w->mFileWebSpace->isEnabled());
        // Offered only once a newer build was found.
        EXPECT_EQ(w->mHelpUpdate->isEnabled(), k.found);
        // Removed before fresh() replaces the context, so the next case starts without a window;
        // deleting null does nothing.
        delete update();
    }
}

TEST_F(UpdateCheckTest, ReminderRules) {
    const QDate today(2026, 12, 13);
    const QString threeDaysAgo = QStringLiteral("2026-12-10T09:00:00");
    struct Case {
        const char *name;
        QString request, installed;
        bool wait, autoInstall;
        bool shown;
    };
    // Days are counted by calendar date, not by hours: from 2026-12-06T23:59 to 2026-12-13 is
    // seven days, though less than seven times 24 hours, so the window shows. Auto install
    // overrides a running reminder, but not an installation made the same day. An unreadable
    // request date keeps the window back.
    const Case cases[] = {
        {"no reminder", threeDaysAgo, "", false, false, true},
        {"reminder 3 days ago", threeDaysAgo, "", true, false, false},
        {"reminder 3 days ago, auto install", threeDaysAgo, "", true, true, true},
        {"reminder 7 days ago", "2026-12-06T23:59:00", "", true, false, true},
        {"reminder today, date only", "2026-12-13", "", true, false, false},
        {"reminder unreadable", "13/12/2026", "", true, false, false},
        {"installed today", threeDaysAgo, "2026-12-13T08:15:00", false, true, false},
        {"installed yesterday", threeDaysAgo, "2026-12-12T23:59:59", false, true, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(ShowUpdateWindow(today, k.request, k.installed, k.wait, k.autoInstall), k.shown);
    }
}

TEST_F(UpdateCheckTest, ReminderHoldsTheWindowBackButEnablesTheMenuItem) {
    // A fixed number, which has to stay above kProgramBuildNumber for the check to find a build.
    reply = "<vondrel><version>5800</version></vondrel>";
    // CheckForUpdates takes no date, so the reminder is set relative to the real clock.
    const QString threeDaysAgo = QDateTime::currentDateTime().addDays(-3).toString(Qt::ISODate);
    for (const char *autoInstall : {"0", "1"}) {
        SCOPED_TRACE(autoInstall);
        fresh();
        saveRoot("Wait7Days", "1");
        saveRoot("UpdateRequest", threeDaysAgo);
        saveRoot("AutoInstall", QString::fromLatin1(autoInstall));
        frmMain *w = load();
        // Disabled by hand, so that only the check can have enabled it afterwards.
        w->mHelpUpdate->setEnabled(false);
        w->CheckForUpdates();
        EXPECT_EQ(update() && update()->isVisible(), QByteArray(autoInstall) == "1");
        EXPECT_TRUE(w->mHelpUpdate->isEnabled());
        EXPECT_TRUE(w->UpdateCheckDone);
        // Found once: later calls ask nothing.
        w->CheckForUpdates();
        EXPECT_EQ(checks(), 1);
        // Without this the second round would count two requests.
        server.clearJournal();
        delete update();
    }
}

TEST_F(UpdateCheckTest, ABadReplyIsRetriedOnceAfterThirtyTicks) {
    reply = "nothing";
    frmMain *w = load();
    w->CheckForUpdates();
    ASSERT_TRUE(w->tmrUpdateBackup.isActive());
    // Calls the handler directly instead of waiting: 29 ticks here ask nothing, and the 30th,
    // below, sends the retry.
    for (int tick = 1; tick < 30; ++tick)
        w->tmrUpdateBackup_Timer();
    EXPECT_EQ(checks(), 1);
    w->tmrUpdateBackup_Timer();
    EXPECT_EQ(checks(), 2);
    // The second bad reply leaves the timer off.
    EXPECT_FALSE(w->tmrUpdateBackup.isActive());
    EXPECT_EQ(w->tmrUpdateBackup.property("Tag").toString(), "999");
}

TEST_F(UpdateCheckTest, ARetryThatFindsABuildResetsTheTimer) {
    reply = "";
    frmMain *w = load();
    w->CheckForUpdates();
    // The first check saw the empty reply and armed the timer; the retry on the last of the 30
    // ticks gets this one.
    reply = "<vondrel><version>" + kNewerBuild + "</version></vondrel>";
    for (int tick = 0; tick < 30; ++tick)
        w->tmrUpdateBackup_Timer();
    EXPECT_TRUE(w->UpdateFound);
    EXPECT_FALSE(w->tmrUpdateBackup.isActive());
    EXPECT_EQ(w->tmrUpdateBackup.property("Tag").toString(), "0");
    EXPECT_TRUE(update() && update()->isVisible());
}

TEST_F(UpdateCheckTest, NoCheckInCommandLineModeOrDuringAFetch) {
    reply = "<vondrel><version>" + kNewerBuild + "</version></vondrel>";
    frmMain *w = load();
    core::ctx().app.CommandLineMode = true;
    w->CheckForUpdates();
    // Cleared so that Updating alone has to stop the second call.
    core::ctx().app.CommandLineMode = false;
    core::ctx().app.Updating = true;
    w->CheckForUpdates();
    EXPECT_EQ(checks(), 0);
    EXPECT_FALSE(w->UpdateCheckDone);
}

TEST_F(UpdateCheckTest, TheIdentifierIsMadeOnceAndTheQueryIsEncoded) {
    reply = "<vondrel></vondrel>";
    core::ctx().settings.ProviderKey = QStringLiteral("Tele&Net #1");
    frmMain *w = load();
    // Set on both sides of load(), so the check sees this key whatever loading does to the
    // settings.
    core::ctx().settings.ProviderKey = QStringLiteral("Tele&Net #1");
    w->CheckForUpdates();
    w->CheckForUpdates();
    const auto requests = server.requestsFor("/update/version.php");
    // Neither check found a build, so both send a request, and both must carry the same stored
    // identifier.
    ASSERT_EQ(requests.size(), 2);
    const QString id = core::GetRegSetting("InternalID", "-1");
    EXPECT_TRUE(QRegularExpression("^[A-Z]{10}$").match(id).hasMatch()) << id.toStdString();
    for (const auto &r : requests) {
        // An unencoded "&" in the key would split the query into four parts instead of three.
        EXPECT_EQ(r.query.split('&').size(), 3);
        const QMap<QString, QString> q = r.queryItems();
        EXPECT_EQ(q.value("userid"), id);
        // The key is sent in lower case.
        EXPECT_EQ(q.value("provider"), "tele&net #1");
        EXPECT_EQ(q.value("version"), QString::number(core::kProgramBuildNumber));
    }
}
