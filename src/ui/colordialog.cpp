/*
 * Runs a modal colour dialog and converts its outcome to a colour value.
 */
#include "ui/colordialog.h"

#include "base/colors.h"

#include <QColorDialog>
#include <QPointer>

namespace ui {

int64_t ShowColorDialog(QWidget *owner, int64_t initialColor, bool fullOpen) {
    Q_UNUSED(fullOpen);
    QPointer<QColorDialog> dialog = new QColorDialog(vb::ColorFromLong(initialColor), owner);
    dialog->setObjectName(QStringLiteral("ColorDialog"));
    const int result = dialog->exec();
    // The owner may be destroyed while exec() runs its own event loop, taking its child dialog
    // along; the guarded pointer is then null and must not be used.
    if (!dialog)
        return -1;
    const QColor chosen = dialog->selectedColor();
    delete dialog;
    if (result != QDialog::Accepted || !chosen.isValid())
        return -1;
    return vb::LongFromColor(chosen);
}

} // namespace ui
