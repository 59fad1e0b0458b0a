// The window registry: the single instance of each window, created on first
// use, and the process's end. It lives in the context (ctx().forms).
#pragma once

#include "core/interfaces.h"
#include "mainwindow/tray_host.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QLockFile;
namespace nettools {
class frmDisconnect;
class frmSpeedTest;
class frmUpdate;
} // namespace nettools
namespace ui { class frmAbout; }

namespace mainwindow {

class frmMain;
class FrmSysTray;
class FrmDUIcon;
class frmGraph;
class frmDiskInfo;

class Forms : public core::FormRegistry {
public:
    Forms();
    ~Forms() override;

    // Each window that lives once, by its class. Each is made on first use
    // (hidden, not loaded), here and nowhere else, and counts and unloads
    // with the rest; the ...IfCreated forms never make one.
    frmMain *main();
    frmMain *mainIfCreated() const;
    FrmSysTray *sysTray();
    FrmDUIcon *duIcon();
    // Closing the speed-test window only hides it.
    nettools::frmSpeedTest *speedTest();
    nettools::frmSpeedTest *speedTestIfCreated() const;
    frmGraph *graph();
    frmGraph *graphIfCreated() const;
    frmDiskInfo *diskInfo();
    frmDiskInfo *diskInfoIfCreated() const;
    ui::frmAbout *about();
    ui::frmAbout *aboutIfCreated() const;
    // Gives the main window back when it hides, fetches through the main
    // window's transfer control and ends the program as its Exit command does.
    nettools::frmUpdate *update();
    nettools::frmUpdate *updateIfCreated() const;
    // The count-down before the line is cut: it cuts through the main window
    // and deletes itself when it closes (the next one is a new window).
    nettools::frmDisconnect *disconnect();
    nettools::frmDisconnect *disconnectIfCreated() const;

    // Other windows register themselves so that they count and unload with the rest.
    void add(QWidget *form);
    // Windows created so far, oldest first.
    QList<QWidget *> loaded() const;
    int countLoaded(const QString &formName) const override;

    // True when another instance runs on the same store (checked once; the
    // first caller that finds none holds the instance lock for the process).
    bool anotherInstanceRunning();

    // Ends the process; tests replace it.
    std::function<void(int)> endProcess;
    // Ends the program as its Exit command does: through the loaded main
    // window (which saves and removes its icons first), else at once.
    void endAsExitDoes();
    // True when a tray host of either kind can hold the icons now (the
    // watch's answer); window tests without a display replace it.
    std::function<bool()> trayHostAvailable;
    // Follows the tray hosts of the session bus and the X screen (made on
    // first use).
    TrayHostWatch &trayHost();
    // Where tray icons go now: a D-Bus tray where one is there, else the
    // embedded-icon tray; None while trayHostAvailable says no host is there.
    TrayKind trayKind();

    // The windows of the layer above (the settings dialog and the first-run
    // wizard) are made there: the program's start installs how each is
    // opened (nothing until then). openSettings answers the dialog it opened.
    std::function<QWidget *()> openSettings;
    // Opens the first-run wizard (set through SetFirstRunWizard, startup.h).
    std::function<void()> openFirstRunWizard;

private:
    template <class W, class Make> W *single(QPointer<W> &slot, Make make);

    // Outlives the windows that follow it.
    std::unique_ptr<TrayHostWatch> trayHost_;

    QPointer<frmMain> main_;
    QPointer<FrmSysTray> sysTray_;
    QPointer<FrmDUIcon> duIcon_;
    QPointer<nettools::frmSpeedTest> speedTest_;
    QPointer<frmGraph> graph_;
    QPointer<frmDiskInfo> diskInfo_;
    QPointer<ui::frmAbout> about_;
    QPointer<nettools::frmUpdate> update_;
    QPointer<nettools::frmDisconnect> disconnect_;
    QList<QPointer<QWidget>> others_;
    std::unique_ptr<QLockFile> instanceLock_;
    int instanceState_ = -1;  // -1 unknown, 0 alone, 1 another runs
};

// The registry of the current context, created on first use.
Forms &forms();

} // namespace mainwindow
