// The hidden forms that hold the program's tray icons: FrmSysTray (the usage
// icon with the tray menu) and FrmDUIcon (the speed icon). They add, change
// and remove their icon, show balloons and turn clicks into actions on the
// main window; the main window paints their pictures.
#pragma once

#include "mainwindow/tray_host.h"

#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QWidget>
#include <memory>

class QAction;
class QMenu;
namespace ui { class HelpCallBack; }

namespace mainwindow {

class frmMain;
class StatusNotifierItem;

class TrayForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Tooltip READ Tooltip WRITE SetTooltip)
public:
    enum Action { NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2 };
    static constexpr int kTipField = 128;

    explicit TrayForm(const QString &name, QWidget *parent = nullptr);
    ~TrayForm() override;

    // 0 adds the icon, 1 sends its picture and tip again, 2 removes it. The
    // icon is made once a tray host is there, of the kind that host speaks,
    // and made again of the other kind when the host changes.
    void UpdateIcon(int action);
    // The tip, cut to its field (127 characters and the terminating NUL);
    // sent with the next UpdateIcon.
    QString Tooltip() const { return tip_; }
    void SetTooltip(const QString &text);
    // The picture the next UpdateIcon sends.
    void SetPicture(const QImage &picture);
    const QImage &Picture() const { return picture_; }

    // The icon as a window embedded in a tray (made on first ask).
    QSystemTrayIcon *trayIcon();
    // The icon is added and made for a tray host.
    bool isIconShown() const { return wanted_ && madeKind_ != TrayKind::None; }
    // The kind of tray the icon was made for (None before a host came).
    TrayKind iconKind() const { return madeKind_; }
    // Pictures actually handed to the tray so far (a changed picture only).
    int iconSends() const { return iconSends_; }

    // The host window; set by whoever loads the form.
    QPointer<frmMain> host;

    // On a D-Bus tray: the icon's name there (the same from start to start)
    // and its title in the user's language.
    virtual QString itemId() const;
    virtual QString itemTitle() const;
    // The icon's item on a D-Bus tray, with the menu the host shows for it
    // (the owner-drawn one's items); null on a tray of embedded icons.
    StatusNotifierItem *statusNotifierItem() { return item_.get(); }

signals:
    // Each mouse notification but the left button's release, by the name of
    // its mouse message ("LBUTTONDOWN", "RBUTTONUP", ...).
    void MouseEvent(const QString &name);

protected:
    // The left button released, the right button released.
    virtual void leftClick() {}
    virtual void rightClick() {}
    virtual void showBalloon(int icon, int timeout, const QString &tip, const QString &title, const QString &text);
    // The icon's owner-drawn menu with its check marks in line with the
    // settings (its window made for it when create is true); null when none.
    virtual QMenu *ownMenu(bool) { return nullptr; }
    // The tip sent while none was set.
    virtual QString defaultTip() const { return QString(); }

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    // Makes the icon for the tray host there is, unless it is made for it
    // already; without a host, what was made stays for the host's return.
    void placeIcon();
    void removeIcon();
    // Hands the icon a picture and a tip it does not have yet.
    void sendChanges();

    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<StatusNotifierItem> item_;
    bool wanted_ = false;
    TrayKind madeKind_ = TrayKind::None;
    bool followingHosts_ = false;
    QString tip_;
    QString sentTip_;
    bool tipSentOnce_ = false;
    QImage picture_;
    QImage sentPicture_;
    bool sentOnce_ = false;
    int iconSends_ = 0;
    QSystemTrayIcon::MessageIcon lastKind_ = QSystemTrayIcon::NoIcon;

    friend class FrmSysTray;
};

// The usage icon and the tray menu.
class FrmSysTray : public TrayForm {
    Q_OBJECT
public:
    explicit FrmSysTray(QWidget *parent = nullptr);

    void ShowTrayTip(int icon, int timeout, const QString &tip, const QString &title, const QString &text);
    void LoadMenu();
    // "Show Window", and the left click that shows the main window: unless
    // the update window holds it, the main window shown, laid out and put
    // in its place, and raised.
    void ShowMainWindow();

    // The tray menu, built when it is first asked for (a right click, a
    // D-Bus tray host reading it); the items below are null until then.
    QMenu *Menu();
    QMenu *mPopupMenu = nullptr;
    QMenu *mProvider = nullptr;
    QAction *mProviderItem[12] = {};
    QAction *Showfrm = nullptr;
    QAction *mUpdate = nullptr;
    QAction *mShowDUMeter = nullptr;
    QAction *mExit = nullptr;

    // The last balloon shown (title, text), for whoever needs to know.
    QString lastBalloonTitle, lastBalloonText;
    int lastBalloonKind = 0;

    QString itemId() const override;
    QString itemTitle() const override;

protected:
    void leftClick() override;
    // The tray menu, popped up at the pointer.
    void rightClick() override;
    QMenu *ownMenu(bool) override { return Menu(); }

private:
    QPointer<ui::HelpCallBack> help_;
};

// The speed icon.
class FrmDUIcon : public TrayForm {
    Q_OBJECT
public:
    explicit FrmDUIcon(QWidget *parent = nullptr);

    QString itemId() const override;
    QString itemTitle() const override;

protected:
    void leftClick() override;
    // The graph window's context menu.
    void rightClick() override;
    QMenu *ownMenu(bool create) override;
    // What the icon stands for: the traffic monitor.
    QString defaultTip() const override;
};

// A drive's icon (its "Tag" is the drive number, "0" for all drives).
class frm_tray_harddisk : public TrayForm {
    Q_OBJECT
public:
    explicit frm_tray_harddisk(QWidget *parent = nullptr);

    // By the drive's number (its "Tag").
    QString itemId() const override;
    QString itemTitle() const override;

protected:
    // The disk window on and off.
    void leftClick() override;
    // The disk window's context menu.
    void rightClick() override;
    QMenu *ownMenu(bool create) override;
};

} // namespace mainwindow
