// The Telenet usage retrieval. A fetch asks the usage web service first (one
// SOAP call with the account's login and password); when that gives no usable
// answer it signs on to the customer pages and reads the usage overview and
// the daily detail. A second entry reads the web-space figures.
//
// Places (host roles in section "Hosts"): TelenetMainSite (sign-on, customer
// start page, jump page), TelenetCustomerServicesSite (usage pages, web-space
// servlet), TelenetUsageService (the usage web service).
#pragma once

#include <QString>
#include <cstdint>

namespace providers {

// The usage fetch: fills MaxTotal, UsedTotal, Total, Date, the billing
// period and, on the web pages, SmallDate; rewrites the account log with one
// row per day ("dd/mm/yyyy;MB") under the key "Telenet".
void TelenetGetUsage();

// The web-space fetch: fills SiteURL, SiteMax, SiteUsed and SiteDate.
void TelenetGetWebspace();

// The request steps (1 to 10); the reply is left in ctx().PageBuffer.
//  1 sign-on (POST)            2 usage overview for identifier arg2
//  3 and 6 the address arg1    4 web-space servlet through the jump page
//  5 sign-off                  7 customer start page (HTTP)
//  8 navigation of the login   9 usage web service, envelope arg1 (POST)
//  10 sign-off to the customer pages
// Another step number issues nothing.
void TelenetRequest(int16_t step, const QString &arg1 = QString(), const QString &arg2 = QString());

// Cleans a page in place and returns it: tabs become blanks, line feeds go,
// "&nbsp;" becomes a blank, "&gt;" goes, runs of blanks become one; each
// repeated until none is left, letter case ignored.
QString TelenetCleanHtml(QString &text);

// The body of the usage web service request for an account; login and
// password are written as XML text.
QString TelenetUsageEnvelope(const QString &login, const QString &password);

} // namespace providers
