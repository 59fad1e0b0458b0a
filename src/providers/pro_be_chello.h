// The Chello usage retrieval, Belgium and the Netherlands: one login post to
// the country's data-usage site whose reply holds the volume used; the limit
// comes from the chosen subscription. The two modules share one body and
// differ only by the table of their differences (ChelloTwin).
//
// Places (host roles in section "Hosts"): ChelloDataUsageSite (Belgium),
// ChellonlDataUsageSite (the Netherlands).
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace providers {

// What sets one country's module apart.
struct ChelloTwin {
    const char *providerKey;   // its subscription list ("Chello", "Chellonl")
    const char *siteRole;
    const char *loginPath;
    const char *imageFields;   // the form's image-button fields, after the password
    const char *keptTags;      // tags the page keeps before cleaning
    QString (*clean)(QString &);
    // The volume used (kept form) in the cleaned page; nothing when the page
    // does not hold it.
    std::optional<QString> (*readUsed)(const QString &cleaned);
};
extern const ChelloTwin kChelloBe;
extern const ChelloTwin kChelloNl;

struct ChelloFigures {
    QString cleanedPage;
    std::optional<QString> UsedTotal;   // nothing: the page holds no figure
    QString MaxTotal;
    std::optional<QString> Total;       // nothing for a subscription without limit
};

// Reads a login reply for the subscription type.
ChelloFigures ChelloReadPage(const ChelloTwin &twin, const QString &page, const QString &type);

// The shared entry: fills MaxTotal, UsedTotal, Date (today) and Total. A
// reply without the figure fails the fetch with the server-unreachable text
// and changes no figure.
void ChelloGetUsage(const ChelloTwin &twin);
void ChelloRequest(const ChelloTwin &twin, int16_t step);

// Belgium: the figure follows "vernieuwd." and ends at "megabyte", in the
// unit written with it.
void ChelloBeGetUsage();
void ChelloBeRequest(int16_t step);   // 1 the login post; other steps issue nothing

// Cleans a page in place and returns it: tabs become blanks; line feeds and
// "&nbsp;" go; "</tr>" becomes CR LF; runs of blanks become one; "| |"
// becomes "|"; each repeated until none is left, letter case ignored.
QString ChelloBeCleanHtml(QString &text);

// A figure with "Ko" or "Go" (else MB) as whole MB, kept form.
QString ChelloBeToMB(const QString &figure);

} // namespace providers
