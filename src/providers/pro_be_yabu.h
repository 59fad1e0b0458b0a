// The Yabu usage retrieval: one request to the provider's usage service with
// the account in its query, answered by a small XML document with the volumes
// of two traffic classes, the limit and the dates of the last and the next
// reset of the counters.
//
// Places (section "Hosts"): YabuUsageService (the service), and YabuDomain,
// the provider's domain name that opens the request's path.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

namespace providers {

struct YabuFigures {
    QString UsedDownstream, UsedUpstream, MaxTotal, UsedTotal;
    std::optional<QString> Total;   // nothing for a limit of 0
    // The period, when both reset dates convert.
    struct Period {
        QString Period, PeriodDay;
        std::optional<QString> PeriodPercentage;
    };
    std::optional<Period> period;
};

// Reads a usage document at the time now: nothing unless the broadband
// volumes and the limit convert to numbers. A second-class volume that is
// missing or does not convert adds 0.
std::optional<YabuFigures> YabuReadReply(const QString &reply, const QDateTime &now);

// A reset date "yyyy-mm-dd" (a time may follow) or "dd/mm/yyyy", whatever
// the user's locale; nothing for another text.
std::optional<QDateTime> YabuResetDate(const QString &text);

// A figure as a whole number: "." is a thousands separator and "," the
// decimal mark under every locale; halves round to even. Nothing for a text
// that is no number or out of range.
std::optional<int32_t> YabuToNumber(const QString &text);

// The usage fetch: fills UsedDownstream, UsedUpstream, MaxTotal, UsedTotal,
// Total, the period fields and Date (the time of the fetch). A reply without
// "package" or broadband figures fails with the server-unreachable text, one
// with "user not found" with the invalid-login text; a failed fetch changes
// no figure.
void YabuGetUsage();

// The request step: 1 the usage document for the account. Another step
// number issues nothing.
void YabuRequest(int16_t step);

} // namespace providers
