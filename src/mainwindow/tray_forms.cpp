#include "mainwindow/tray_forms.h"

#include "core/context.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "lang/binder.h"
#include "lang/window_stack.h"
#include "mainwindow/context_menu.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/main_menus.h"
#include "mainwindow/no_tray_host.h"
#include "mainwindow/status_notifier_item.h"
#include "mainwindow/usage_display.h"
#include "nettools/frmupdate.h"
#include "providers/provider_menu.h"
#include "ui/coolmenu.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QIconEngine>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

namespace mainwindow {

namespace {

// Draws a tray picture as an icon made from a pixmap does, but keeps no copy
// in the application's pixmap cache: that cache is keyed by the pixmap, so a
// picture that changes every second would leave one entry a second behind
// (until the cache's 10 MB are full) while the tray only ever shows the last.
class TrayPictureEngine final : public QIconEngine {
public:
    explicit TrayPictureEngine(const QPixmap &picture) : picture_(picture) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override {
        QSize out = picture_.size();
        if (out.width() > size.width() || out.height() > size.height())
            out.scale(size, Qt::KeepAspectRatio);
        return out;
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap out = picture_;
        const QSize fit = actualSize(size, mode, state);
        if (fit != out.size() && !fit.isEmpty())
            out = out.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (mode != QIcon::Normal) {
            QStyleOption option;
            option.palette = QApplication::palette();
            out = QApplication::style()->generatedIconPixmap(mode, out, &option);
        }
        return out;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {picture_.size()}; }
    QIconEngine *clone() const override { return new TrayPictureEngine(picture_); }
    QString key() const override { return QStringLiteral("TrayPictureEngine"); }

private:
    QPixmap picture_;
};

} // namespace

TrayForm::TrayForm(const QString &name, QWidget *parent) : QWidget(parent) {
    setObjectName(name);
    setAttribute(Qt::WA_DontShowOnScreen);
}

TrayForm::~TrayForm() { removeIcon(); }

QSystemTrayIcon *TrayForm::trayIcon() {
    if (!tray_) {
        tray_ = std::make_unique<QSystemTrayIcon>();
        connect(tray_.get(), &QSystemTrayIcon::activated, this, &TrayForm::onActivated);
    }
    return tray_.get();
}

void TrayForm::SetTooltip(const QString &text) { tip_ = text.left(kTipField - 1); }

void TrayForm::SetPicture(const QImage &picture) { picture_ = picture; }

void TrayForm::UpdateIcon(int action) {
    if (action == NIM_DELETE) {
        wanted_ = false;
        removeIcon();
        return;
    }
    if (action != NIM_ADD && action != NIM_MODIFY)
        return;
    if (action == NIM_ADD) {
        wanted_ = true;
        if (!followingHosts_) {
            // A tray host that comes, goes or changes kind while the icon is wanted.
            connect(&forms().trayHost(), &TrayHostWatch::changed, this, [this] {
                placeIcon();
                sendChanges();
            });
            followingHosts_ = true;
        }
        placeIcon();
    }
    sendChanges();
}

void TrayForm::placeIcon() {
    if (!wanted_)
        return;
    const TrayKind kind = forms().trayKind();
    if (kind == TrayKind::None || kind == madeKind_)
        return;
    removeIcon();
    // The new icon is handed everything.
    sentOnce_ = false;
    tipSentOnce_ = false;
    madeKind_ = kind;
    if (kind == TrayKind::StatusNotifier) {
        // A D-Bus tray host knows the icon by its own name and shows only
        // the menu the item exports: the owner-drawn one's items.
        item_ = std::make_unique<StatusNotifierItem>(itemId(), [this] { return itemTitle(); },
                                                     [this](bool create) { return ownMenu(create); },
                                                     forms().trayHost().registrations());
        connect(item_.get(), &StatusNotifierItem::activated, this, &TrayForm::onActivated);
        sendChanges();
        item_->show();
    } else {
        sendChanges();
        trayIcon()->show();
    }
}

void TrayForm::removeIcon() {
    if (tray_)
        tray_->hide();
    item_.reset();
    madeKind_ = TrayKind::None;
}

void TrayForm::sendChanges() {
    if (madeKind_ == TrayKind::None)
        return;
    // Only a changed picture or tip goes to the tray.
    if (!picture_.isNull() && (!sentOnce_ || picture_ != sentPicture_)) {
        if (item_)
            item_->setIcon(picture_);
        else
            trayIcon()->setIcon(QIcon(new TrayPictureEngine(QPixmap::fromImage(picture_))));
        sentPicture_ = picture_;
        sentOnce_ = true;
        ++iconSends_;
    }
    const QString tip = tip_.isEmpty() ? defaultTip() : tip_;
    if (!tipSentOnce_ || tip != sentTip_) {
        if (item_)
            item_->setToolTip(tip);
        else
            trayIcon()->setToolTip(tip);
        sentTip_ = tip;
        tipSentOnce_ = true;
    }
}

void TrayForm::showBalloon(int icon, int timeout, const QString &tip, const QString &title, const QString &text) {
    SetTooltip(tip);
    switch (icon) {
    case 0: lastKind_ = QSystemTrayIcon::NoIcon; break;
    case 1: lastKind_ = QSystemTrayIcon::Information; break;
    case 2: lastKind_ = QSystemTrayIcon::Warning; break;
    case 3: lastKind_ = QSystemTrayIcon::Critical; break;
    default: break;   // keeps the kind of the last balloon
    }
    UpdateIcon(NIM_MODIFY);
    if (item_)
        item_->showMessage(title.left(63), text.left(255), lastKind_, timeout);
    else if (tray_)
        tray_->showMessage(title.left(63), text.left(255), lastKind_, timeout);
}

namespace {

// The mouse messages a tray activation stands for, in the order they come.
QList<int> mouseMessages(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::Trigger: return {513, 514};       // left button down, up
    case QSystemTrayIcon::Context: return {516, 517};       // right button down, up
    case QSystemTrayIcon::DoubleClick: return {515};
    case QSystemTrayIcon::MiddleClick: return {519, 520};
    default: return {};
    }
}

QString mouseMessageName(int message) {
    switch (message) {
    case 512: return QStringLiteral("MOUSEMOVE");
    case 513: return QStringLiteral("LBUTTONDOWN");
    case 515: return QStringLiteral("WM_LBUTTONDBLCLK");
    case 516: return QStringLiteral("RBUTTONDOWN");
    case 517: return QStringLiteral("RBUTTONUP");
    case 518: return QStringLiteral("RBUTTONDBLCLK");
    case 519: return QStringLiteral("MBUTTONDOWN");
    case 520: return QStringLiteral("MBUTTONUP");
    case 521: return QStringLiteral("MBUTTONDBLCLK");
    default: return QStringLiteral("OTHER....: ") + QString::number(message);
    }
}

} // namespace

void TrayForm::onActivated(QSystemTrayIcon::ActivationReason reason) {
    // The left button's release runs the left-click action and is not
    // announced; the right button's release also runs the right-click action;
    // double clicks and the middle button are only announced.
    for (int message : mouseMessages(reason)) {
        if (message == 514) {
            leftClick();
            continue;
        }
        emit MouseEvent(mouseMessageName(message));
        if (message == 517)
            rightClick();
    }
}

namespace {
QAction *namedAction(QMenu *menu, const QString &name, const QString &text) {
    return ui::AddMenuItem(menu, name, text);
}

bool updateWindowOpen() {
    const nettools::frmUpdate *update = forms().updateIfCreated();
    return update && update->isVisible();
}

// The usage and speed icons also stand back while the update check opens
// the update window; a drive icon only while the window is open.
bool updateWindowBlocksClicks() { return core::ctx().app.UpdateCheckRunning || updateWindowOpen(); }

// The tray menu's controls, built or not: the menu, its provider submenu
// and the submenu's entry, the provider links and the items.
QStringList trayMenuNames() {
    QStringList names = {QStringLiteral("mPopupMenu"), QStringLiteral("mProvider"), QStringLiteral("mProviderAction")};
    for (int i = 0; i < 12; ++i)
        names << QStringLiteral("mProviderItem_%1").arg(i);
    for (const char *name : {"mDash1", "Showfrm", "mUpdate", "mShowDUMeter", "mDash2", "mExit", "mCheckMail", "mNews",
                             "mShowPopups"})
        names << QString::fromLatin1(name);
    return names;
}
} // namespace

FrmSysTray::FrmSysTray(QWidget *parent) : TrayForm(QStringLiteral("FrmSysTray"), parent) {
    // The menu is built when it is first asked for (Menu()); until then the
    // language tables pass over it.
    lang::DeferControls(this, trayMenuNames());
}

QMenu *FrmSysTray::Menu() {
    if (mPopupMenu)
        return mPopupMenu;
    mPopupMenu = new ui::CoolMenu(QString(), this);
    mPopupMenu->setObjectName(QStringLiteral("mPopupMenu"));
    mProvider = ui::AddSubMenu(mPopupMenu, QStringLiteral("mProvider"), QString());
    mProvider->menuAction()->setObjectName(QStringLiteral("mProviderAction"));
    for (int i = 0; i < 12; ++i) {
        mProviderItem[i] = namedAction(mProvider, QStringLiteral("mProviderItem_%1").arg(i), QString());
        mProviderItem[i]->setVisible(false);
    }
    namedAction(mPopupMenu, QStringLiteral("mDash1"), QStringLiteral("-"));
    Showfrm = namedAction(mPopupMenu, QStringLiteral("Showfrm"), QStringLiteral("Show Window"));
    mUpdate = namedAction(mPopupMenu, QStringLiteral("mUpdate"), QStringLiteral("Update Statistics"));
    mShowDUMeter = namedAction(mPopupMenu, QStringLiteral("mShowDUMeter"), QStringLiteral("Traffic Monitor"));
    namedAction(mPopupMenu, QStringLiteral("mDash2"), QStringLiteral("-"));
    mExit = namedAction(mPopupMenu, QStringLiteral("mExit"), QStringLiteral("Exit"));
    // Items the captions name but the tray menu does not show.
    for (const char *name : {"mCheckMail", "mNews", "mShowPopups"})
        namedAction(mPopupMenu, QString::fromLatin1(name), QString())->setVisible(false);

    for (int i = 0; i < 12; ++i)
        connect(mProviderItem[i], &QAction::triggered, this,
                [this, i] { providers::OpenProviderLink(mProviderItem[i]->text()); });
    connect(Showfrm, &QAction::triggered, this, &FrmSysTray::ShowMainWindow);
    connect(mUpdate, &QAction::triggered, this, [this] {
        if (host)
            host->UpdateStats(false, QStringLiteral("-1"));
    });
    connect(mShowDUMeter, &QAction::triggered, this, [this] {
        if (host)
            host->mShowDUMeter_Click();
    });
    connect(mExit, &QAction::triggered, this, [this] {
        if (host)
            host->ExitProgram(frmMain::ExitMode::End);
    });
    // The captions of the language applied last, then the provider's links.
    lang::BindDeferred(this, trayMenuNames());
    if (frmMain *main = forms().mainIfCreated())
        main->SetProviderMenu(QStringLiteral("FrmSysTray"));
    return mPopupMenu;
}

void FrmSysTray::ShowMainWindow() {
    if (updateWindowBlocksClicks() || !host)
        return;
    ShowFromTray(host);
    host->RebuildVisual();
    lang::RaiseWindow(host, false);
}

void FrmSysTray::ShowTrayTip(int icon, int timeout, const QString &tip, const QString &title, const QString &text) {
    lastBalloonTitle = title;
    lastBalloonText = text;
    if (icon >= 0 && icon <= 3)
        lastBalloonKind = icon;
    showBalloon(icon, timeout, tip, title, text);
}

void FrmSysTray::LoadMenu() {
    // Our own drawing on every desktop: the menu is popped up by the form
    // itself, with the main window's menu pictures. The captions come from
    // the language tables.
    lang::BindWindow(this);
    if (!help_)
        help_ = new ui::HelpCallBack(this);
    frmMain *main = forms().mainIfCreated();
    ui::CoolMenuInstall(this, help_, main ? main->Menus().imgMenu : nullptr);
    ui::CoolMenuComplexChecks(this, false);
}

void FrmSysTray::rightClick() { Menu()->popup(QCursor::pos()); }

namespace {
const QString kItemPrefix = QStringLiteral("pellor-");
QString programTitle() { return QStringLiteral("Vondrel"); }
} // namespace

QString TrayForm::itemId() const { return kItemPrefix + objectName(); }
QString TrayForm::itemTitle() const { return programTitle(); }

QString FrmSysTray::itemId() const { return kItemPrefix + QStringLiteral("usage"); }
QString FrmSysTray::itemTitle() const { return programTitle(); }

void FrmSysTray::leftClick() {
    if (updateWindowBlocksClicks() || !host)
        return;
    // A stored text that names no action does nothing.
    const int action = core::ctx().settings.choice(core::setting::TrayAction).value_or(-1);
    if (action == 0 || action == 2) {
        if (host->isVisible()) {
            host->setVisible(false);
        } else if (action == 0) {
            ShowFromTray(host);
            lang::RaiseWindow(host, false);
            host->SetVisual();
        } else {
            // Laid out before it shows.
            host->SetVisual();
            ShowFromTray(host);
            lang::RaiseWindow(host, false);
        }
    } else if (action == 1) {
        host->mShowDUMeter_Click();
    } else if (action == 3) {
        const core::Context &c = core::ctx();
        const QString title = UsageBalloonTitle(c.stats, c.settings.ProviderShortName, c.texts);
        ShowTrayTip(1, 5000, Tooltip(), title, host->AccountSummary(false));
    }
}

FrmDUIcon::FrmDUIcon(QWidget *parent) : TrayForm(QStringLiteral("FrmDUIcon"), parent) {}

void FrmDUIcon::leftClick() {
    if (updateWindowBlocksClicks() || !host)
        return;
    host->mShowDUMeter_Click();
}

void FrmDUIcon::rightClick() { ShowContextMenu(QStringLiteral("Graph"), 2); }

QMenu *FrmDUIcon::ownMenu(bool create) { return PrepareContextMenu(QStringLiteral("Graph"), create); }

QString FrmDUIcon::itemId() const { return kItemPrefix + QStringLiteral("speed"); }

QString FrmDUIcon::defaultTip() const {
    // The tray menu's caption of the traffic monitor, in the user's language.
    FrmSysTray *sys = forms().sysTray();
    return sys->mShowDUMeter ? sys->mShowDUMeter->text() : QStringLiteral("Traffic Monitor");
}

QString FrmDUIcon::itemTitle() const { return programTitle() + QStringLiteral(" - ") + defaultTip(); }

frm_tray_harddisk::frm_tray_harddisk(QWidget *parent) : TrayForm(QStringLiteral("frm_tray_harddisk"), parent) {}

void frm_tray_harddisk::leftClick() {
    if (updateWindowOpen() || !host)
        return;
    host->mShowDiskInfo_Click();
}

void frm_tray_harddisk::rightClick() { ShowContextMenu(QStringLiteral("Disk"), 2); }

QMenu *frm_tray_harddisk::ownMenu(bool create) { return PrepareContextMenu(QStringLiteral("Disk"), create); }

QString frm_tray_harddisk::itemId() const {
    return kItemPrefix + QStringLiteral("drive-") + property("Tag").toString();
}

QString frm_tray_harddisk::itemTitle() const {
    // The drive as its tip names it, without the free space.
    const QString tip = Tooltip();
    const int cut = tip.lastIndexOf(QStringLiteral(" - "));
    return programTitle() + QStringLiteral(" - ") + (cut > 0 ? tip.left(cut) : property("Tag").toString());
}

} // namespace mainwindow
