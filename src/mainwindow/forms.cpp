#include "mainwindow/forms.h"
#include "mainwindow/tray_menu_export.h"

#include "core/context.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/tray_forms.h"
#include "nettools/frmspeedtest.h"
#include "platform/registry.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QSystemTrayIcon>
#include <cstdlib>

namespace mainwindow {

Forms::Forms() {
    // The process ends through the event loop: the loop (and every nested
    // one) returns, and the program tears its windows down while the
    // application still exists. Queued as well, for a call before the loop
    // runs (a second instance ends from its start-up).
    endProcess = [](int code) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            std::exit(code);
        QCoreApplication::exit(code);
        QMetaObject::invokeMethod(app, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    };
    trayHostAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
}

Forms::~Forms() {
    // Newest first, the main window last.
    for (auto it = others_.rbegin(); it != others_.rend(); ++it)
        delete it->data();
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
    if (!sysTray_) {
        // Asked when the toolkit makes its choice of tray, at its first icon.
        dbusTrayHost();
        sysTray_ = new FrmSysTray;
    }
    return sysTray_;
}

FrmDUIcon *Forms::duIcon() {
    if (!duIcon_)
        duIcon_ = new FrmDUIcon;
    return duIcon_;
}

nettools::frmSpeedTest *Forms::speedTest() {
    if (!speedTest_) {
        speedTest_ = new nettools::frmSpeedTest;
        speedTest_->SetMainWindow(main_);
        add(speedTest_);
    }
    return speedTest_;
}

void Forms::add(QWidget *form) {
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

void Forms::setWindowFactory(const QString &name, std::function<QWidget *()> make) {
    for (auto &f : factories_)
        if (f.first == name) {
            f.second = std::move(make);
            return;
        }
    factories_.append({name, std::move(make)});
}

bool Forms::dbusTrayHost() {
    if (dbusTrayHost_ < 0)
        dbusTrayHost_ = StatusNotifierHostRegistered() ? 1 : 0;
    return dbusTrayHost_ == 1;
}

QWidget *Forms::windowIfCreated(const QString &name) const {
    for (const auto &p : others_)
        if (p && p->objectName() == name)
            return p;
    return nullptr;
}

QWidget *Forms::window(const QString &name) {
    if (QWidget *w = windowIfCreated(name))
        return w;
    for (const auto &f : factories_)
        if (f.first == name && f.second) {
            QWidget *w = f.second();
            if (w) {
                w->setObjectName(name);
                add(w);
            }
            return w;
        }
    // Windows the registry makes itself.
    if (name == QLatin1String("frmSpeedTest"))
        return speedTest();
    return nullptr;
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
        instanceLock_->setStaleLockTime(0);
        instanceState_ = instanceLock_->tryLock(0) ? 0 : 1;
    }
    return instanceState_ == 1;
}

Forms &forms() {
    core::Context &c = core::ctx();
    if (!c.forms)
        c.adoptForms(std::make_unique<Forms>());
    return *static_cast<Forms *>(c.forms);
}

} // namespace mainwindow
