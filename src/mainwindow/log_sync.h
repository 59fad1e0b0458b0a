// The copy of the daily traffic totals kept by the online account on the
// program's own server: the server tells the last day it holds, and each
// newer day of the traffic-monitor log is sent, one request per day.
#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace mainwindow {

// The two requests on the role "Server", every value percent-encoded.
QString LogSyncLastDateUrl(const QString &login, const QString &password);
QString LogSyncDayUrl(const QString &login, const QString &password, const QString &isoDate,
                      const QString &upload, const QString &download);

// The server's last day: "yyyy-mm-dd" or "dd/mm/yyyy"; invalid otherwise.
QDate ReadLastDate(const QString &text);

struct SyncDay {
    QString date;      // yyyy-mm-dd
    QString upload;    // field 1 as written
    QString download;  // field 2 as written
};
// The log's days after last, in the order of the log. Lines of fewer than
// three fields or without a day "dd/mm/yyyy" are passed over.
QList<SyncDay> DaysToSync(const QString &logText, const QDate &last);

} // namespace mainwindow
