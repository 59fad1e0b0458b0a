// The Tele2 usage retrieval. A fetch opens the customer pages for their
// visitor id, signs on, follows the services page's usage link and then the
// last usage link of that page, reads the subscription (which sets the
// limit) and the incoming volume, and rewrites the account log with one row
// per day of the usage table, adding up the days' extra cost into Price.
//
// Places (host roles in section "Hosts"): Tele2CustomerSite (the customer
// pages, HTTP) and Tele2LoginDomain (the domain the login form sends).
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace providers {

// The usage fetch (current month only): fills MaxTotal, UsedTotal, Total,
// Date (the last day's) and Price, and rewrites the account log
// ("yyyy/mm/dd;download MB;upload MB;extra cost") under the key "Tele2". A
// usage page without its incoming volume fails the fetch and leaves the
// figures and the log as they were.
void VersatelGetUsage();

// The request steps: 0 the start page, 1 the sign-on (POST) with the
// visitor id, 2 and 3 the usage pages with their query texts (step 3 turns
// the page's "&amp;" into "&"). Another step issues nothing.
void VersatelRequest(int16_t step, const QString &query = QString(), const QString &visitorId = QString());

// Cleans a page in place and returns it: tabs become blanks, line feeds and
// "&nbsp;" go, "</td>" becomes "|", runs of blanks become one and "| |" one
// "|"; each repeated until none is left, letter case ignored.
QString VersatelCleanHtml(QString &text);

// The limit in MB of a subscription name (exact): "Always ADSL" 250,
// "Always More ADSL" 500, "TELE All In" 10240, any other "0".
QString VersatelLimit(const QString &subscription);

// The incoming volume's figure in MB: blanks and "," skipped, "." as the
// decimal mark; nullopt when it holds no number.
std::optional<double> VersatelVolume(const QString &figure);

} // namespace providers
