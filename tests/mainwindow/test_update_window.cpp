// The update window as the program registers it, against a loopback HTTPS
// server standing in for the program's own server: the start-up check shows
// it and goes on, the Help menu opens it, it fetches through the main
// window's transfer control, and its Cancel button ends the program through
// the program's own exit.
#include "core/context.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "core/version.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/no_tray_host.h"
#include "mainwindow/update_check.h"
#include "nettools/frmupdate.h"
#include "quiet_main.h"
#include "support/httpserver.h"
#include "support/tempenv.h"
#include "ui/velnorbutton.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <functional>
#include <QComboBox>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace mainwindow;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::HttpServer;

namespace {

// The server's answer naming this build, or the next one.
const QByteArray kThisBuildReply =
    "<vondrel><version>" + QByteArray::number(core::kProgramBuildNumber) + "</version></vondrel>";
const QByteArray kNewerBuildReply =
    "<vondrel><version>" + QByteArray::number(core::kProgramBuildNumber + 1) + "</version></vondrel>";

} // namespace

namespace {

class UpdateWindowWiringTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(server.isListening());
        env.setEnv("VONDREL_CA_FILE", HttpServer::CaFile());
        forms().endProcess = [this](int code) { endings << code; };
        core::SaveRegSetting("Server", server.hostPort(), "Hosts");
        server.route("GET", "/update/version.php", [this](const HttpRequest &) { return HttpResponse::text(version); });
    }

    frmMain *load() {
        frmMain *w = LoadQuietMain();
        w->setVisible(true);
        return w;
    }
    nettools::frmUpdate *update() const { return forms().updateIfCreated(); }

    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    HttpServer server{true};
    QByteArray version = kNewerBuildReply;
    QList<int> endings;
};

} // namespace

TEST_F(UpdateWindowWiringTest, ANewerBuildShowsTheWindowAndTheCheckGoesOn) {
    for (const QByteArray &reply : {kThisBuildReply, kNewerBuildReply}) {
        SCOPED_TRACE(reply.toStdString());
        version = reply;
        const bool newer = reply == kNewerBuildReply;
        core::SaveRegSetting("AutoInstall", "1", "-1");
        frmMain *w = load();
        core::ctx().settings.AutoInstall = "1";
        w->CheckForUpdates();
        // The check has returned: the window waits for the user, modeless.
        EXPECT_EQ(update() != nullptr, newer);
        if (!newer) {
            EXPECT_TRUE(w->isVisible());
            continue;
        }
        ASSERT_TRUE(update());
        EXPECT_TRUE(update()->isVisible());
        EXPECT_FALSE(update()->isModal());
        EXPECT_EQ(update()->windowTitle(), "Vondrel Update...");
        EXPECT_EQ(update()->Tag(), "OK");
        EXPECT_EQ(update()->cmbUpdate->currentIndex(), 0);
        EXPECT_EQ(update()->TransferControl(), w->Inet);
        EXPECT_FALSE(w->isVisible());
        EXPECT_FALSE(w->isEnabled());
        EXPECT_TRUE(w->mHelpUpdate->isEnabled());
        // An installation started at once, or put off to the event loop, has
        // had its answer by the end of this turn of the loop: the window's
        // fetch waits for it.
        QEventLoop turn;
        QTimer::singleShot(0, &turn, &QEventLoop::quit);
        turn.exec();
        if (w->Inet->StillExecuting()) {
            QSignalSpy finished(w->Inet, &platform::InetControl::Finished);
            EXPECT_TRUE(finished.wait(30000)) << "a request still runs";
        }
        EXPECT_TRUE(server.requestsFor("/update/true.php").isEmpty());
        // Nothing confirmed: the installation time stays unset (the check keeps a blank).
        EXPECT_TRUE(core::GetRegSetting("LastUpdateInstalled", "-1").trimmed().isEmpty());
        // "Remind me in 7 days!" gives the main window back.
        update()->cmbUpdate->setCurrentIndex(2);
        update()->cmdOK_Click();
        EXPECT_FALSE(update()->isVisible());
        EXPECT_TRUE(w->isEnabled());
        EXPECT_TRUE(w->isVisible());
    }
    EXPECT_TRUE(endings.isEmpty());
}

TEST_F(UpdateWindowWiringTest, TheHelpMenuOpensTheWindow) {
    frmMain *w = load();
    // No newer build found yet: nothing to offer.
    EXPECT_FALSE(w->mHelpUpdate->isEnabled());
    w->mHelpUpdate->trigger();
    EXPECT_FALSE(update());
    w->mHelpUpdate->setEnabled(true);
    w->mHelpUpdate->trigger();
    ASSERT_TRUE(update());
    EXPECT_TRUE(update()->isVisible());
    EXPECT_EQ(update()->Tag(), "OK");
    EXPECT_FALSE(w->isEnabled());
    // Closed by its close box, it gives the main window back.
    update()->close();
    EXPECT_FALSE(update()->isVisible());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(server.requestsFor("/update/true.php").isEmpty());
}

TEST_F(UpdateWindowWiringTest, CancelEndsTheProgramThroughItsExit) {
    const QByteArray file(4096, 'x');
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Md5).toHex());
    HttpResponse slow = HttpResponse::text(file, "application/octet-stream");
    slow.delayMs = 3000;
    server.route("GET", "/files/setup.bin", slow);
    server.route("GET", "/update/true.php",
                 HttpResponse::text(("<action>G;setup.bin;" + server.baseUrl() + "/files/setup.bin;;" + md5 +
                                     "</action></vondrel>")
                                        .toUtf8()));
    frmMain *w = load();
    w->mHelpUpdate->setEnabled(true);
    w->mHelpUpdate->trigger();
    ASSERT_TRUE(update());
    QObject::connect(&server, &HttpServer::requestReceived, update(), [this] {
        if (server.journal().last().path == "/files/setup.bin")
            QTimer::singleShot(0, update(), [this] {
                ASSERT_EQ(update()->Tag(), "Cancel");
                update()->cmdOK_Click();
            });
    });
    update()->cmbUpdate->setCurrentIndex(0);
    update()->cmdOK_Click();
    EXPECT_EQ(endings, QList<int>({0}));
    EXPECT_EQ(server.requestsFor("/update/true.php").size(), 1);
}

TEST_F(UpdateWindowWiringTest, EveryEndThatKeepsTheProgramGivesTheMainWindowBackShown) {
    // A list the window refuses: "Error 221", answered as the user would.
    server.route("GET", "/update/true.php", HttpResponse::text("no list"));
    QStringList boxes;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&boxes] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            if (!box->property("answered").toBool()) {
                box->setProperty("answered", true);
                boxes << box->windowTitle();
                box->accept();
            }
        }
    });
    answerer.start(10);

    struct Way {
        const char *what;
        std::function<void(nettools::frmUpdate *)> end;
    };
    const Way ways[] = {
        {"an error", [](nettools::frmUpdate *u) { u->cmbUpdate->setCurrentIndex(0); u->cmdOK_Click(); }},
        {"the close box", [](nettools::frmUpdate *u) { u->close(); }},
        {"Escape", [](nettools::frmUpdate *u) { QTest::keyClick(u, Qt::Key_Escape); }},
        {"remind me", [](nettools::frmUpdate *u) { u->cmbUpdate->setCurrentIndex(2); u->cmdOK_Click(); }},
        {"Enter on the focused button", [](nettools::frmUpdate *u) {
             u->cmbUpdate->setCurrentIndex(2);
             u->cmdOK->setFocus();
             QTest::keyClick(u->cmdOK, Qt::Key_Return);
         }},
    };
    frmMain *w = load();
    // From the start-up check, then from the Help menu.
    w->CheckForUpdates();
    for (const Way &way : ways) {
        SCOPED_TRACE(way.what);
        ASSERT_TRUE(update());
        ASSERT_TRUE(update()->isVisible());
        ASSERT_FALSE(w->isVisible());
        ASSERT_FALSE(w->isEnabled());
        way.end(update());
        EXPECT_FALSE(update()->isVisible());
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->isEnabled());
        EXPECT_FALSE(w->isMinimized());
        ASSERT_TRUE(w->mHelpUpdate->isEnabled());
        w->mHelpUpdate->trigger();
    }
    EXPECT_EQ(boxes, QStringList({"Error 221"}));
    EXPECT_TRUE(endings.isEmpty());
}

// Without a tray host (the offscreen platform has none) the main window comes
// back from "Remind me in 7 days!" in the state it had before the check hid
// it: shown stays shown, minimized stays minimized, and one that was hidden
// comes back minimized, the nearest to hidden that leaves it within reach.
TEST_F(UpdateWindowWiringTest, RemindMeGivesTheMainWindowBackInItsEarlierState) {
    ASSERT_FALSE(TrayHostAvailable());
    struct Case {
        const char *before;
        std::function<void(QWidget *)> set;
        bool minimized;
    };
    const Case cases[] = {
        {"shown", [](QWidget *w) { w->showNormal(); }, false},
        {"minimized", [](QWidget *w) { w->showMinimized(); }, true},
        {"hidden", [](QWidget *w) { w->hide(); }, true},
    };
    frmMain *w = load();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        c.set(w);
        if (!update())
            w->CheckForUpdates();
        else
            w->mHelpUpdate->trigger();
        ASSERT_TRUE(update());
        ASSERT_TRUE(update()->isVisible());
        ASSERT_FALSE(w->isVisible());
        update()->cmbUpdate->setCurrentIndex(2);
        update()->cmdOK_Click();
        EXPECT_FALSE(update()->isVisible());
        EXPECT_TRUE(w->isEnabled());
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->isMinimized(), c.minimized);
    }
    EXPECT_TRUE(endings.isEmpty());
}

// The main window in the tray when the check hid it, standing minimized for
// want of a tray host: "Remind me in 7 days!" puts it back in the tray. It
// stands minimized again while no host is there, and is hidden once one
// comes; a host that came while the update window was up finds it hidden.
TEST_F(UpdateWindowWiringTest, AWindowInTheTrayGoesBackToTheTrayFromTheReminder) {
    bool host = true;
    forms().trayHostAvailable = [&] { return host; };
    TrayHostWatch &hosts = forms().trayHost();
    frmMain *w = LoadQuietMain();
    for (const bool hostMeanwhile : {false, true}) {
        SCOPED_TRACE(hostMeanwhile);
        w->hide();
        host = false;
        emit hosts.changed();
        ASSERT_TRUE(w->isMinimized());
        if (!update())
            w->CheckForUpdates();
        else
            w->mHelpUpdate->trigger();
        ASSERT_TRUE(update());
        ASSERT_TRUE(update()->isVisible());
        ASSERT_FALSE(w->isVisible());
        if (hostMeanwhile) {
            host = true;
            emit hosts.changed();
        }
        update()->cmbUpdate->setCurrentIndex(2);
        update()->cmdOK_Click();
        EXPECT_TRUE(w->isEnabled());
        EXPECT_EQ(w->isVisible(), !hostMeanwhile);
        host = true;
        emit hosts.changed();
        EXPECT_FALSE(w->isVisible()) << "not back in the tray";
    }
    EXPECT_TRUE(endings.isEmpty());
}
