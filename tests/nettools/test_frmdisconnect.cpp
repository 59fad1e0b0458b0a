// The disconnect count-down: 30 steps shown on the Disconnect button, one
// disconnection at zero, none after Cancel or Escape, one at once from the
// Disconnect button; captions from the language texts.
#include "core/context.h"
#include "core/lang_texts.h"
#include "nettools/frmdisconnect.h"
#include "support/processes.h"
#include "support/tempenv.h"
#include "ui/velnorbutton.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using nettools::frmDisconnect;

namespace {

// Runs the disconnect window with a callback that counts calls instead of ending a connection.
// make() hands the callback over and keeps a guarded pointer to the window, through which the
// callback notes where the count stood. Tests that need ticks shorten the timer's interval, show
// the window with ActivateForm and let the event loop run. waitGone() then waits until the window
// has deleted itself, after which its raw pointer must not be used.
class DisconnectTest : public ::testing::Test {
protected:
    // A new count-down whose disconnection is counted here.
    frmDisconnect *make() {
        auto *dlg = new frmDisconnect([this] {
            ++disconnects;
            // A result of -1 means that the window no longer existed when the callback ran.
            countAtDisconnect = window ? window->countDown() : -1;
        });
        // Only the latest window is tracked, so an earlier one has to be gone before make() is
        // called again.
        window = dlg;
        return dlg;
    }
    // Waits until the window has deleted itself.
    bool waitGone(int ms = 30000) {
        // A window closed outside any event loop is deleted by the posted
        // deferred delete.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!window)
            return true;
        // A spy needs a living object, hence the check for null before it.
        QSignalSpy gone(window.data(), &QObject::destroyed);
        return gone.wait(ms) || !window;
    }
    // A test that stops early can leave its window open. It is deleted here, while the context
    // member still exists.
    void TearDown() override { delete window.data(); }

    testsupport::TempEnv env;
    // Initialised from env, so env has to be declared before it.
    core::ScopedContext context{env.registryPath()};
    QPointer<frmDisconnect> window;
    int disconnects = 0;
    int countAtDisconnect = -1;
};

} // namespace

TEST_F(DisconnectTest, CountsDownFromThirtyAndDisconnectsOnceAtZero) {
    frmDisconnect *dlg = make();
    EXPECT_FALSE(dlg->tmrDisconnect.isActive());   // nothing counts before it is shown
    EXPECT_EQ(dlg->tmrDisconnect.interval(), 1000);
    // At 2 ms a step the 30 steps take about 60 ms instead of 30 seconds.
    dlg->tmrDisconnect.setInterval(2);
    QStringList captions;
    // The first caption expected is 29, so the window's own handler has to run before this one; Qt
    // calls slots in the order they were connected.
    QObject::connect(&dlg->tmrDisconnect, &QTimer::timeout, [&] { captions.append(dlg->cmdDisconnect->Caption()); });

    dlg->ActivateForm();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(dlg->windowTitle(), "Disconnect...");
    EXPECT_EQ(dlg->lblDisconnect->text(), "Vondrel will disconnect your connection.\r\nDo you wish to continue?");
    EXPECT_EQ(dlg->cmdCancel->Caption(), "Cancel");
    EXPECT_EQ(dlg->cmdDisconnect->Caption(), "Disconnect (30)");
    EXPECT_EQ(dlg->cmdDisconnect->ButtonStyle(), 3);
    EXPECT_EQ(dlg->countDown(), 30);

    ASSERT_TRUE(waitGone());
    QStringList expected;
    for (int n = 29; n >= 0; --n)
        expected.append(QStringLiteral("Disconnect (%1)").arg(n));
    EXPECT_EQ(captions, expected);
    EXPECT_EQ(disconnects, 1);
    // Zero rather than -1 also shows that the window was still there when the callback ran.
    EXPECT_EQ(countAtDisconnect, 0);
}

TEST_F(DisconnectTest, CancelOrEscapeStopsTheCountDownWithoutDisconnecting) {
    for (const char *how : {"Cancel button", "Escape key"}) {
        SCOPED_TRACE(how);
        disconnects = 0;
        frmDisconnect *dlg = make();
        // An unstopped count would be over after about 60 ms, well inside the 150 ms waited at the
        // end.
        dlg->tmrDisconnect.setInterval(2);
        QSignalSpy ticks(&dlg->tmrDisconnect, &QTimer::timeout);
        dlg->ActivateForm();
        while (ticks.count() < 3)
            ASSERT_TRUE(ticks.wait(30000));
        if (QByteArray(how) == "Escape key")
            QTest::keyClick(dlg, Qt::Key_Escape);
        else
            QTest::mouseClick(dlg->cmdCancel, Qt::LeftButton);
        // The click only schedules the deletion, so the window can still be asked for its state
        // until waitGone() runs.
        EXPECT_FALSE(dlg->tmrDisconnect.isActive());
        const int stoppedAt = dlg->countDown();
        EXPECT_GT(stoppedAt, 0);
        ASSERT_TRUE(waitGone());
        // Well past the time the count-down would have needed: timers fall
        // due in order, so a tick still coming would have come first.
        ASSERT_TRUE(testsupport::RunTimersDueWithin(150));
        EXPECT_EQ(disconnects, 0);
    }
}

TEST_F(DisconnectTest, DisconnectButtonDisconnectsAtOnceAndTheTimerStops) {
    frmDisconnect *dlg = make();
    // The interval stays at one second here, so no tick comes before the click and the count is
    // still 30.
    dlg->ActivateForm();
    QTest::mouseClick(dlg->cmdDisconnect, Qt::LeftButton);
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(countAtDisconnect, 30);
    // The window may or may not outlive the click; its state is checked only if it does.
    if (window) {
        EXPECT_FALSE(dlg->tmrDisconnect.isActive());
        EXPECT_FALSE(dlg->isVisible());
    }
    ASSERT_TRUE(waitGone());
    EXPECT_EQ(disconnects, 1);
}

TEST_F(DisconnectTest, CaptionsFollowTheLanguageWithTheCountInBrackets) {
    core::LangTexts &t = context->texts;
    t.TxtDisconnectTitle = "Verbinding verbreken...";
    t.TxtDisconnectQuestion = "Vondrel zal uw verbinding verbreken.\r\nWilt u doorgaan?";
    // The blank at the end belongs to the text: the window adds the bracketed count straight after
    // it.
    t.TxtDisconnectCountdown = "Verbreken ";
    t.TxtDisconnectCancel = "Annuleren";
    frmDisconnect *dlg = make();
    dlg->tmrDisconnect.setInterval(2);
    QSignalSpy ticks(&dlg->tmrDisconnect, &QTimer::timeout);
    dlg->ActivateForm();
    EXPECT_EQ(dlg->windowTitle(), "Verbinding verbreken...");
    EXPECT_EQ(dlg->lblDisconnect->text(), "Vondrel zal uw verbinding verbreken.\r\nWilt u doorgaan?");
    EXPECT_EQ(dlg->cmdCancel->Caption(), "Annuleren");
    EXPECT_EQ(dlg->cmdDisconnect->Caption(), "Verbreken (30)");
    ASSERT_TRUE(ticks.wait(30000));
    dlg->tmrDisconnect.stop();
    // More than one tick may have passed by now, so the caption is compared with the window's own
    // count and not with 29.
    EXPECT_EQ(dlg->cmdDisconnect->Caption(), QStringLiteral("Verbreken (%1)").arg(dlg->countDown()));
    EXPECT_LT(dlg->countDown(), 30);
}
