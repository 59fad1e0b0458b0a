#include "nettools/frmupdate.h"

#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "lang/binder.h"
#include "lang/window_stack.h"
#include "nettools/md5.h"
#include "nettools/update_service.h"
#include "platform/desktop_open.h"
#include "platform/inet.h"
#include "ui/appearance.h"
#include "ui/defaultbrowser.h"
#include "ui/dialog_keys.h"
#include "ui/velnorbutton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>

namespace nettools {

namespace {

const QString kOK = QStringLiteral("OK");
const QString kCancel = QStringLiteral("Cancel");
const QString kFinish = QStringLiteral("Finish");

void saveRoot(const QString &name, const QString &value) {
    core::SaveRegSetting(name, value, QStringLiteral("-1"));
}

QString nowText() {
    const core::Context &c = core::ctx();
    return (c.clock ? c.clock->now() : QDateTime::currentDateTime()).toString(Qt::ISODate);
}

} // namespace

frmUpdate::frmUpdate(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmUpdate"));
    setWindowTitle(QStringLiteral("Vondrel Update..."));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(false);

    for (size_t i = 0; i < lblUpdate.size(); ++i) {
        lblUpdate[i] = new QLabel(this);
        lblUpdate[i]->setObjectName(QStringLiteral("lblUpdate_%1").arg(i));
        lblUpdate[i]->setWordWrap(true);
        lblUpdate[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    for (size_t i = 0; i < Image.size(); ++i) {
        Image[i] = new QLabel(this);
        Image[i]->setObjectName(QStringLiteral("Image_%1").arg(i));
    }
    cmbUpdate = new QComboBox(this);
    cmbUpdate->setObjectName(QStringLiteral("cmbUpdate"));
    cmbUpdate->addItems({QStringLiteral("Download and install it"), QStringLiteral("Download it"),
                         QStringLiteral("Remind me in 7 days!")});
    cmdOK = new ui::VelnorButton(this, QStringLiteral("cmdOK"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->ApplyWindowDesign();
    cmdOK->setMinimumSize(90, 25);
    setButton(kOK);

    auto *text = new QVBoxLayout;
    text->addWidget(lblUpdate[0]);
    text->addWidget(lblUpdate[1]);
    text->addWidget(cmbUpdate);
    auto *top = new QHBoxLayout;
    top->addWidget(Image[0], 0, Qt::AlignTop);
    top->addLayout(text, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Image[1]);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(380);
    ui::HoldLayoutSize(this);

    connect(cmdOK, &ui::VelnorButton::Click, this, &frmUpdate::cmdOK_Click);
    ui::InstallDialogKeys(this);   // Escape is the dialog's own: reject
    EndProgram = [] { QCoreApplication::exit(0); };
    lang::BindWindow(this);
}

frmUpdate::~frmUpdate() { lang::UnbindWindow(this); }

platform::InetControl *frmUpdate::TransferControl() const {
    if (transfer_)
        return transfer_;
    if (!own_) {
        auto *self = const_cast<frmUpdate *>(this);
        self->own_ = new platform::InetControl(self);
        self->own_->setObjectName(QStringLiteral("Inet"));
    }
    return own_;
}

void frmUpdate::setButton(const QString &word) {
    tag_ = word;
    cmdOK->SetCaption(word);
    cmdOK->setProperty("Tag", word);
}

void frmUpdate::ActivateForm(bool fromMenu) {
    // The choice waits for the user, from the menu and from the start-up
    // check alike: nothing is fetched before the user confirms it.
    Q_UNUSED(fromMenu);
    if (running_) {
        raise();
        activateWindow();
        return;
    }
    lang::SetTopMost(this, true, true);
    setWindowIcon(mainWindow_ ? mainWindow_->windowIcon() : QApplication::windowIcon());
    const QPixmap picture = windowIcon().pixmap(32, 32);
    Image[0]->setPixmap(picture);
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        const QSize size = frameGeometry().size();
        move(s.x() + (s.width() - size.width()) / 2, s.y() + (s.height() - size.height()) / 2);
    }
    lblUpdate[0]->setText(core::ctx().texts.TxtNewVersionAvailable);
    lblUpdate[1]->clear();
    cmbUpdate->setCurrentIndex(0);
    cmbUpdate->show();
    setButton(kOK);
    cmdOK->setFocus();
}

void frmUpdate::giveBackMainWindow() {
    hide();
    if (!mainWindow_)
        return;
    mainWindow_->setEnabled(true);
    // Hidden while this window was up: without it nothing of the program
    // would be left on a desktop without a tray host.
    if (ShowMainWindow)
        ShowMainWindow();
    else
        mainWindow_->setVisible(true);
}

void frmUpdate::endProgram() {
    if (ended_)
        return;
    ended_ = true;
    if (EndProgram)
        EndProgram();
}

void frmUpdate::cmdOK_Click() {
    if (tag_ == kCancel) {
        cancelled_ = true;
        if (fetching_)
            TransferControl()->Cancel();
        endProgram();
        return;
    }
    if (tag_ == kFinish) {
        giveBackMainWindow();
        return;
    }
    switch (cmbUpdate->currentIndex()) {
    case 0:
        saveRoot(QStringLiteral("Wait7Days"), QStringLiteral("0"));
        saveRoot(QStringLiteral("LastUpdateInstalled"), nowText());
        CheckForUpdate();
        break;
    case 1:
        saveRoot(QStringLiteral("Wait7Days"), QStringLiteral("0"));
        ui::OpenUrlInBrowser(core::HostUrl(QStringLiteral("MakerSite"), QStringLiteral("/pellor-update.exe")));
        giveBackMainWindow();
        break;
    case 2:
        saveRoot(QStringLiteral("Wait7Days"), QStringLiteral("1"));
        saveRoot(QStringLiteral("UpdateRequest"), nowText());
        giveBackMainWindow();
        break;
    default:
        break;
    }
}

void frmUpdate::errorBox(const QString &title, const QString &text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, this);
    box.exec();
}

void frmUpdate::stop(const QString &title, const QString &text) {
    errorBox(title, text);
    giveBackMainWindow();
}

bool frmUpdate::askToOpen(const QString &path) {
    const core::LangTexts &t = core::ctx().texts;
    QMessageBox box(QMessageBox::Question, windowTitle(), t.TxtUpdateOpenFile + QStringLiteral("\n\n") + path,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(t.TxtYes.isEmpty() ? QStringLiteral("Yes") : t.TxtYes);
    box.button(QMessageBox::No)->setText(t.TxtNo.isEmpty() ? QStringLiteral("No") : t.TxtNo);
    return box.exec() == QMessageBox::Yes;
}

void frmUpdate::CheckForUpdate() {
    if (running_)
        return;
    running_ = true;
    cancelled_ = false;
    ended_ = false;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{running_};
    const core::LangTexts &t = core::ctx().texts;

    // 1.
    lblUpdate[0]->setText(t.TxtUpdateRestartNotice);
    cmbUpdate->hide();
    setButton(kCancel);

    // 2. The list. A list that breaks its rules, or would fetch from an
    // address or into a name it may not, is refused before anything else
    // is fetched.
    lblUpdate[1]->setText(t.TxtUpdateGathering);
    if (TransferControl()->StillExecuting()) {
        stop(QStringLiteral("Error 222"), t.TxtErrorFileTransfer);
        return;
    }
    const bool listed = fetch(UpdateListUrl(), kListByteLimit, ListSeconds);
    if (cancelled_)
        return;
    const std::optional<QList<UpdateAction>> actions =
        listed ? ReadActionList(TransferControl()->ResponseText()) : std::nullopt;
    if (!actions || !IsSafeActionList(*actions)) {
        stop(QStringLiteral("Error 221"), t.TxtErrorFileList);
        return;
    }

    // 3. The actions in order. G fetches and checks; R's file is offered
    // once the list is through; D leaves the fetched file in the update
    // folder, as a package owns the program's files; E ends the program
    // after a file was opened.
    QStringList toOpen;
    bool endAsked = false;
    for (const UpdateAction &a : *actions) {
        if (a.get) {
            lblUpdate[1]->setText(t.TxtUpdateDownloading);
            if (!DownloadUpdateFile(a.url, a.md5)) {
                if (!cancelled_)
                    giveBackMainWindow();
                return;
            }
        }
        if (a.run && !toOpen.contains(a.fileName))
            toOpen << a.fileName;
        if (a.end)
            endAsked = true;
    }

    // 4. Each file to run, by the user's word, with the desktop's handler.
    const QString folder = UpdateFolder();
    bool opened = false;
    for (const QString &name : toOpen) {
        const QString path = folder + QLatin1Char('/') + name;
        if (folder.isEmpty() || !askToOpen(path))
            continue;
        lblUpdate[1]->setText(t.TxtUpdateExecuting);
        if (platform::OpenWithDesktopHandler(path))
            opened = true;
    }

    // 5.
    if (endAsked && opened) {
        lblUpdate[1]->setText(t.TxtUpdateFinishing);
        endProgram();
        return;
    }
    lblUpdate[0]->setText(t.TxtUpdateFilesKept + QLatin1Char('\n') + QDir::toNativeSeparators(folder));
    lblUpdate[1]->clear();
    setButton(kFinish);
}

bool frmUpdate::fetch(const QString &url, qint64 maxBytes, int seconds) {
    platform::InetControl *inet = TransferControl();
    int state = platform::icNone;
    const auto watch = connect(inet, &platform::InetControl::StateChanged, this, [&state](int s) { state = s; });
    // The limits are read when the request starts.
    const qint64 ownBytes = inet->MaxReplyBytes;
    const int ownSeconds = inet->RequestTimeout;
    inet->MaxReplyBytes = maxBytes;
    inet->RequestTimeout = seconds;
    const bool started = inet->Execute(url);
    inet->MaxReplyBytes = ownBytes;
    inet->RequestTimeout = ownSeconds;
    if (!started) {
        disconnect(watch);
        return false;
    }
    fetching_ = true;
    // Waited for with the windows live: the button can end the program.
    while (inet->StillExecuting()) {
        QEventLoop loop;
        const auto c = connect(inet, &platform::InetControl::Finished, &loop, &QEventLoop::quit);
        const int result = inet->StillExecuting() ? loop.exec() : 0;
        disconnect(c);
        // The program is ending: its loops run no more.
        if (result < 0) {
            inet->Cancel();
            cancelled_ = true;
        }
    }
    fetching_ = false;
    disconnect(watch);
    return !cancelled_ && state == platform::icResponseCompleted && inet->ResponseCode() == 200;
}

bool frmUpdate::DownloadUpdateFile(const QString &url, const QString &md5) {
    const core::LangTexts &t = core::ctx().texts;
    platform::InetControl *inet = TransferControl();
    const QString name = UpdateFileName(url);
    const platform::OwnFolder folder = OpenUpdateFolder();
    auto transferError = [&] {
        errorBox(QStringLiteral("Error 222"), t.TxtErrorFileTransfer);
        return false;
    };
    // A control that is still busy with another request is a failed
    // transfer too, told like one.
    if (inet->StillExecuting() || name.isEmpty() || !folder.isOpen() || !IsUpdateTransferUrl(url))
        return transferError();

    if (!fetch(url, kFileByteLimit, FileSeconds))
        return cancelled_ ? false : transferError();

    // Written whole or not at all, readable by the user alone; a link at the
    // file's place is replaced, never written through.
    if (!folder.replaceFile(name, inet->ResponseBytes(), 0600))
        return transferError();

    // No digest matches a file that cannot be read.
    const QString digest = FileMD5(folder.filePath(name));
    if (digest.isEmpty() || digest != md5) {
        folder.remove(name);
        errorBox(QStringLiteral("Error 223"), t.TxtErrorCrc);
        return false;
    }
    return true;
}

void frmUpdate::closeEvent(QCloseEvent *event) {
    // While an update runs only its button ends it.
    if (running_) {
        event->ignore();
        return;
    }
    event->accept();
    giveBackMainWindow();
}

void frmUpdate::reject() {
    if (!running_)
        giveBackMainWindow();
}

} // namespace nettools
