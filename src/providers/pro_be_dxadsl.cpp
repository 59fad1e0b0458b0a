#include "providers/pro_be_dxadsl.h"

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

} // namespace providers
