// Statistics, settings and English texts for the usage display tests.
#pragma once

#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "core/usage_stats.h"
#include "support/printers.h"

#include <QLocale>
#include <QString>
#include <optional>
#include <ostream>

namespace usagefixture {

// Supplies the inputs that the usage tests share: language texts, an account's figures, settings,
// two locales, and helpers for expected and printed texts. Each builder returns a fresh value, so
// a test may change its copy without touching another's. Figures are kept as text with a decimal
// point, while Shown puts the locale's own mark into an expected text.
inline core::LangTexts English() {
    core::LangTexts t;
    t.TxtTotal = "Total";
    t.TxtUpstream = "Upstream";
    t.TxtPack = "Pack";
    t.TxtUsed = "Used";
    t.TxtLeft = "Left";
    t.TxtUpload = "Upload";
    t.TxtDownload = "Download";
    t.TxtPrice = "Price";
    t.TxtPeriod = "Period";
    t.TxtDays = "days";
    t.TxtYouHave = "You have ";
    t.TxtUnusedVolumePacks = " unused Volume Packs";
    t.TxtSmallbandUntil = "You are on smallband until at least ";
    t.TxtStatisticsUpTo = " Statistics up to ";
    t.TxtFromInfix = " From ";
    t.TxtStatusUpdating = "Updating...";
    return t;
}

// An account's figures as the store keeps them (invariant form).
inline core::UsageStats Stats() {
    core::UsageStats s;
    s.Total = "12";
    s.Upstream = "30";
    s.Downstream = "40";
    s.Pack = "0";
    s.UsedTotal = "1234.5";
    s.UsedUpstream = "460";
    // 460 upstream and 774.5 downstream add up to the 1234.5 of UsedTotal.
    s.UsedDownstream = "774.5";
    s.UsedPack = "0";
    s.MaxTotal = "10240";
    s.MaxUpstream = "1536";
    s.MaxDownstream = "10240";
    s.MaxPack = "5120";
    s.Date = "12/05/2007 10:00";
    s.SmallDate = "";
    s.Packs = "0";
    s.LogTotal = "1300";
    s.Price = "0";
    s.SiteDate = "11/05/2007";
    s.SiteURL = "http://users.telenet.be/jan";
    s.SiteMax = "50";
    s.SiteUsed = "12.5";
    s.Period = "31";
    s.PeriodDay = "12";
    // Day 12 of 31 is 38.7 percent, rounded to 39.
    s.PeriodPercentage = "39";
    return s;
}

// Both provider names get the same key, so these settings cannot show which of the two was read.
inline core::SettingsValues Settings(const QString &key) {
    core::SettingsValues s;
    s.ProviderKey = key;
    s.ProviderShortName = key;
    s.Login = "jan";
    s.DetailsSize = "0";
    s.ShowLogTotal = "0";
    s.TrayIcon = "1";
    s.TrayDouble = "0";
    s.TrayUpload = "0";
    s.TrayTextColor = "&H0";
    return s;
}

// The two locales every table runs under.
inline const QLocale kLocales[] = {QLocale(QLocale::English, QLocale::UnitedStates),
                                   QLocale(QLocale::Dutch, QLocale::Belgium)};

// "{.}" in an expected text stands for the locale's decimal mark.
inline QString Shown(const char *pattern, const QLocale &locale) {
    // For example, 1234{.}5 becomes 1234.5 in the first locale of kLocales and 1234,5 in the
    // second.
    return QString::fromUtf8(pattern).replace(QStringLiteral("{.}"), locale.decimalPoint());
}

} // namespace usagefixture

// Stands in the global namespace because GoogleTest finds it by argument lookup, which reaches
// there through QString; inside usagefixture it would not be found.
inline void PrintTo(const std::optional<QString> &s, std::ostream *os) {
    if (s)
        PrintTo(*s, os);
    else
        *os << "(unchanged)";
}
