/*
 * Brings the account server up to date with the daily traffic log. PremiumSyncLog asks the server
 * for the last day it holds, reads that day from the reply, picks the newer days out of the log
 * file with DaysToSync and sends them in file order, one request at a time. Two flags outlive a
 * call: syncRunning turns away a second run while one is waiting, and SyncPending in the context
 * is left as it was when no complete reply came.
 */
#include "mainwindow/log_sync.h"

#include "core/context.h"
#include "core/hosts.h"
#include "core/settings_values.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/traffic_monitor_log.h"
#include "providers/page_helpers.h"

#include <QFile>
#include <QUrl>

namespace mainwindow {

namespace {


// The start mark is looked for first, so a reply without it gives an empty text whatever
// GetBetween would make of it.
QString between(const QString &text, const char *start, const char *end) {
    if (!text.contains(QLatin1String(start)))
        return QString();
    return providers::GetBetween(text, QString::fromLatin1(start), QString::fromLatin1(end));
}

// One sync at a time: a second call while the first waits for the server does nothing.
bool syncRunning = false;

} // namespace

QString LogSyncLastDateUrl(const QString &login, const QString &password) {
    return core::HostUrl(QStringLiteral("Server"), QStringLiteral("/traffic/sync.php?action=lastdate&username=") +
                                                       providers::FormEncode(login) + QStringLiteral("&password=") +
                                                       providers::FormEncode(password));
}

QString LogSyncDayUrl(const QString &login, const QString &password, const QString &isoDate,
                      const QString &upload, const QString &download) {
    return core::HostUrl(QStringLiteral("Server"),
                         QStringLiteral("/traffic/sync.php?username=") + providers::FormEncode(login) +
                             QStringLiteral("&password=") + providers::FormEncode(password) + QStringLiteral("&date=") +
                             providers::FormEncode(isoDate) + QStringLiteral("&upload=") + providers::FormEncode(upload) +
                             QStringLiteral("&download=") + providers::FormEncode(download));
}

// The day comes first in the slashed form: 05/03/2024 and 2024-03-05 both give 5 March 2024.
QDate ReadLastDate(const QString &text) {
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    return d;
}

QList<SyncDay> DaysToSync(const QString &logText, const QDate &last) {
    QList<SyncDay> out;
    const QStringList lines = logText.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QStringList fields = raw.trimmed().split(QLatin1Char(';'));
        if (fields.size() < 3)
            continue;
        const QDate day = QDate::fromString(fields[0].trimmed(), QStringLiteral("dd/MM/yyyy"));
        // The last day itself is not sent again. An invalid last sorts before all real days and
        // would let the whole log through, so the caller rules it out first.
        if (!day.isValid() || day <= last)
            continue;
        // A damaged line's figures are not sent.
        if (!IsTrafficFigure(fields[1].toLatin1()) || !IsTrafficFigure(fields[2].toLatin1()))
            continue;
        out.append({day.toString(QStringLiteral("yyyy-MM-dd")), fields[1].trimmed(), fields[2].trimmed()});
    }
    return out;
}

void frmMain::PremiumSyncLog() {
    core::Context &c = core::ctx();
    const QString login = c.settings.PremiumLogin;
    const QString password = c.settings.PremiumPassword;
    if (login.size() < 2 || password.size() < 2) {
        c.app.SyncPending = false;
        return;
    }
    if (syncRunning)
        return;
    syncRunning = true;
    // The destructor clears syncRunning on each way out below; without it one early return would
    // block syncing until the program ends.
    struct Done {
        ~Done() { syncRunning = false; }
    } done;

    const QString reply = InetConnect(LogSyncLastDateUrl(login, password));
    // Without the closing tag the reply is taken as incomplete, and SyncPending is not touched.
    // Past this point it is cleared, whatever status the server gives.
    if (!reply.contains(QLatin1String("</vondrel>"), Qt::CaseInsensitive))
        return;
    c.app.SyncPending = false;
    if (between(reply, "<status>", "</status>").trimmed() != QLatin1String("100"))
        return;
    // A last day that cannot be read sends nothing (it would resend the whole log).
    const QDate last = ReadLastDate(between(reply, "<lastdate>", "</lastdate>"));
    if (!last.isValid())
        return;
    QFile log;
    if (!OpenLogFile(log, TrafficMonitorLogPath()))
        return;
    const QString text = QString::fromLatin1(log.readAll());
    log.close();
    for (const SyncDay &day : DaysToSync(text, last)) {
        const QString answer = InetConnect(LogSyncDayUrl(login, password, day.date, day.upload, day.download));
        // The first day not answered with OK ends the run, so no later day is sent ahead of one
        // the server has not taken.
        if (between(answer, "<status>", "</status>").trimmed() != QLatin1String("OK"))
            break;
    }
}

} // namespace mainwindow
