#include "core/context.h"
#include "mainwindow/command_line.h"
#include "mainwindow/startup.h"
#include "settings/frmlang.h"
#include "settings/frmuserdata.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pellor"));
    QApplication::setQuitOnLastWindowClosed(false);

    const QString commandLine = QApplication::arguments().mid(1).join(u' ');
    // A password given on the command line leaves the process list at once.
    mainwindow::BlankPasswordArguments(argc, argv, commandLine);
    core::ctx().app.CommandLine = commandLine;

    settings::RegisterFirstRunWizard();
    settings::InstallSettingsCommand();
    mainwindow::Main();
    const int rc = QApplication::exec();
    core::ctx().releaseForms();
    return rc;
}
