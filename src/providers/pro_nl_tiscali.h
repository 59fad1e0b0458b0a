// The Tiscali Netherlands usage retrieval: the help desk's data-traffic
// sign-on, whose reply holds a form that is sent on to the overview with its
// field "status" emptied, and the overview's month rows, period volume and
// data limit.
//
// Place (host role in section "Hosts"): TiscalinlWebSite (both steps, HTTP).
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace providers {

// The usage fetch: fills UsedTotal (whole MB), MaxTotal and Total (the
// truncated percentage, only with a limit above 0) and Date (the last month
// row's), and rewrites the account log ("dd/mm/yyyy;MB") under the key
// "Tiscalinl". A refused login fails with the invalid-login text; a site
// that does not answer or pages without their marks with the
// server-unreachable text; either leaves the log and the saved figures as
// they were.
void TiscaliGetUsage();

// The request steps: 1 the sign-on (POST with the account); 2 the overview
// (POST of body). Another step number issues nothing.
void TiscaliRequest(int16_t step, const QString &body = QString());

// Cleans a page in place and returns it: tabs become blanks, line feeds and
// "&nbsp;" go, "<table" becomes CR LF, "<td" becomes "|"; each repeated
// until none is left, letter case ignored.
QString TiscaliCleanHtml(QString &text);

// A form name or value as sent: its character references decoded, then
// percent-encoded as UTF-8 with a blank written "+". The text is changed in
// place and returned.
QString TiscaliUrlEncode(QString &value);

// The form body rebuilt from the input tags of the cleaned sign-on reply:
// the first 21 tags in page order, those with a name, each as
// "name=value" (both encoded), joined by "&"; the field "status" is sent
// empty.
QString TiscaliFormBody(const QString &cleanedPage);

// What the cleaned overview gives: a log row per month row (five cells or
// more split at "|", cell 4 naming "maand"), dated with the day and month of
// its two images and this year (last year for a month still to come); the
// period volume and the limit, each only behind its own mark.
struct TiscaliReading {
    QList<QStringList> rows;   // dd/mm/yyyy; MB
    QString date;              // of the last month row
    std::optional<double> used;
    std::optional<double> limit;
};
TiscaliReading TiscaliReadOverview(const QString &cleanedPage, const QDate &today);

} // namespace providers
