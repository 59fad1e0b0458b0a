/*
 * Makes each once-only window at its first request, hands out the same one afterwards and destroys
 * what is left in a fixed order at the end. The main window and the two tray windows have slots of
 * their own; the others pass through single(), which also enters them in others_, the list that
 * loaded(), countLoaded() and the destructor walk. Slots are QPointers, so a window that deletes
 * itself reads as null and the next request makes a new one. Links between windows are bound here
 * as callbacks, and forms() keeps the registry in the context.
 */
#include "mainwindow/forms.h"

#include "core/context.h"
#include "mainwindow/frm_disk_info.h"
#include "mainwindow/frmgraph.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/no_tray_host.h"
#include "mainwindow/tray_forms.h"
#include "nettools/frmdisconnect.h"
#include "nettools/frmspeedtest.h"
#include "nettools/frmupdate.h"
#include "platform/registry.h"
#include "ui/frmabout.h"

#include <QCoreApplication>
#include <QLockFile>
#include <cstdlib>

namespace mainwindow {

Forms::Forms() {
    // The process ends through the event loop: the loop (and every nested
    // one) returns, and the program tears its windows down while the
    // application still exists. Queued as well, for a call before the loop
    // runs (a second instance ends from its start-up).
    endProcess = [](int code) {
        QCoreApplication *app = QCoreApplication::instance();
        // Without an application object there is no event loop to leave, so the process ends on
        // the spot.
        if (!app)
            std::exit(code);
        QCoreApplication::exit(code);
        QMetaObject::invokeMethod(app, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    };
    // The watch is asked at each call, so it is made at the first question and not in this
    // constructor.
    trayHostAvailable = [this] { return trayHost().kind() != TrayKind::None; };
}

Forms::~Forms() {
    // Newest first, the main window last.
    for (auto it = others_.rbegin(); it != others_.rend(); ++it)
        delete it->data();
    // A window already gone left a null QPointer, and delete on null does nothing. The tray host
    // watch is a member and goes after this body, so the windows can still use it here.
    delete duIcon_.data();
    delete sysTray_.data();
    delete main_.data();
}

frmMain *Forms::main() {
    if (!main_)
        main_ = new frmMain;
    return main_;
}

FrmSysTray *Forms::sysTray() {
    if (!sysTray_)
        sysTray_ = new FrmSysTray;
    return sysTray_;
}

FrmDUIcon *Forms::duIcon() {
    if (!duIcon_)
        duIcon_ = new FrmDUIcon;
    return duIcon_;
}

void Forms::endAsExitDoes() {
    // A main window that exists but has not loaded counts as missing: the process then ends with
    // code 0.
    if (frmMain *w = main_; w && w->isLoaded())
        w->ExitProgram(frmMain::ExitMode::End);
    else
        endProcess(0);
}

template <class W, class Make> W *Forms::single(QPointer<W> &slot, Make make) {
    // Null means never made or deleted since. Only a new window is passed to add(), so others_
    // keeps the order of creation that the destructor reverses.
    if (!slot) {
        slot = make();
        add(slot);
    }
    return slot;
}

// The windows' factories: each window that lives once is made here.

nettools::frmSpeedTest *Forms::speedTest() {
    return single(speedTest_, [this] {
        auto *test = new nettools::frmSpeedTest;
        // Takes main_ as it stands now; this does not run again for the same window.
        test->SetMainWindow(main_);
        return test;
    });
}

frmGraph *Forms::graph() {
    return single(graph_, [] { return new frmGraph; });
}

frmDiskInfo *Forms::diskInfo() {
    return single(diskInfo_, [] { return new frmDiskInfo; });
}

ui::frmAbout *Forms::about() {
    return single(about_, [] { return new ui::frmAbout; });
}

nettools::frmUpdate *Forms::update() {
    return single(update_, [this] {
        auto *update = new nettools::frmUpdate;
        // Without a main window at this moment the update window stays unlinked, and later calls
        // return it as it is.
        if (frmMain *w = main_) {
            update->SetMainWindow(w);
            update->SetTransferControl(w->Inet);
            // As the tray's "Show Window" does, and restored where hiding
            // minimized it.
            update->ShowMainWindow = [w = QPointer<frmMain>(w)] {
                // The callback can outlive the main window, so it holds a QPointer and tests it at
                // each call.
                if (!w)
                    return;
                w->setVisible(true);
                w->RebuildVisual();
                ShowAndRaise(w);
            };
        }
        update->EndProgram = [this] { endAsExitDoes(); };
        return update;
    });
}

nettools::frmDisconnect *Forms::disconnect() {
    return single(disconnect_, [this] {
        return new nettools::frmDisconnect(
            [this] {
                // Looked up when the callback runs, so a main window deleted meanwhile is skipped.
                if (frmMain *w = main_)
                    w->ConnectionDisconnect();
            },
            main_);
    });
}

frmMain *Forms::mainIfCreated() const { return main_; }
nettools::frmSpeedTest *Forms::speedTestIfCreated() const { return speedTest_; }
frmGraph *Forms::graphIfCreated() const { return graph_; }
frmDiskInfo *Forms::diskInfoIfCreated() const { return diskInfo_; }
ui::frmAbout *Forms::aboutIfCreated() const { return about_; }
nettools::frmUpdate *Forms::updateIfCreated() const { return update_; }
nettools::frmDisconnect *Forms::disconnectIfCreated() const { return disconnect_; }

void Forms::add(QWidget *form) {
    // A window given twice is listed once. Entries of dead windows stay as nulls, which loaded()
    // skips.
    if (form && !others_.contains(form))
        others_.append(form);
}

QList<QWidget *> Forms::loaded() const {
    QList<QWidget *> out;
    if (main_)
        out.append(main_);
    if (sysTray_)
        out.append(sysTray_);
    if (duIcon_)
        out.append(duIcon_);
    for (const auto &p : others_)
        if (p)
            out.append(p);
    return out;
}

TrayHostWatch &Forms::trayHost() {
    if (!trayHost_)
        trayHost_ = std::make_unique<TrayHostWatch>();
    return *trayHost_;
}

TrayKind Forms::trayKind() {
    // Asked before the watch, so a replacement that answers no gives None without trayHost() being
    // made.
    if (!trayHostAvailable || !trayHostAvailable())
        return TrayKind::None;
    return trayHost().statusNotifierHost() ? TrayKind::StatusNotifier : TrayKind::Embedded;
}

int Forms::countLoaded(const QString &formName) const {
    int n = 0;
    for (QWidget *w : loaded())
        if (w->objectName().compare(formName, Qt::CaseInsensitive) == 0)
            ++n;
    return n;
}

bool Forms::anotherInstanceRunning() {
    if (instanceState_ < 0) {
        instanceLock_ = std::make_unique<QLockFile>(core::ctx().registry().path() + QStringLiteral(".instance.lock"));
        // The lock is held for the whole run, and by default Qt may take a lock older than 30
        // seconds as stale; 0 switches that age limit off.
        instanceLock_->setStaleLockTime(0);
        // Waits 0 ms. A lock that fails for whatever reason gives 1, and the answer is kept for
        // later calls.
        instanceState_ = instanceLock_->tryLock(0) ? 0 : 1;
    }
    return instanceState_ == 1;
}

Forms &forms() {
    core::Context &c = core::ctx();
    if (!c.forms)
        c.adoptForms(std::make_unique<Forms>());
    // The cast needs the context's registry to be a Forms and nothing else derived from
    // FormRegistry.
    return *static_cast<Forms *>(c.forms);
}

} // namespace mainwindow
