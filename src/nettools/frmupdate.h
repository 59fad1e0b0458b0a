// The update window: offers a newer build, and on the user's word fetches
// the server's action list and its files into the update folder, each
// checked against its digest. A file the list asks to run is opened with
// the desktop's handler only when the user says yes; no program file is
// replaced. The window is modeless: whoever shows it goes on at once.
#pragma once

#include "platform/inet.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class QComboBox;
class QLabel;
namespace ui { class VelnorButton; }

namespace nettools {

class frmUpdate : public QDialog {
    Q_OBJECT
public:
    explicit frmUpdate(QWidget *parent = nullptr);
    ~frmUpdate() override;

    // The window kept disabled while this one is shown, enabled and shown
    // again on every path that hides this one without ending the program
    // (an error, a choice, the close box, Escape).
    void SetMainWindow(QWidget *mainWindow) { mainWindow_ = mainWindow; }
    // How the main window is shown again; made visible when unset.
    std::function<void()> ShowMainWindow;
    // The transfer control the list and the files come through (the main
    // window's); the window's own one when none is set.
    void SetTransferControl(platform::InetControl *control) { transfer_ = control; }
    platform::InetControl *TransferControl() const;

    // Unloads the main window and ends the program; the registry installs
    // the program's own way, tests their own.
    std::function<void()> EndProgram;

    // Puts the window on top in the screen's centre with the choice offered
    // and the first choice selected. Nothing is fetched until the user
    // confirms, also when updates install automatically. While an update
    // runs it only raises the window.
    void ActivateForm(bool fromMenu);

    // The button, by its tag: "OK" acts on the choice, "Cancel" ends the
    // program, "Finish" hides the window.
    void cmdOK_Click();

    // Fetches the action list and carries it out, then offers the files to
    // open, then ends the program when the list says so and a file was
    // opened, or shows where the files are.
    void CheckForUpdate();

    // Fetches url into the update folder and checks its digest; a file that
    // fails it is deleted. False (after its message) on any failure.
    bool DownloadUpdateFile(const QString &url, const QString &md5);

    // The limits of the action list and of each file.
    static constexpr qint64 kListByteLimit = 1024 * 1024;
    static constexpr int kListSeconds = 60;
    static constexpr qint64 kFileByteLimit = platform::InetControl::kMaxReplyBytes;
    static constexpr int kFileSeconds = 600;
    int ListSeconds = kListSeconds;
    int FileSeconds = kFileSeconds;

    QString Tag() const { return tag_; }
    bool Running() const { return running_; }

    // Controls.
    std::array<QLabel *, 2> lblUpdate{};   // 0 the message, 1 the current step
    QComboBox *cmbUpdate = nullptr;
    ui::VelnorButton *cmdOK = nullptr;
    std::array<QLabel *, 2> Image{};

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    // Fetches url through the transfer control and waits for it: true when
    // a whole reply with status 200 came within the limits (the most bytes
    // and seconds it may take; the control's own are restored after) and
    // the user did not cancel.
    bool fetch(const QString &url, qint64 maxBytes, int seconds);
    void setButton(const QString &word);
    void giveBackMainWindow();
    void errorBox(const QString &title, const QString &text);
    // The error's box, then the window hides.
    void stop(const QString &title, const QString &text);
    bool askToOpen(const QString &path);
    void endProgram();

    QPointer<QWidget> mainWindow_;
    QPointer<platform::InetControl> transfer_;
    platform::InetControl *own_ = nullptr;
    QString tag_;
    bool running_ = false;
    bool cancelled_ = false;
    bool fetching_ = false;
    bool ended_ = false;
};

} // namespace nettools
