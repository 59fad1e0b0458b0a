// The FullADSL and dxADSL usage retrieval. Both customer sites run on the
// same web-form platform: the login page's form state is copied into a login
// post-back, then the data-volume page's label "used / limit" is read. The
// two modules share one body and differ only by the table of their
// differences (AdslTwin).
//
// Places (host roles in section "Hosts"): FulladslCustomerSite,
// DxadslCustomerSite.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace providers {

// What sets one provider's module apart.
struct AdslTwin {
    const char *debugName;
    const char *siteRole;
    const char *loginPage;     // fetched synchronously for its form state
    const char *loginPost;     // the login post-back
    const char *volumePage;    // the data-volume page
    const char *fieldPrefix;   // of the three form field names ("ctl00$")
    const char *bodyEnd;       // what follows the event validation
    const char *refusedLogin;  // a login reply holding it is refused (nullptr: no check)
};
extern const AdslTwin kFulladsl;
extern const AdslTwin kDxadsl;

// The login post-back for the account, with the form state copied from the
// login page: the view state without " />", blanks and CR LF, and the event
// validation as it stands, both percent-encoded like the account.
QString AdslLoginPostBack(const AdslTwin &twin, const QString &loginPage, const QString &login,
                          const QString &password);

// The figures of the data-volume page (double quotes already removed), whole
// MB in the kept form: nothing without the label or its two figures.
struct AdslFigures {
    QString UsedTotal, MaxTotal;
    std::optional<QString> Total;   // nothing for a limit of 0
};
std::optional<AdslFigures> AdslReadVolume(const QString &page);

// The shared entry: fills UsedTotal, MaxTotal, Date (today) and Total. A
// refused login fails with the invalid-login text, a page without the label
// with the server-unreachable text; a failed fetch changes no figure.
void AdslGetUsage(const AdslTwin &twin);
// The request steps: 1 the login post-back body; 2 the data-volume page.
void AdslRequest(const AdslTwin &twin, int16_t step, const QString &body = QString());

void FulladslGetUsage();
void FulladslRequest(int16_t step, const QString &body = QString());
// Removes every double quote from text and returns it.
QString FulladslStripQuotes(QString &text);
// A figure with "KB" or "GB" (any letter case; else MB) as whole MB, kept form.
QString FulladslToMB(const QString &figure);

} // namespace providers
