// The sliding alert popup: its place and height per tick, stacking, staying
// open, the clicks (a fake browser and a fake mail program) and the switch
// that keeps it away.
#include "core/context.h"
#include "core/settings_values.h"
#include "nettools/frmalert.h"
#include "support/tempenv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using nettools::AlertGeometry;
using nettools::AlertMetrics;
using nettools::frmAlert;

namespace {

// Steps the alert popup by calling its timer handlers directly, so opening and closing can be
// checked tick by tick without waiting on the clock. Popups are kept in guarded pointers, since
// one that has closed or been clicked deletes itself. Expected places are worked out from the
// screen's available area, recorded before each test. For the clicks, shell scripts take the place
// of the browser and the mail program and leave their arguments in files that the test waits for.
class AlertTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = std::make_unique<core::ScopedContext>(env.registryPath());
        area = QGuiApplication::primaryScreen()->availableGeometry();
    }
    void TearDown() override {
        // Newest first. A popup that has already deleted itself leaves a null pointer, and
        // deleting null does nothing. The context goes last, so the popups are destroyed while it
        // still exists.
        for (auto it = alerts.rbegin(); it != alerts.rend(); ++it)
            delete it->data();
        context.reset();
    }
    // The text carries blanks at both ends so that trimming can be checked. Hold the result in a
    // QPointer if it is looked at after the popup has closed or been clicked.
    frmAlert *open(const QString &link = QString(), const QString &seconds = QStringLiteral("3")) {
        alerts.push_back(new frmAlert);
        alerts.back()->DisplayAlert(QStringLiteral("Title"), QStringLiteral("  News  "), link, seconds);
        return alerts.back();
    }
    static void openFully(frmAlert *a) {
        // The limit of 100 ticks keeps a popup that never finishes opening from hanging the test.
        for (int i = 0; i < 100 && a->tmrOpen.isActive(); ++i)
            a->tmrOpen_Timer();
    }
    // Needs a popup whose tmrAlert_Timer starts the closing; with AlertStayOpen at 1 it does not.
    // The pointer must not be used afterwards.
    static void closeFully(frmAlert *a) {
        a->tmrAlert_Timer();
        for (int i = 0; i < 100 && a && a->tmrClose.isActive(); ++i)
            a->tmrClose_Timer();
        // No event loop runs here to carry out a deferred delete, so it is sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A script that writes its arguments, one a line, to out.
    QString script(const QString &name, const QString &out) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The output is written under another name and then renamed, so a reader that sees the
        // file sees all of it. Without arguments printf still writes one newline, which is what
        // the mail program test expects.
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(out).toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // Events are processed while waiting. After 20 seconds without the file the result is an empty
    // text, so the caller's comparison fails instead of hanging.
    static QString waitForFile(const QString &path) {
        QDeadlineTimer deadline(20000);
        while (!QFile::exists(path) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    testsupport::TempEnv env;
    std::unique_ptr<core::ScopedContext> context;
    QRect area;
    std::vector<QPointer<frmAlert>> alerts;
    QTemporaryDir dir;
};

} // namespace

TEST_F(AlertTest, OpensUpwardsFromTheCornerThenWaits) {
    frmAlert *a = open();
    EXPECT_EQ(a->lblAlert->text(), "News");
    EXPECT_EQ(a->tmrAlert.interval(), 3000);
    EXPECT_FALSE(a->testAttribute(Qt::WA_ShowWithoutActivating) == false);
    EXPECT_TRUE(a->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(a->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(a->geometry(), AlertGeometry(area, 1, AlertMetrics::kStartHeight));
    EXPECT_EQ(a->geometry().bottom(), area.bottom());
    EXPECT_EQ(a->geometry().right(), area.right());
    int height = AlertMetrics::kStartHeight;
    while (a->tmrOpen.isActive()) {
        a->tmrOpen_Timer();
        height = std::min(height + AlertMetrics::kOpenStep, int(AlertMetrics::kFullHeight));
        ASSERT_EQ(a->height(), height);
        ASSERT_EQ(a->geometry().bottom(), area.bottom());
    }
    EXPECT_EQ(height, AlertMetrics::kFullHeight);
    EXPECT_TRUE(a->tmrAlert.isActive());
}

TEST_F(AlertTest, StacksAboveTheOpenOnesAndTheHighestSlotResetsTheCount) {
    frmAlert *first = open();
    frmAlert *second = open();
    ASSERT_EQ(first->Slot(), 1);
    ASSERT_EQ(second->Slot(), 2);
    openFully(second);
    // The first popup is still at its start height, yet a full height is left free for it.
    EXPECT_EQ(second->geometry().bottom(), area.bottom() - AlertMetrics::kFullHeight);
    // The lower one closing keeps the count; the highest one resets it.
    closeFully(first);
    // Slot 1 is free by now but is not handed out again.
    EXPECT_EQ(open()->Slot(), 3);
    closeFully(alerts.back());
    // The second popup is still open; closing the one in slot 3 is enough to start again at 1.
    EXPECT_EQ(open()->Slot(), 1);
}

TEST_F(AlertTest, StaysOpenWhenAskedElseClosesDownwards) {
    for (const char *stay : {"1", "0"}) {
        SCOPED_TRACE(stay);
        core::ctx().settings.AlertStayOpen = QString::fromLatin1(stay);
        QPointer<frmAlert> a = open();
        openFully(a);
        a->tmrAlert_Timer();
        if (QByteArray(stay) == "1") {
            EXPECT_TRUE(a->tmrAlert.isActive());
            EXPECT_FALSE(a->tmrClose.isActive());
            a->imgClose_Click();
        } else {
            ASSERT_TRUE(a->tmrClose.isActive());
            a->tmrClose_Timer();
            EXPECT_EQ(a->height(), AlertMetrics::kFullHeight - AlertMetrics::kCloseStep);
            EXPECT_EQ(a->geometry().bottom(), area.bottom());
            closeFully(a);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(a.isNull());
    }
}

TEST_F(AlertTest, PopupsSwitchedOffShowNothing) {
    alerts.push_back(new frmAlert);
    alerts.back()->ShowPopups = QStringLiteral("0");
    alerts.back()->DisplayAlert("T", "x", "", "3");
    EXPECT_FALSE(alerts.back()->isVisible());
    EXPECT_FALSE(alerts.back()->tmrOpen.isActive());
    EXPECT_EQ(alerts.back()->Slot(), 0);
}

TEST_F(AlertTest, ClicksOpenTheLinkTheSiteOrTheProgramAlone) {
    ASSERT_TRUE(dir.isValid());
    core::AppState &app = core::ctx().app;
    app.BrowserPath = script("browser", dir.filePath("browser.out"));
    // The word between two NUL characters marks where the address goes: the browser script
    // receives the link itself in its place.
    app.BrowserArgs = {QChar(0) + QStringLiteral("address") + QChar(0)};
    app.BrowserCode = 33;
    core::SettingsValues &s = core::ctx().settings;
    s.MailSite = QStringLiteral("https://mail.example/inbox?a=1&b=2");
    // The blank in the name checks that the path is started as one program and not split into
    // words.
    s.MailProgram = script("mail program", dir.filePath("mail.out"));

    QPointer<frmAlert> a = open(QStringLiteral("https://news.example/item?x=1 2"));
    a->lblAlert_Click();
    EXPECT_EQ(waitForFile(dir.filePath("browser.out")), "https://news.example/item?x=1 2\n");
    // Otherwise the next wait would find this file at once and read the old address.
    QFile::remove(dir.filePath("browser.out"));

    s.MailPopupAction = QStringLiteral("2");
    open()->lblAlert_Click();
    EXPECT_EQ(waitForFile(dir.filePath("browser.out")), "https://mail.example/inbox?a=1&b=2\n");

    s.MailPopupAction = QStringLiteral("1");
    open()->lblAlert_Click();
    EXPECT_EQ(waitForFile(dir.filePath("mail.out")), "\n");

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(a.isNull());
}
