// The about box: the product title, a text with version, notices, support
// hint, web address, credits and disclaimer, and a close button. Closing it
// only hides it and gives the main window its input back.
#pragma once

#include "core/version.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

class QFrame;
class QLabel;
class QPlainTextEdit;

namespace ui {

class VelnorButton;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    static constexpr const char *kProductTitle = core::kProgramTitle;

    // mainWindow: the window kept disabled while the box is shown.
    explicit frmAbout(QWidget *mainWindow = nullptr);
    ~frmAbout() override;

    void SetMainWindow(QWidget *mainWindow) { mainWindow_ = mainWindow; }
    QWidget *MainWindow() const { return mainWindow_; }

    // Takes the main window's icon, centres the box on the screen, fills the
    // text and puts the box on top when the setting AlwaysOnTop is "1".
    void ActivateForm();

    // The main window's Help menu: disables the main window, enables and
    // shows the box, then ActivateForm.
    void OpenFrom(QWidget *mainWindow);

    // The lines of the text, and the text as the box shows it (the lines
    // joined by CR LF).
    static QStringList AboutLines();
    static QString AboutText();

    QLabel *lblTitle = nullptr;
    QLabel *imgIcon = nullptr;
    QPlainTextEdit *txtAbout = nullptr;
    VelnorButton *cmdExit = nullptr;
    QFrame *Line1 = nullptr;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void closeBox();

    QPointer<QWidget> mainWindow_;
};

} // namespace ui
