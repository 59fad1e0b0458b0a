// The XS4ALL usage retrieval: the service site's sign-on with the account in
// the query, the three form values of its reply, and the data-transfer
// overview asked with them; each month row goes to the account log, the last
// one gives the current figures.
//
// Place (host role in section "Hosts"): Xs4allnlServiceSite (both steps,
// HTTPS).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace providers {

// The usage fetch: fills UsedTotal and UsedUpstream (MB, the last month
// row's) and Date (today, short form), and rewrites the account log
// ("month;upload;download;total" in MB) under the key "Xs4allnl". The site
// names no limit. A sign-on reply without the three form values fails with
// the invalid-login text; a site that does not answer or an overview without
// a month row with the server-unreachable text; either leaves the log and
// the saved figures as they were.
void Xs4allGetUsage();

// The form values the overview is asked with.
struct Xs4allForm {
    QString service;
    QString user;
    QString pakketvorm;
};

// The request steps: 1 the sign-on (the account in the query); 2 the
// data-transfer overview for the form values. Another step number issues
// nothing.
void Xs4allRequest(int16_t step, const Xs4allForm &form = {});

// Cleans a page in place and returns it: tabs become blanks, line feeds and
// "&nbsp;" go, runs of blanks become one; each repeated until none is left,
// letter case ignored.
QString Xs4allCleanHtml(QString &text);

// The values of the form fields service, user and pakketvorm of the sign-on
// reply (the marks written exactly so, each value ending at "\">");
// nullopt when one of them is not there.
std::optional<Xs4allForm> Xs4allFormValues(const QString &page);

// What the cleaned overview gives: a log row per month row (four cells and
// what follows them, split at "</td>"; the first cell no number but 0 and
// without "periode"), the volumes GB x 1024 in whole MB, and the last row's
// figures.
struct Xs4allReading {
    QList<QStringList> rows;   // month; upload; download; total
    QString usedTotal;
    QString usedUpstream;
};
Xs4allReading Xs4allReadOverview(const QString &cleanedPage);

} // namespace providers
