#include "providers/pro_nl_chello.h"

#include "base/values.h"
#include "providers/dispatch.h"
#include "providers/page_helpers.h"
#include "providers/pro_be_chello.h"
#include "providers/usage_figures.h"

namespace providers {

namespace {

// The figure in MB between the first "|" at or after the arrow picture and
// "megabyte"; the picture may lie anywhere in the page.
std::optional<QString> readDutchFigure(const QString &cleaned) {
    const int arrow = vb::InStr(cleaned, QStringLiteral("pfeile.gif"));
    if (arrow == 0 || vb::InStr(arrow, cleaned, QStringLiteral("|")) == 0)
        return std::nullopt;
    const QString piece = GetBetween(cleaned, QStringLiteral("|"), QStringLiteral("megabyte"), QStringLiteral("-1"), -1,
                                     QString::number(arrow));
    if (!HoldsNumber(piece))
        return std::nullopt;
    return vb::InvariantText(vb::Val(piece));
}

} // namespace

const ChelloTwin kChelloNl = {"Chellonl",       "ChellonlDataUsageSite", "/cgi-bin/xacct/xacct_login.cgi",
                              "&image.x=45&image.y=15", "img,/td",        &ChelloNlCleanHtml,
                              &readDutchFigure};

QString ChelloNlCleanHtml(QString &text) {
    text = CleanByReplacing(text, {{QStringLiteral("\t"), QStringLiteral(" ")},
                                   {QStringLiteral("\n"), QString()},
                                   {QStringLiteral("&nbsp;"), QString()},
                                   {QStringLiteral("  "), QStringLiteral(" ")},
                                   {QStringLiteral("</td>"), QStringLiteral("|")},
                                   {QStringLiteral("| |"), QStringLiteral("|")}});
    return text;
}

void ChelloNlGetUsage() { ChelloGetUsage(kChelloNl); }
void ChelloNlRequest(int16_t step) { ChelloRequest(kChelloNl, step); }

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kChellonlModule;
const ProviderDispatch kChellonlModule = {"Chellonl", "ChelloNlGetUsage", MonthUse::None,
                                          true,       &ChelloNlGetUsage,  nullptr};

} // namespace providers
