// The online-account page's send and sync buttons and the speed-test page's
// subscription row, against a loopback server standing in for the program's
// own server.
#include "core/settings_values.h"
#include "settings_fixture.h"
#include "support/httpserver.h"

#include <QComboBox>
#include <QListWidget>
#include <gtest/gtest.h>

using settings::frmUserData;
using settingstest::DialogMachine;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::HttpServer;

namespace {

// The form talks to a local HttpServer whose address is stored as the program's host before any
// form opens. A test sets an account through open(), calls a button's handler, and then checks the
// requests the server recorded, the controls, or the stored settings.
class PremiumActions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isListening());
        server.route("GET", "/sigs/stats.php", HttpResponse::text("OK"));
        server.route("GET", "/traffic/sync.php", HttpResponse::text("<vondrel><status>200</status></vondrel>"));
        // The reply is built when a request arrives, so a test can change the subscriptions member
        // after SetUp and the next request gets the new text.
        server.route("GET", "/speedtest/subscription.php",
                     [this](const HttpRequest &) { return HttpResponse::text(subscriptions); });
        DialogMachine::store("Server", server.baseUrl(), "Hosts");
    }
    // The account is set after the form has opened, so nothing read during the opening can replace
    // it.
    frmUserData *open(const QString &login, const QString &password) {
        frmUserData *f = m.open();
        core::ctx().settings.PremiumLogin = login;
        core::ctx().settings.PremiumPassword = password;
        return f;
    }
    QStringList kinds() const {
        QStringList out;
        for (const HttpRequest &r : server.requestsFor("/sigs/stats.php"))
            out.append(r.queryItems().value("type"));
        return out;
    }

    DialogMachine m;
    HttpServer server;
    // Each entry is an id and a name split by ';' and closed by '|', so this reply holds two
    // subscriptions.
    QByteArray subscriptions = "<vondrel><subscriptionlist>3;Basic|7;Fiber 1G|</subscriptionlist></vondrel>";
};

} // namespace

TEST_F(PremiumActions, TheSelectedSignaturesAreSentInItemOrder) {
    struct Case {
        const char *name;
        std::vector<int> selected;
        QStringList sent;
    };
    // The selections are deliberately out of order: {6, 2} must send item 2 (uptime) before item 6
    // (newsbin), and {7, 0, 1} must send items 0, 1 and 7.
    const Case cases[] = {
        {"none", {}, {}},
        {"uptime and newsbin", {6, 2}, {"uptime", "newsbin"}},
        {"usage, disk, flashfxp", {7, 0, 1}, {"isp", "disk", "flashfxp"}},
    };
    frmUserData *f = open("ab", "cd");
    ASSERT_GE(f->lstSignature->count(), 8);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // All cases share one form and one server, so old requests and old selections are cleared
        // first.
        server.clearJournal();
        f->lstSignature->clearSelection();
        for (int i : k.selected)
            f->lstSignature->item(i)->setSelected(true);
        f->cmdPremium_Click(0);
        EXPECT_EQ(kinds(), k.sent);
    }
}

TEST_F(PremiumActions, WithoutAnAccountNothingIsSent) {
    // The login has one character; the two of "ab" were enough in the test above. A signature is
    // selected, so the empty journal is not due to an empty selection.
    frmUserData *f = open("a", "cd");
    f->lstSignature->item(2)->setSelected(true);
    f->cmdPremium_Click(0);
    EXPECT_TRUE(server.journal().isEmpty());
}

TEST_F(PremiumActions, TheLogSyncNeedsAStoredAccountOfThreeCharacters) {
    struct Case {
        const char *login, *password;
        bool asked;
    };
    // Login and password are each one character short in turn, so neither can make up for the
    // other.
    const Case cases[] = {{"ab", "secret", false}, {"abc", "se", false}, {"abc", "sec", true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.login) + "/" + k.password);
        server.clearJournal();
        frmUserData *f = open(QString::fromLatin1(k.login), QString::fromLatin1(k.password));
        f->cmdPremium_Click(1);
        EXPECT_EQ(server.requestsFor("/traffic/sync.php").size(), k.asked ? 1 : 0);
        // Every round opens a form of its own, so this one is closed first.
        f->cmdCancel_Click();
        DialogMachine::flush();
    }
}

TEST_F(PremiumActions, AChosenSubscriptionIsStoredAtOnceAndSurvivesCancel) {
    DialogMachine::store("SpeedTestSubscriptionID", "7", "SpeedTest");
    core::ctx().settings.SpeedTestSubscriptionID = "7";
    frmUserData *f = open("ab", "cd");
    const QString nameBefore = DialogMachine::stored("SpeedTestSubscriptionName", "SpeedTest");
    f->cmdSubscriptionChange_Click();
    ASSERT_FALSE(f->cmbSubscription->isHidden());
    // The reply has two subscriptions, so the list holds one entry more. It comes first, which
    // puts "Basic" at index 1; the stored id 7 selects "Fiber 1G".
    EXPECT_EQ(f->cmbSubscription->count(), 3);
    EXPECT_EQ(f->cmbSubscription->currentText(), "Fiber 1G");
    // Filling the list stores nothing.
    EXPECT_EQ(DialogMachine::stored("SpeedTestSubscriptionName", "SpeedTest"), nameBefore);
    f->cmbSubscription->setCurrentIndex(1);
    // The same button ends the choice when the list is open: it hides the list and puts the chosen
    // name in the label.
    f->cmdSubscriptionChange_Click();
    EXPECT_TRUE(f->cmbSubscription->isHidden());
    EXPECT_EQ(f->lblSubscription->text(), "Basic");
    // Cancelling before the check proves that the choice was stored by the button and not by the
    // form's save.
    f->cmdCancel_Click();
    DialogMachine::flush();
    EXPECT_EQ(DialogMachine::stored("SpeedTestSubscriptionID", "SpeedTest"), "3");
    EXPECT_EQ(DialogMachine::stored("SpeedTestSubscriptionName", "SpeedTest"), "Basic");
}

TEST_F(PremiumActions, ABadSubscriptionReplyShowsTheErrorAndKeepsTheStoredOne) {
    // The first reply closes the outer tag before the list, the second is empty, and the third has
    // a complete list but no outer tag. A readable list alone is therefore not enough.
    const QByteArray replies[] = {"</vondrel><subscriptionlist>3;Basic|</subscriptionlist>", "",
                                  "<subscriptionlist>3;Basic|</subscriptionlist>"};
    for (const QByteArray &reply : replies) {
        SCOPED_TRACE(reply.toStdString());
        subscriptions = reply;
        frmUserData *f = open("ab", "cd");
        const QString idBefore = DialogMachine::stored("SpeedTestSubscriptionID", "SpeedTest");
        f->cmdSubscriptionChange_Click();
        EXPECT_TRUE(f->cmbSubscription->isHidden());
        EXPECT_EQ(f->lblSubscription->text(), core::ctx().texts.TxtSubscriptionListError);
        EXPECT_EQ(DialogMachine::stored("SpeedTestSubscriptionID", "SpeedTest"), idBefore);
        f->cmdCancel_Click();
        DialogMachine::flush();
    }
}
