#include "core/context.h"
#include "core/settings_catalogue.h"
#include "mainwindow/command_line.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/startup.h"
#include "platform/ahead.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "platform/termination.h"
#include "settings/frmlang.h"
#include "settings/frmuserdata.h"
#include "ui/fonts.h"
#include "ui/x11.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <optional>

namespace {
constexpr int kStartOverMs = 30000;
} // namespace

int main(int argc, char **argv) {
    platform::OneHeapForAllThreads();
    // The process holds account passwords: no core dump.
    platform::DisableCoreDumps();
    // The font configuration loads while the application connects to the
    // display; a start in the tray draws nothing until the user opens a
    // window, and reads none.
    std::optional<platform::AheadJob> fontConfig;
    if (!core::StoredExactFlag(core::setting::MinToTray).value_or(false))
        fontConfig.emplace(ui::LoadFontConfiguration);
    // The program's only menu bar draws itself: no menu bar goes to a
    // desktop's global menu, so none asks the bus for one.
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    QApplication app(argc, argv);
    // The session bus connects while the windows are built.
    platform::AheadJob sessionBus(platform::ConnectSessionBus);
    // The window class is the application name ("pellor", the menu entry's
    // StartupWMClass); the desktop file name ties the window to its menu entry
    // where the display server asks for an application id.
    QApplication::setApplicationName(QStringLiteral("pellor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vondrel.pellor"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Menus, message boxes and every window draw with the windows' font.
    ui::UseDesignFonts();

    const QString commandLine = QApplication::arguments().mid(1).join(u' ');
    // A password given on the command line leaves the process list at once.
    mainwindow::BlankPasswordArguments(argc, argv, commandLine);
    core::ctx().app.CommandLine = commandLine;

    // SIGTERM, SIGINT and SIGHUP (logout) end the program as its Exit command does.
    platform::TerminationSignals termination([](int) { mainwindow::forms().endAsExitDoes(); });
    // A display connection that breaks under a write ends the program below,
    // not through SIGPIPE.
    platform::SurviveBrokenPipes();
    // So does a display that goes away under the program (a logout): what the
    // end saves is saved and the windows go before the process ends.
    ui::x11::WhenDisplayLost([] {
        mainwindow::forms().endAsExitDoes();
        core::ctx().releaseForms();
    });

    // The windows of the settings layer; every other window is made by the registry.
    settings::RegisterFirstRunWizard();
    settings::InstallSettingsCommand();
    mainwindow::Main();
    // What the start built and dropped (the settings read and the store
    // pages they brought in, the font configuration's work, the first
    // fetch's pages) goes back to the system once the start is over.
    QTimer::singleShot(kStartOverMs, [] {
        core::ctx().registry().releaseMemory();
        platform::ReturnFreedMemory();
    });
    const int rc = QApplication::exec();
    // The windows go while the application still exists.
    core::ctx().releaseForms();
    sessionBus.wait();
    if (fontConfig)
        fontConfig->wait();
    return rc;
}
