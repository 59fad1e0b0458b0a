#include "mainwindow/forms.h"

#include "core/context.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/tray_forms.h"
#include "platform/registry.h"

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
        if (!app)
            std::exit(code);
        QCoreApplication::exit(code);
        QMetaObject::invokeMethod(app, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    };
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
    if (!sysTray_)
        sysTray_ = new FrmSysTray;
    return sysTray_;
}

FrmDUIcon *Forms::duIcon() {
    if (!duIcon_)
        duIcon_ = new FrmDUIcon;
    return duIcon_;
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
