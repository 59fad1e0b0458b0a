// The window registry: each window that lives once is reached by its class,
// made on first use under its own name, and counted and unloaded with the rest.
#include "core/context.h"
#include "core/regkeys.h"
#include "mainwindow/forms.h"
#include "mainwindow/frm_disk_info.h"
#include "mainwindow/frmgraph.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/tray_forms.h"
#include "nettools/frmdisconnect.h"
#include "nettools/frmspeedtest.h"
#include "nettools/frmupdate.h"
#include "platform/registry.h"
#include "quiet_main.h"
#include "support/tempenv.h"
#include "ui/frmabout.h"

#include <QDir>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace mainwindow;

namespace {

struct Window {
    const char *name;
    const QMetaObject *type;
    std::function<QWidget *()> get;       // made when not yet
    std::function<QWidget *()> ifCreated; // never made
};

// Every window the registry makes, as the program reaches it.
const Window kWindows[] = {
    {"frmMain", &frmMain::staticMetaObject, [] { return forms().main(); }, [] { return forms().mainIfCreated(); }},
    {"frmGraph", &frmGraph::staticMetaObject, [] { return forms().graph(); }, [] { return forms().graphIfCreated(); }},
    {"frmDiskInfo", &frmDiskInfo::staticMetaObject, [] { return forms().diskInfo(); },
     [] { return forms().diskInfoIfCreated(); }},
    {"frmSpeedTest", &nettools::frmSpeedTest::staticMetaObject, [] { return forms().speedTest(); },
     [] { return forms().speedTestIfCreated(); }},
    {"frmAbout", &ui::frmAbout::staticMetaObject, [] { return forms().about(); },
     [] { return forms().aboutIfCreated(); }},
    {"frmUpdate", &nettools::frmUpdate::staticMetaObject, [] { return forms().update(); },
     [] { return forms().updateIfCreated(); }},
    {"frmDisconnect", &nettools::frmDisconnect::staticMetaObject, [] { return forms().disconnect(); },
     [] { return forms().disconnectIfCreated(); }},
};

class FormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = std::make_unique<core::ScopedContext>(env.registryPath());
        forms().endProcess = [this](int code) { endedWith = code; };
        forms().trayHostAvailable = [] { return true; };
        QDir().mkpath(env.dataFolder());
        core::SaveSetting(QStringLiteral("AutoUpdate"), QStringLiteral("0"), QString(), QStringLiteral("-1"),
                          platform::HKEY_CURRENT_USER);
    }
    void TearDown() override { context.reset(); }

    testsupport::TempEnv env;
    std::unique_ptr<core::ScopedContext> context;
    int endedWith = -1;
};

} // namespace

TEST_F(FormsTest, EachWindowIsMadeOnceOfItsClassUnderItsName) {
    for (const Window &w : kWindows) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(w.ifCreated(), nullptr);
        EXPECT_EQ(forms().countLoaded(QString::fromLatin1(w.name)), 0);
        QWidget *window = w.get();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->metaObject(), w.type);
        EXPECT_EQ(window->objectName(), QString::fromLatin1(w.name));
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(w.get(), window);
        EXPECT_EQ(w.ifCreated(), window);
        EXPECT_EQ(forms().countLoaded(QString::fromLatin1(w.name)), 1);
        EXPECT_EQ(forms().loaded().count(window), 1);
    }
    // Oldest first, the main window ahead of the rest.
    QStringList order;
    for (QWidget *window : forms().loaded())
        order << window->objectName();
    EXPECT_EQ(order, (QStringList{"frmMain", "frmGraph", "frmDiskInfo", "frmSpeedTest", "frmAbout", "frmUpdate",
                                  "frmDisconnect"}));
}

// A window that went (a test's delete, a failed dialog) is made again on the next ask.
TEST_F(FormsTest, AWindowThatWentIsMadeAgain) {
    for (const Window &w : kWindows) {
        SCOPED_TRACE(w.name);
        QPointer<QWidget> first = w.get();
        delete first.data();
        EXPECT_EQ(w.ifCreated(), nullptr);
        EXPECT_EQ(forms().countLoaded(QString::fromLatin1(w.name)), 0);
        QWidget *again = w.get();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->metaObject(), w.type);
        EXPECT_EQ(forms().countLoaded(QString::fromLatin1(w.name)), 1);
    }
}

// The main window's load makes the disk and graph windows hidden, and no other
// window, whatever started the program.
TEST_F(FormsTest, TheMainWindowsLoadMakesTheGraphAndDiskWindowsHidden) {
    frmMain *main = LoadQuietMain();
    EXPECT_EQ(endedWith, -1);
    ASSERT_NE(forms().graphIfCreated(), nullptr);
    ASSERT_NE(forms().diskInfoIfCreated(), nullptr);
    EXPECT_FALSE(forms().graphIfCreated()->isVisible());
    EXPECT_FALSE(forms().diskInfoIfCreated()->isVisible());
    EXPECT_EQ(forms().speedTestIfCreated(), nullptr);
    EXPECT_EQ(forms().aboutIfCreated(), nullptr);
    EXPECT_EQ(forms().updateIfCreated(), nullptr);

    // The update window, made after the load, works through the main window.
    nettools::frmUpdate *update = forms().update();
    EXPECT_EQ(update->TransferControl(), main->Inet);
    update->EndProgram();
    EXPECT_EQ(endedWith, 0);
}
