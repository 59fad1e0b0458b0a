// The window registry: the single instance of each window, created on first
// use, and the process's end. It lives in the context (ctx().forms).
#pragma once

#include "core/interfaces.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QLockFile;
namespace nettools { class frmSpeedTest; }

namespace mainwindow {

class frmMain;
class FrmSysTray;
class FrmDUIcon;

class Forms : public core::FormRegistry {
public:
    Forms();
    ~Forms() override;

    frmMain *main();               // created on first use (not loaded)
    frmMain *mainIfCreated() const { return main_; }
    FrmSysTray *sysTray();
    FrmDUIcon *duIcon();
    // The speed-test window, created hidden on first use; closing it only hides it.
    nettools::frmSpeedTest *speedTest();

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
    // True when a tray host can hold the icons (QSystemTrayIcon's answer);
    // window tests without a display replace it.
    std::function<bool()> trayHostAvailable;
    // True when the tray icons live on a D-Bus tray (a StatusNotifierWatcher
    // with a host on the session bus), asked once as the toolkit does.
    bool dbusTrayHost();

    // The settings command: the settings dialog lives in a layer above the
    // main window and installs how it is opened (nothing until then).
    std::function<void()> openSettings;
    // Opens the first-run wizard (set through SetFirstRunWizard, startup.h).
    std::function<void()> openFirstRunWizard;

    // Windows of other layers by name ("frmAbout", "frmGraph", "frmDiskInfo",
    // "frmUpdate", "frmSpeedTest"): each registers how it is made; window()
    // makes the single instance on first use and counts it with the rest.
    // Null when nothing is registered under the name.
    void setWindowFactory(const QString &name, std::function<QWidget *()> make);
    QWidget *window(const QString &name);
    QWidget *windowIfCreated(const QString &name) const;

private:
    QPointer<frmMain> main_;
    QPointer<FrmSysTray> sysTray_;
    QPointer<FrmDUIcon> duIcon_;
    QPointer<nettools::frmSpeedTest> speedTest_;
    QList<QPointer<QWidget>> others_;
    QList<QPair<QString, std::function<QWidget *()>>> factories_;
    std::unique_ptr<QLockFile> instanceLock_;
    int instanceState_ = -1;  // -1 unknown, 0 alone, 1 another runs
    int dbusTrayHost_ = -1;   // -1 not asked yet
};

// The registry of the current context, created on first use.
Forms &forms();

} // namespace mainwindow
