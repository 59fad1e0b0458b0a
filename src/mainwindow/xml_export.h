// The XML export of the usage figures for other programs: Vondrel.xml in the
// data folder, rewritten whole after every fetch cycle.
#pragma once

#include "core/lang_texts.h"
#include "core/usage_stats.h"

#include <QByteArray>
#include <QString>

namespace mainwindow {

inline constexpr const char *kUsageXmlName = "Vondrel.xml";

// Text for element content: "&", "<", ">", quotes escaped; characters XML
// cannot hold (control characters other than tab, CR and LF) left out.
QString XmlEscaped(const QString &text);

// The file's bytes: UTF-8 with its declaration, tab indents, CR LF line ends.
// The blocks follow the display type; figures are the stored texts.
QByteArray UsageXmlBytes(const core::UsageStats &stats, const QString &providerShortName,
                         const QString &displayType, const core::LangTexts &texts);

// Data folder + "/Vondrel.xml".
QString UsageXmlPath();

// Writes bytes to path through a temporary file renamed into place, so a
// reader never sees half a file and a failed write leaves the old one. The
// folder is not created. False when the file could not be written.
bool WriteUsageXml(const QByteArray &bytes, const QString &path = UsageXmlPath());

} // namespace mainwindow
