// The disconnect count-down: a small topmost window telling the user that
// the connection will be cut, counting 30 seconds down on its Disconnect
// button, then asking for the disconnection unless the user cancels first.
#pragma once

#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <functional>

class QLabel;
namespace ui { class VelnorButton; }

namespace nettools {

class frmDisconnect : public QDialog {
    Q_OBJECT
public:
    // disconnect is the main window's ConnectionDisconnect; it runs at most
    // once per window. The window deletes itself when it closes.
    explicit frmDisconnect(std::function<void()> disconnect, QWidget *parent = nullptr);
    ~frmDisconnect() override;

    // Captions from the language texts, centred on the screen, shown on top
    // of the others, the count-down at 30 and the timer running.
    void ActivateForm();

    void cmdDisconnect_Click();
    void cmdCancel_Click();
    void tmrDisconnect_Timer();

    int countDown() const { return countDown_; }

    QLabel *lblDisconnect = nullptr;
    ui::VelnorButton *cmdDisconnect = nullptr;
    ui::VelnorButton *cmdCancel = nullptr;
    // One tick a second while counting.
    QTimer tmrDisconnect;

protected:
    // Every way of closing the window (Escape, the close box) ends here:
    // the count-down stops.
    void reject() override;

private:
    void disconnectOnce();
    QString countdownCaption() const;

    std::function<void()> disconnect_;
    bool disconnected_ = false;
    int16_t countDown_ = 0;
};

} // namespace nettools
