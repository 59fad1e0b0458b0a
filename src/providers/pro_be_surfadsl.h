// The SurfADSL usage retrieval: a login to the provider's webmail site (with
// the first mail domain, then the second when the first is refused) and the
// statistics page, read for the upload and download volumes and the date;
// the limit comes from the chosen pack.
//
// Places (section "Hosts"): SurfadslWebmailSite (the site), and the mail
// domains sent in the login form, SurfadslMailDomain and
// SurfadslSecondMailDomain.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace providers {

struct SurfadslFigures {
    QString MaxTotal, UsedUpstream, UsedTotal;
    std::optional<QString> Date;    // nothing: no date on the page
    std::optional<QString> Total;   // nothing for a limit of 0
};

// Reads a statistics page for the pack type: cleaned is the page without
// tags but the span tags, cleaned; the figures are there only when the page
// holds both the upload and the download volume.
struct SurfadslReading {
    QString cleaned;
    std::optional<SurfadslFigures> figures;
};
SurfadslReading SurfadslReadStats(const QString &page, const QString &type);

// The usage fetch: fills MaxTotal, UsedUpstream, UsedTotal, Date and Total.
// A login refused with both mail domains fails with the invalid-login text, a
// statistics page without the volumes with the server-unreachable text; a
// failed fetch changes no figure.
void SurfadslGetUsage();

// The request steps: 1 the login with the mail domain given; 2 the
// statistics page. Another step number issues nothing.
void SurfadslRequest(int16_t step, const QString &mailDomain = QString());

// Cleans a page and returns it: tabs become blanks; line feeds and "&nbsp;"
// go; "</tr>" becomes CR LF; runs of blanks become one; "| |" becomes "|";
// each repeated until none is left, letter case ignored.
QString SurfadslCleanHtml(const QString &text);

// A figure with "KB", "Ko", "GB" or "Go" (else MB) as whole MB, kept form.
QString SurfadslToMB(const QString &figure);

} // namespace providers
