// The about box: its text, opening with the main window disabled, hiding on
// every way of closing, the language's captions, always-on-top.
#include "base/codepage.h"
#include "core/context.h"
#include "core/provider_catalogue.h"
#include "core/regkeys.h"
#include "core/version.h"
#include "lang/language.h"
#include "platform/registry.h"
#include "support/tempenv.h"
#include "ui/fonts.h"
#include "ui/frmabout.h"
#include "ui/velnorbutton.h"
#include "xsession.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Checks the about box on two levels: the static text from AboutLines and AboutText, and the live
// window opened with OpenFrom over a main window. The fixture supplies that main window, with an
// icon and a button that the tests use to see whether input gets through. Each way of closing is
// judged by the same state: box visibility, box enabled, main window enabled. Closing by a window
// manager needs a real X session, so one test starts a child session that runs the last case in
// this code.
class AboutBox : public ::testing::Test {
protected:
    void SetUp() override {
        // A pixmap starts with undefined contents, so it is filled. The window needs a real icon
        // because two empty icons share the cache key 0 and would compare equal without proving
        // anything.
        QPixmap pm(16, 16);
        pm.fill(Qt::darkCyan);
        mainWindow.setObjectName(QStringLiteral("frmMain"));
        mainWindow.setWindowIcon(QIcon(pm));
        mainWindow.resize(300, 200);
        mainButton = new QPushButton(QStringLiteral("Logs"), &mainWindow);
        mainWindow.show();
    }
    void clickClose(ui::frmAbout &box) {
        QTest::mouseClick(box.cmdExit, Qt::LeftButton, Qt::NoModifier, box.cmdExit->rect().center());
    }
    testsupport::TempEnv env;
    // Members are built in this order and destroyed in reverse, so the context gets its registry
    // path from a finished env and is gone before env is.
    core::ScopedContext context{env.registryPath()};
    QWidget mainWindow;
    // Owned by mainWindow as its child, so it is not deleted here.
    QPushButton *mainButton = nullptr;
};

} // namespace

TEST(AboutText, LinesInTheirOrderJoinedByCrLf) {
    const QStringList lines = ui::frmAbout::AboutLines();
    ASSERT_EQ(lines.size(), 45);
    const std::pair<int, const char *> fixed[] = {
        {7, "If there are any problems with this"},
        {8, "product, please don't hesitate to"},
        {9, "contact us."},
        {12, "Site"},
        {16, "Idea & Development:"},
        {19, "Translations:"},
        {24, "mIRC Script:"},
        {27, "Disclaimer:"},
        {28, "This program has been created for educational"},
        {29, "purposes only. The Author cannot be held"},
        {30, "responsible for any harm caused by this"},
        {31, "program. This program may not be published"},
        {32, "without the Author's permission."},
        {34, "This program connects to third-party websites"},
        {35, "and servers. Do not use our software if the"},
        {36, "service you are trying to contact prohibits this."},
    };
    EXPECT_EQ(lines[0], QString::fromLatin1(core::kProgramTitle));
    for (const auto &[n, text] : fixed)
        EXPECT_EQ(lines[n - 1], QString::fromLatin1(text)) << "line " << n;
    for (int n : {2, 4, 5, 6, 10, 11, 14, 15, 18, 23, 26, 33, 37, 44, 45})
        EXPECT_TRUE(lines[n - 1].isEmpty()) << "line " << n;
    for (int n : {3, 13, 17, 20, 21, 22, 25, 38, 39, 40, 41, 42, 43})
        EXPECT_FALSE(lines[n - 1].isEmpty()) << "line " << n;
    EXPECT_TRUE(lines[42].endsWith(QStringLiteral("in any way.")));
    // The statement names every provider whose site the program reads.
    const QString statement = lines.mid(37, 6).join(QLatin1Char(' '));
    for (const core::ProviderEntry &p : core::ProviderCatalogue()) {
        if (p.local)
            continue; // no provider site: the local traffic log
        // The name must stand alone: after a blank or at the start, and before a blank, a comma or
        // the end. A short name inside a longer word does not count, and escaping keeps a dot in a
        // name from matching any character.
        const QRegularExpression name(QStringLiteral("(^| )%1( |,|$)")
                                          .arg(QRegularExpression::escape(QString::fromLatin1(p.shortName))));
        EXPECT_TRUE(statement.contains(name)) << p.shortName;
    }
    EXPECT_TRUE(lines[12].startsWith(QStringLiteral("http://")));
    for (const QString &line : lines)
        EXPECT_TRUE(vb::FitsWindows1252(line)) << line.toStdString();
    EXPECT_EQ(ui::frmAbout::AboutText(), lines.join(QStringLiteral("\r\n")));
}

TEST_F(AboutBox, OpensWithTheMainWindowDisabledAndHidesOnClose) {
    ui::frmAbout box(&mainWindow);
    box.OpenFrom(&mainWindow);
    EXPECT_FALSE(mainWindow.isEnabled());
    EXPECT_TRUE(box.isVisible());
    EXPECT_TRUE(box.isEnabled());
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About..."));
    EXPECT_EQ(box.cmdExit->Caption(), QStringLiteral("Close"));
    // The text widget reports its line breaks as a bare LF, so the lines are joined with that here
    // and not with the CR LF of AboutText.
    EXPECT_EQ(box.txtAbout->toPlainText(), ui::frmAbout::AboutLines().join(QLatin1Char('\n')));
    // Equal cache keys mean the very same icon data, not merely a similar picture.
    EXPECT_EQ(box.windowIcon().cacheKey(), mainWindow.windowIcon().cacheKey());
    EXPECT_EQ(box.lblTitle->text(), QString::fromLatin1(core::kProgramTitle));
    // The design face "Arial" at 14 points, as the font table draws it.
    EXPECT_EQ(box.lblTitle->font().family(), ui::ReplacementFamily(QStringLiteral("Arial")));
    EXPECT_EQ(box.lblTitle->font().pixelSize(), ui::DesignPixelSize(14));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Halving both centres forgives a pixel of rounding: 400 and 401 both give 200.
    EXPECT_EQ(box.frameGeometry().center().x() / 2, screen.center().x() / 2);
    EXPECT_FALSE(box.windowFlags() & Qt::WindowStaysOnTopHint);

    // While it is shown the main window takes no input.
    QSignalSpy mainClicks(mainButton, &QPushButton::clicked);
    // A child of a disabled window is disabled with it, so the button gets the click but emits no
    // signal.
    QTest::mouseClick(mainButton, Qt::LeftButton);
    EXPECT_EQ(mainClicks.count(), 0);

    // Turns null if the box is destroyed, which tells hiding apart from deletion. The box lives on
    // the stack, so closing must never delete it.
    QPointer<ui::frmAbout> alive(&box);
    clickClose(box);
    EXPECT_FALSE(box.isVisible());
    EXPECT_FALSE(box.isEnabled());
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_TRUE(alive);
    // The same click now counts, which also proves that the spy and the button worked while the
    // count stayed 0.
    QTest::mouseClick(mainButton, Qt::LeftButton);
    EXPECT_EQ(mainClicks.count(), 1);

    // Opened again: the same box, shown again.
    box.OpenFrom(&mainWindow);
    EXPECT_TRUE(box.isVisible());
    EXPECT_FALSE(mainWindow.isEnabled());
    QTest::keyClick(&box, Qt::Key_Escape); // Escape closes it the same way
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
}

TEST_F(AboutBox, TheProgramClosingItUnloadsItWithoutTouchingTheMainWindow) {
    ui::frmAbout box(&mainWindow);
    box.OpenFrom(&mainWindow);
    EXPECT_TRUE(box.close());
    EXPECT_FALSE(box.isVisible());
    // Unlike the Close button and Escape, close() called by the program leaves the main window
    // disabled; a caller that wants it back must enable it.
    EXPECT_FALSE(mainWindow.isEnabled());
}

TEST_F(AboutBox, AlwaysOnTopOnlyForTheValueOne) {
    // "11" shows that the whole value is compared and not just its first character; the empty
    // value counts as off.
    for (const char *value : {"1", "0", "11", ""}) {
        QString v = QString::fromLatin1(value);
        core::RegSetString(platform::HKEY_CURRENT_USER, QStringLiteral("Software\\Vondrel"),
                           QStringLiteral("AlwaysOnTop"), v);
        // A new box for each value, so that no window flag is carried over from the round before.
        ui::frmAbout box(&mainWindow);
        box.OpenFrom(&mainWindow);
        EXPECT_EQ(bool(box.windowFlags() & Qt::WindowStaysOnTopHint), std::string(value) == "1") << value;
        EXPECT_TRUE(box.isVisible()) << value;
    }
}

TEST_F(AboutBox, CaptionsFollowTheLanguage) {
    lang::ApplyLanguageFR(QString());
    ui::frmAbout box(&mainWindow);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("A propos..."));
    EXPECT_EQ(box.cmdExit->Caption(), QStringLiteral("Fermer"));
    // The box already exists here, so the change must reach its captions at once; the French ones
    // were in force before it was built.
    lang::ApplyLanguageDE(QString());
    EXPECT_EQ(box.windowTitle(), QString::fromUtf8("Über..."));
    EXPECT_EQ(box.cmdExit->Caption(), QString::fromUtf8("Schließen"));
}

TEST(AboutBoxUnderX, TheCloseBoxHidesItAndKeepsItLoaded) {
    // The pattern must match the suite name of the case below, or the child session would run
    // nothing.
    xsession::RunCasesInSession(QStringLiteral("AboutBoxInXChildSession.*"));
}

TEST(AboutBoxInXChildSession, CloseBoxHidesTheBoxAndEnablesTheMainWindow) {
    if (!xsession::InChild())
        GTEST_SKIP() << "runs inside the X session of AboutBoxUnderX";
    testsupport::TempEnv env;
    core::ScopedContext context(env.registryPath());
    QWidget mainWindow;
    mainWindow.resize(300, 200);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow, 30000));
    ui::frmAbout box(&mainWindow);
    QPointer<ui::frmAbout> alive(&box);
    // The second round shows that a box closed by the window manager can be opened and closed
    // again.
    for (int round = 0; round < 2; ++round) {
        box.OpenFrom(&mainWindow);
        box.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box, 30000));
        EXPECT_FALSE(mainWindow.isEnabled());
        ASSERT_TRUE(xsession::CloseWithWindowManager(box.winId()));
        // The close request reaches the box through the event loop, so its effect is waited for
        // and not read at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !box.isVisible(); }, 30000)) << "round " << round;
        EXPECT_TRUE(alive);
        EXPECT_TRUE(mainWindow.isEnabled());
        EXPECT_FALSE(box.isEnabled());
    }
}
