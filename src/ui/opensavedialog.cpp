/*
 * Keeps the settings of a file dialog as properties, shows the dialog through QFileDialog and
 * writes the choice back into them. The caller sets the properties or loads them from a bag, calls
 * ShowOpen or ShowSave and then reads the file name. Several chosen files share one string: the
 * folder, then the names, parted by NULs and closed by two; ParseMultiFileName takes it apart.
 */
#include "ui/opensavedialog.h"

#include "ui/propertybag.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

namespace ui {

namespace {

// 390 twips.
constexpr int kDesignSize = 26;

QString TrimAtFirstNul(const QString &text) {
    const qsizetype i = text.indexOf(QChar(0));
    return i < 0 ? text : text.left(i);
}

} // namespace

OpenSaveDialog::OpenSaveDialog(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Dialog"));
    setFixedSize(kDesignSize, kDesignSize);
    setVisible(false);
}

// The defaults here and in WriteProperties must agree property by property, such as 260 for
// MaxFileSize; where they differ, a saved control could come back changed.
void OpenSaveDialog::ReadProperties(const PropertyBag &bag) {
    dialogTitle_ = bag.ReadProperty(QStringLiteral("DialogTitle"), QString()).toString();
    cancelError_ = bag.ReadProperty(QStringLiteral("CancelError"), false).toBool();
    filter_ = bag.ReadProperty(QStringLiteral("Filter"), QString()).toString();
    initDir_ = bag.ReadProperty(QStringLiteral("InitDir"), QString()).toString();
    filterIndex_ = int16_t(bag.ReadProperty(QStringLiteral("FilterIndex"), 0).toInt());
    defaultExt_ = bag.ReadProperty(QStringLiteral("DefaultExt"), QString()).toString();
    fileName_ = bag.ReadProperty(QStringLiteral("FileName"), QString()).toString();
    fileTitle_ = bag.ReadProperty(QStringLiteral("FileTitle"), QString()).toString();
    maxFileSize_ = int16_t(bag.ReadProperty(QStringLiteral("MaxFileSize"), 260).toInt());
    flags_ = int32_t(bag.ReadProperty(QStringLiteral("Flags"), 0).toLongLong());
}

void OpenSaveDialog::WriteProperties(PropertyBag &bag) const {
    bag.WriteProperty(QStringLiteral("DialogTitle"), dialogTitle_, QString());
    bag.WriteProperty(QStringLiteral("CancelError"), cancelError_, false);
    bag.WriteProperty(QStringLiteral("Filter"), filter_, QString());
    bag.WriteProperty(QStringLiteral("InitDir"), initDir_, QString());
    bag.WriteProperty(QStringLiteral("FilterIndex"), int(filterIndex_), 0);
    bag.WriteProperty(QStringLiteral("DefaultExt"), defaultExt_, QString());
    bag.WriteProperty(QStringLiteral("FileName"), fileName_, QString());
    bag.WriteProperty(QStringLiteral("FileTitle"), fileTitle_, QString());
    bag.WriteProperty(QStringLiteral("MaxFileSize"), int(maxFileSize_), 260);
    bag.WriteProperty(QStringLiteral("Flags"), int(flags_), 0);
}

void OpenSaveDialog::SetFlags(int32_t value) { store(flags_, value, "Flags"); }
void OpenSaveDialog::SetMaxFileSize(int16_t value) { store(maxFileSize_, value, "MaxFileSize"); }
void OpenSaveDialog::SetFileTitle(const QString &value) { store(fileTitle_, value, "FileTitle"); }
void OpenSaveDialog::SetFileName(const QString &value) { store(fileName_, value, "FileName"); }
void OpenSaveDialog::SetDefaultExt(const QString &value) { store(defaultExt_, value, "DefaultExt"); }
void OpenSaveDialog::SetFilterIndex(int16_t value) { store(filterIndex_, value, "FilterIndex"); }
void OpenSaveDialog::SetInitDir(const QString &value) { store(initDir_, value, "InitDir"); }
void OpenSaveDialog::SetFilter(const QString &value) { store(filter_, value, "Filter"); }
void OpenSaveDialog::SetCancelError(bool value) { store(cancelError_, value, "CancelError"); }
void OpenSaveDialog::SetDialogTitle(const QString &value) { store(dialogTitle_, value, "DialogTitle"); }

// Turns pairs of description and patterns into Qt's form: "Text|*.txt;*.log|All|*.*" becomes "Text
// (*.txt *.log)" and "All (*)".
QStringList OpenSaveDialog::NameFilters(const QString &filter) {
    QStringList result;
    if (filter.isEmpty())
        return result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // A last part without a partner is dropped: "A|*.a|B" gives one filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (QString p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            // "*.*" names every file, with or without a dot.
            patterns << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
        }
        result << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result;
}

void OpenSaveDialog::ShowOpen() { runDialog(false); }

void OpenSaveDialog::ShowSave() { runDialog(true); }

void OpenSaveDialog::runDialog(bool save) {
    const QStringList filters = NameFilters(filter_);
    // The index counts from 1, so 0 means not chosen and becomes the first filter. This stays in
    // the property even if the dialog is cancelled.
    if (!filter_.isEmpty() && filterIndex_ == 0)
        filterIndex_ = 1;
    // Multiple selection applies to opening only; the flag is ignored when saving.
    const bool multi = !save && (flags_ & OFN_ALLOWMULTISELECT);

    // The guarded pointer turns null if the parent window is destroyed, and its dialog with it,
    // while exec() runs its event loop.
    QPointer<QFileDialog> dialog = new QFileDialog(window());
    dialog->setObjectName(QStringLiteral("OpenSaveDialog"));
    if (!dialogTitle_.isEmpty())
        dialog->setWindowTitle(dialogTitle_);
    if (!initDir_.isEmpty())
        dialog->setDirectory(initDir_);
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
        // Index 1 selects filters[0]; an index beyond the list leaves Qt's own choice.
        if (filterIndex_ >= 1 && filterIndex_ <= filters.size())
            dialog->selectNameFilter(filters[filterIndex_ - 1]);
    }
    if (save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        // Qt asks before overwriting unless told not to, so a missing flag has to be passed on as
        // an option.
        if (!(flags_ & OFN_OVERWRITEPROMPT))
            dialog->setOption(QFileDialog::DontConfirmOverwrite);
        // The name may still be a list from an earlier multiple selection; only the part before
        // its first NUL is offered.
        const QString current = TrimAtFirstNul(fileName_);
        if (!current.isEmpty())
            dialog->selectFile(current);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(multi ? QFileDialog::ExistingFiles
                                  : (flags_ & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                 : QFileDialog::AnyFile);
    }

    const int result = dialog->exec();
    // This control may have been destroyed together with the dialog, so no member is touched here.
    if (!dialog)
        return;
    // The results are read before the dialog is deleted.
    const QStringList files = dialog->selectedFiles();
    const int chosenFilter = int(filters.indexOf(dialog->selectedNameFilter()));
    delete dialog;

    // A cancelled dialog leaves the file name and title as they were, and wasCancelled_ is set
    // only if cancelError_ is on.
    if (result != QDialog::Accepted || files.isEmpty()) {
        if (cancelError_)
            wasCancelled_ = true;
        return;
    }
    if (multi) {
        // One file is stored as a plain path without the closing NULs, which is how
        // ParseMultiFileName tells it from a list.
        if (files.size() == 1) {
            fileName_ = files.first();
        } else {
            const QString nul(QChar(0));
            // Choosing /d/a.txt and /d/b.txt gives /d, a.txt and b.txt parted by NULs, with two
            // NULs at the end. The folder comes from the first file and stands for all of them.
            QString text = QFileInfo(files.first()).absolutePath();
            for (const QString &f : files)
                text += nul + QFileInfo(f).fileName();
            fileName_ = text + nul + nul;
        }
    } else {
        fileName_ = files.first();
        fileTitle_ = QFileInfo(files.first()).fileName();
    }
    // When no filters were set or the selected one is not in the list, indexOf gave -1 and the old
    // index stays.
    if (chosenFilter >= 0)
        filterIndex_ = int16_t(chosenFilter + 1);
}

// Splits fileName_ into folder and names, and replaces whatever files held. Two NULs in a row mark
// a list; anything else counts as one file, so /d/a.txt gives the folder /d, the file a.txt and a
// count of 1.
void OpenSaveDialog::ParseMultiFileName(QString &folder, QStringList &files, long &count) {
    const QString nul(QChar(0));
    files.clear();
    if (!fileName_.contains(nul + nul)) {
        const QString one = TrimAtFirstNul(fileName_);
        const qsizetype slash = one.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0) {
            folder = one.left(slash);
            files << one.mid(slash + 1);
        } else {
            folder.clear();
            files << one;
        }
        count = 1;
    } else {
        const QStringList parts = fileName_.split(nul);
        folder = parts.first();
        // Splitting leaves empty parts behind the closing NULs; the first of them ends the names.
        for (qsizetype i = 1; i < parts.size() && !parts[i].isEmpty(); ++i)
            files << parts[i];
        count = long(files.size());
    }
    // A list is cut down to its folder here, so its names can be taken only once per selection: a
    // second call would split /d into an empty folder and the file d.
    fileName_ = TrimAtFirstNul(fileName_);
}

} // namespace ui
