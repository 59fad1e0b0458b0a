// The open and save file dialogs behind properties, with single and multiple
// selection. The control itself is never visible while the program runs.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>

namespace ui {

class PropertyBag;

class OpenSaveDialog : public QWidget {
    Q_OBJECT
public:
    // Flags of the dialog.
    static constexpr int32_t OFN_OVERWRITEPROMPT = 0x2;
    static constexpr int32_t OFN_ALLOWMULTISELECT = 0x200;
    static constexpr int32_t OFN_FILEMUSTEXIST = 0x1000;

    explicit OpenSaveDialog(QWidget *parent = nullptr);

    // Persistence, in the order DialogTitle, CancelError, Filter, InitDir,
    // FilterIndex, DefaultExt, FileName, FileTitle, MaxFileSize, Flags.
    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    int32_t Flags() const { return flags_; }
    void SetFlags(int32_t value);
    int16_t MaxFileSize() const { return maxFileSize_; }
    void SetMaxFileSize(int16_t value);
    QString FileTitle() const { return fileTitle_; }
    void SetFileTitle(const QString &value);
    // The chosen path; after a multiple selection of several files the
    // folder, a NUL, the names separated by NUL, and two NULs.
    QString FileName() const { return fileName_; }
    void SetFileName(const QString &value);
    QString DefaultExt() const { return defaultExt_; }
    void SetDefaultExt(const QString &value);
    int16_t FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int16_t value);
    QString InitDir() const { return initDir_; }
    void SetInitDir(const QString &value);
    // Description and pattern pairs separated by "|" ("Text|*.txt|All|*.*");
    // several patterns of one pair are separated by ";".
    QString Filter() const { return filter_; }
    void SetFilter(const QString &value);
    bool CancelError() const { return cancelError_; }
    void SetCancelError(bool value);
    // Set when the user cancels while CancelError is set; never cleared by a
    // dialog.
    bool WasCancelled() const { return wasCancelled_; }
    void SetWasCancelled(bool value) { wasCancelled_ = value; }
    QString DialogTitle() const { return dialogTitle_; }
    void SetDialogTitle(const QString &value);

    void ShowOpen();
    void ShowSave();
    // Splits FileName into the folder and the file names (count of them),
    // then cuts FileName at its first NUL.
    void ParseMultiFileName(QString &folder, QStringList &files, long &count);

    // The dialog's name filters for a Filter text (an unpaired last
    // description is left out).
    static QStringList NameFilters(const QString &filter);

signals:
    void PropertyChanged(const QString &name);

private:
    void runDialog(bool save);
    // Sets a property's value and tells that it changed.
    template <typename T> void store(T &member, const T &value, const char *name) {
        member = value;
        emit PropertyChanged(QLatin1String(name));
    }

    int32_t flags_ = 0;
    int16_t maxFileSize_ = 260;
    QString fileTitle_;
    QString fileName_;
    QString defaultExt_;
    int16_t filterIndex_ = 0;
    QString initDir_;
    QString filter_;
    bool cancelError_ = false;
    bool wasCancelled_ = false;
    QString dialogTitle_;
};

} // namespace ui
