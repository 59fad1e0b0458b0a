#include "settings/window_hooks.h"

#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/tray_forms.h"

#include <QMetaObject>
#include <QWidget>

namespace settings {

bool InitFormIfVisible(const QString &formName) {
    for (QWidget *w : mainwindow::forms().loaded()) {
        if (w->objectName() != formName || !w->isVisible())
            continue;
        if (w->metaObject()->indexOfMethod("InitForm()") < 0)
            return false;
        return QMetaObject::invokeMethod(w, "InitForm", Qt::DirectConnection);
    }
    return false;
}

} // namespace settings
