#include "mainwindow/no_tray_host.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/tray_forms.h"
#include "nettools/frmspeedtest.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

namespace mainwindow {

namespace {

constexpr char kShowRequest[] = "show\n";
constexpr char kShownReply[] = "ok\n";
// sun_path holds 108 bytes with its terminating zero.
constexpr qsizetype kMaxSocketPath = 100;
// How long a window manager may take to map a new window on a busy machine.
constexpr int kFirstStateWaitMs = 30000;
// How long a second start waits for the running program's answer in all: a
// program busy at its own start answers late, and one that hangs is given up.
constexpr int kShowAnswerWaitMs = 30000;
constexpr char kFirstStateWatchName[] = "FirstStateWatch";

// Watches a window started minimized for the first state its window manager
// gives it: a normal one is turned into minimized, then the watch ends.
class FirstStateWatch : public QObject {
public:
    explicit FirstStateWatch(QWidget *window) : QObject(window), window_(window) {
        setObjectName(QLatin1String(kFirstStateWatchName));
        window->installEventFilter(this);
        QTimer::singleShot(kFirstStateWaitMs, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == window_ && event->type() == QEvent::WindowStateChange) {
            window_->removeEventFilter(this);
            if (!(window_->windowState() & Qt::WindowMinimized))
                QTimer::singleShot(0, window_, [w = window_] { w->showMinimized(); });
            deleteLater();
        }
        return false;
    }

private:
    QWidget *window_;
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
    // The main window takes its place before it is minimized: the toolkit
    // moves a minimized window that is not mapped yet by mapping it as an
    // ordinary one, which the window manager shows and focuses.
    if (auto *main = qobject_cast<frmMain *>(window))
        main->PlaceIfDue();
    window->showMinimized();
    // Only a window manager changes a shown window's state by itself.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        new FirstStateWatch(window);
}

void ToTrayWhenAHostComes(QWidget *window) {
    auto *watch = new QObject(window);
    QObject::connect(&forms().trayHost(), &TrayHostWatch::changed, watch, [window, watch] {
        if (!TrayHostAvailable())
            return;
        delete window->findChild<QObject *>(QLatin1String(kFirstStateWatchName), Qt::FindDirectChildrenOnly);
        if (window->isVisible() && window->isMinimized())
            window->setVisible(false);
        watch->deleteLater();
    });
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
