// The usage displays of the main window as functions of the statistics, the
// settings and the language texts: the display type, the details table and
// its link items, the usage bars and the account summary. The window applies
// the results to its controls; nothing here touches a widget.
//
// Numbers: the statistics hold the invariant form ("." decimals). What is
// shown (labels, captions, tooltips, the summary) is in the default locale's
// form (QLocale()); the link items carry the stored texts unchanged.
#pragma once

#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "core/usage_stats.h"
#include "core/version.h"

#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>
#include <optional>

namespace mainwindow {

// ---- Display type ------------------------------------------------------------

struct DisplayTypeInfo {
    QString DisplayType;          // "0", "2".."7", "9"; empty before the first derivation
    bool HasWebSpace = false;
    bool HasPack = false;
    // mFileWebSpace and mShowWebspace are visible exactly when HasWebSpace.
    bool webSpaceMenusVisible() const { return HasWebSpace; }
};

// The display type and flags of a provider key (exact, case-sensitive). A key
// not in the catalogue keeps previousType and clears both flags.
DisplayTypeInfo DeriveDisplayType(const QString &providerKey, const core::UsageStats &stats,
                                  const QString &previousType);

// ---- Details table, web space, status date, link items ----------------------

// Colour values of the remaining-figure labels (red in the lowest byte).
inline constexpr int64_t kColorRed = 255;
inline constexpr int64_t kColorButtonText = 0x80000012;

// One label: nullopt leaves the label's text as it is.
using LabelText = std::optional<QString>;

struct DetailsRow {
    LabelText details, max, used, left;   // lblDetails(i), lblMax(i), lblUsed(i), lblLeft(i)
};

struct WebSpaceLabels {
    LabelText lblSite, lblSiteMax, lblSiteMaxMB, lblSiteUsed, lblSiteLeft;
};

struct UsageLabels {
    // Written only when the provider has web space.
    std::optional<WebSpaceLabels> webSpace;
    DetailsRow row[2];
    // Visibility of the four labels of row 1; nullopt leaves it as it is.
    std::optional<bool> row1Visible;
    // ForeColor of lblLeft(0) and lblLeft(1) (kColorRed or kColorButtonText).
    std::optional<int64_t> leftColor[2];
    // Panel 2 of the status bar; nullopt leaves it as it is.
    LabelText statusDate;
    // The 22 usage link items, in the order they are written.
    QList<QPair<QString, QString>> linkItems;
};

// The program's version as the link item DDEVersion carries it.
inline constexpr const char *kLinkVersion = core::kProgramVersion;

UsageLabels ComputeLabels(const core::UsageStats &stats, const core::SettingsValues &settings,
                          const DisplayTypeInfo &type, const core::LangTexts &texts);

// ---- Usage bars ----------------------------------------------------------------

struct PowerBarRow {
    LabelText caption;           // lblBar(i); nullopt: unchanged
    QString percentage;          // lblPercentage(i), e.g. "45 %"
    std::optional<int> value;    // PowerBar(i) value 0..101 (range 0..101); nullopt: keeps its position
    bool visible = true;         // lblBar(i), PowerBar(i), lblPercentage(i) shown together
};

struct PowerBars {
    static constexpr int kMaximum = 101;
    PowerBarRow row[2];
    QString note;                // lblStats caption
    bool noteVisible = false;    // lblStats visible
};

PowerBars ComputePowerBar(const core::UsageStats &stats, const QString &providerKey, const core::LangTexts &texts);

// ---- Account summary ------------------------------------------------------------

// One or two lines joined by CR LF, without a final line break; with
// withHeader the provider's header line comes first.
QString AccountSummaryText(bool withHeader, const core::UsageStats &stats, const QString &providerShortName,
                           const QString &displayType, const core::LangTexts &texts);

// The title of the usage balloon: the provider's name and the date of its
// figures, or the name alone for an account never fetched, as the summary's
// header says it.
QString UsageBalloonTitle(const core::UsageStats &stats, const QString &providerShortName,
                          const core::LangTexts &texts);

} // namespace mainwindow
