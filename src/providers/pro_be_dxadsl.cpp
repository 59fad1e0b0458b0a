#include "providers/pro_be_dxadsl.h"

#include "providers/dispatch.h"
#include "providers/pro_be_fulladsl.h"

namespace providers {

const AdslTwin kDxadsl = {"dxADSL",
                          "DxadslCustomerSite",
                          "/beheer/?taal=nl",
                          "/beheer/index.aspx?taal=nl",
                          "/beheer/Datavolume/Index.aspx",
                          "ctl01$",
                          "",
                          "We konden de combinatie van je gebruikersnaam en wachtwoord"};

void DxadslGetUsage() { AdslGetUsage(kDxadsl); }
void DxadslRequest(int16_t step, const QString &body) { AdslRequest(kDxadsl, step, body); }
QString DxadslStripQuotes(QString &text) { return FulladslStripQuotes(text); }
QString DxadslToMB(const QString &figure) { return FulladslToMB(figure); }

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kDxadslModule;
const ProviderDispatch kDxadslModule = {"Dxadsl", "DxadslGetUsage", MonthUse::None, true, &DxadslGetUsage, nullptr};

} // namespace providers
