// The floor a Qt tray program stands on, for the measuring scripts: one tray
// icon redrawn each second from the byte counters of /proc/net/dev (a
// fourteen-second histogram of the traffic of every interface but loopback)
// and sent to the tray only when it differs from the picture shown, as the
// program sends its own; and one https request at start with Qt's own TLS
// set-up, as a tray program that checks for updates makes. Nothing else, and
// nothing a user's program would not have (no list of extra authorities):
// what the program costs above this is its own.
//
//   tray_floor [https address]
//
// VONDREL_SYSROOT, when set, is read instead of "/" (as the program does).
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// Received plus sent bytes of every interface but loopback.
double totalBytes(QFile &file) {
    if (!file.isOpen() && !file.open(QIODevice::ReadOnly))
        return 0;
    file.seek(0);
    const QByteArray text = file.readAll();
    double total = 0;
    for (const QByteArray &line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.contains('|'))
            continue;
        if (line.left(colon).trimmed() == "lo")
            continue;
        const QList<QByteArray> fields = line.mid(colon + 1).simplified().split(' ');
        if (fields.size() >= 9)
            total += fields[0].toDouble() + fields[8].toDouble();
    }
    return total;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QString root = qEnvironmentVariable("VONDREL_SYSROOT");
    QFile netdev(root + QStringLiteral("/proc/net/dev"));

    QSystemTrayIcon tray;
    std::array<double, 14> history{};
    double last = totalBytes(netdev);
    QImage picture(16, 16, QImage::Format_ARGB32);
    QImage shown;
    auto redraw = [&] {
        const double now = totalBytes(netdev);
        std::rotate(history.begin(), history.begin() + 1, history.end());
        history.back() = std::max(0.0, now - last);
        last = now;
        const double top = std::max(1.0, *std::max_element(history.begin(), history.end()));
        picture.fill(Qt::black);
        for (int x = 0; x < 14; ++x) {
            const int h = int(14 * history[size_t(x)] / top);
            for (int y = 15 - h; y < 15; ++y)
                picture.setPixel(x + 1, y, qRgb(0, 255, 0));
        }
        if (picture == shown)
            return;
        shown = picture.copy();
        tray.setIcon(QIcon(QPixmap::fromImage(picture)));
    };
    redraw();
    tray.show();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, redraw);
    timer.start(1000);

    QNetworkAccessManager manager;
    if (argc > 1) {
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(QString::fromLocal8Bit(argv[1]))));
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
            std::fprintf(stderr, "tray_floor: request done: %s\n",
                         reply->error() == QNetworkReply::NoError ? "ok" : qPrintable(reply->errorString()));
            reply->deleteLater();
        });
    }
    return QApplication::exec();
}
