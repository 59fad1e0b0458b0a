// The dxADSL usage retrieval: the FullADSL body (pro_be_fulladsl.h) with its
// own pages, form field prefix "ctl01$", and a check of the login reply.
#pragma once

#include <QString>
#include <cstdint>

namespace providers {

void DxadslGetUsage();
void DxadslRequest(int16_t step, const QString &body = QString());
QString DxadslStripQuotes(QString &text);
QString DxadslToMB(const QString &figure);

} // namespace providers
