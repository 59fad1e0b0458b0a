#include "mainwindow/no_tray_host.h"
#include "mainwindow/forms.h"
#include "mainwindow/tray_forms.h"
#include "ui/x11.h"
#include "nettools/frmspeedtest.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <utility>

namespace mainwindow {

namespace {

constexpr char kShowRequest[] = "show\n";
constexpr char kShownReply[] = "ok\n";
// sun_path holds 108 bytes with its terminating zero.
constexpr qsizetype kMaxSocketPath = 100;
// How long a second start waits for the running program's answer in all: a
// program busy at its own start answers late, and one that hangs is given up.
constexpr int kShowAnswerWaitMs = 30000;
constexpr char kFirstStateWatchName[] = "FirstStateWatch";

// Watches a window shown minimized until its window manager has taken it in
// (the first state it gives the window): iconic, the watch ends; normal (a
// window manager that maps every new window normal), the window is
// minimized once more and the watch ends. No later change of state is taken
// for the window manager's first.
class FirstStateWatch : public QObject {
public:
    explicit FirstStateWatch(QWidget *window) : QObject(window) {
        setObjectName(QLatin1String(kFirstStateWatchName));
        state_ = ui::x11::WatchWindowManagerState(window->winId(), [this, window](ui::x11::WindowManagerState s) {
            if (done_ || s == ui::x11::WindowManagerState::Withdrawn)
                return;
            done_ = true;
            // Asked of the window manager directly: the toolkit, which asked
            // for the window minimized, may still take it for minimized.
            if (s == ui::x11::WindowManagerState::Normal)
                ui::x11::AskToIconify(window->winId());
            deleteLater();
        });
    }

private:
    std::unique_ptr<QObject> state_;
    bool done_ = false;
};

} // namespace

bool TrayHostAvailable() { return forms().trayHostAvailable(); }

void HideOrMinimize(QWidget *window) {
    if (TrayHostAvailable())
        window->setVisible(false);
    else
        window->showMinimized();
}

QString InstanceSocketPath(const QString &storePath) {
    // One store, one name, however its path is spelled.
    const QFileInfo info(storePath);
    const QString canonical = info.canonicalFilePath();
    const QString absolute = canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
    const QString beside = absolute + QStringLiteral(".instance.sock");
    if (beside.toLocal8Bit().size() <= kMaxSocketPath)
        return beside;
    const QByteArray digest =
        QCryptographicHash::hash(absolute.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/pellor-") + QString::fromLatin1(digest) + QStringLiteral(".sock");
}

InstanceChannel::InstanceChannel(const QString &storePath, std::function<void()> onShow, QObject *parent)
    : QObject(parent), server_(new QLocalServer(this)), onShow_(std::move(onShow)) {
    const QString path = InstanceSocketPath(storePath);
    // Only the user who runs the program may connect.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(path);
    server_->listen(path);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->canReadLine()) {
                    // A request is one short line; anything longer is not ours.
                    if (peer->bytesAvailable() > 64)
                        peer->abort();
                    return;
                }
                const QByteArray line = peer->readLine(64);
                if (line == kShowRequest) {
                    if (onShow_)
                        onShow_();
                    peer->write(kShownReply);
                    peer->flush();
                }
                peer->disconnectFromServer();
            });
        }
    });
}

InstanceChannel::~InstanceChannel() {
    if (server_->isListening())
        server_->close();   // removes the socket file
}

bool InstanceChannel::isListening() const { return server_->isListening(); }

bool AskRunningInstanceToShow(const QString &storePath) {
    const QDeadlineTimer deadline(kShowAnswerWaitMs);
    QLocalSocket socket;
    socket.connectToServer(InstanceSocketPath(storePath));
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(kShowRequest);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    while (!socket.canReadLine())
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    return socket.readLine(64) == kShownReply;
}

void ShowMinimizedAtStart(QWidget *window) {
    window->showMinimized();
    // Only a window manager gives a shown window a state of its own.
    if (ui::x11::Available())
        new FirstStateWatch(window);
}

TrayReach::TrayReach(QWidget *window, std::function<bool()> inTray, std::function<void()> ready)
    : QObject(window), window_(window), inTray_(std::move(inTray)), ready_(std::move(ready)) {
    connect(&forms().trayHost(), &TrayHostWatch::changed, this, &TrayReach::onHostChanged);
}

TrayReach::~TrayReach() = default;

void TrayReach::putInTray() {
    if (TrayHostAvailable())
        window_->setVisible(false);
    else
        standMinimized();
}

bool TrayReach::standsMinimized() const { return standing_ && window_->isVisible() && window_->isMinimized(); }

void TrayReach::standMinimized() {
    if (ready_)
        ready_();
    ShowMinimizedAtStart(window_);
    standing_ = true;
    minimizedSeen_ = false;
    state_.reset();
    // The user's restore ends the stand: the normal state after the window
    // manager had the window minimized.
    if (ui::x11::Available())
        state_ = ui::x11::WatchWindowManagerState(window_->winId(), [this](ui::x11::WindowManagerState s) {
            if (s == ui::x11::WindowManagerState::Iconic)
                minimizedSeen_ = true;
            else if (s == ui::x11::WindowManagerState::Normal && minimizedSeen_)
                standing_ = false;
        });
}

void TrayReach::onHostChanged() {
    if (!TrayHostAvailable()) {
        // The last host went: a window in the tray would be out of reach.
        if (!standing_ && inTray_ && inTray_())
            standMinimized();
        return;
    }
    if (!std::exchange(standing_, false))
        return;
    state_.reset();
    delete window_->findChild<QObject *>(QLatin1String(kFirstStateWatchName), Qt::FindDirectChildrenOnly);
    if (window_->isVisible() && window_->isMinimized())
        window_->setVisible(false);
}

void ShowFromTray(QWidget *window) {
    // The state a window kept when it went to the tray minimized: the
    // showing below would map it iconic again.
    if (window->windowState() & Qt::WindowMinimized)
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->setVisible(true);
}

void ShowAndRaise(QWidget *window) {
    // The program's own restore is not the window manager's first state.
    delete window->findChild<QObject *>(QLatin1String(kFirstStateWatchName), Qt::FindDirectChildrenOnly);
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->setVisible(true);
    window->raise();
    window->activateWindow();
}

} // namespace mainwindow
