/*
 * Links the dialog's controls to stored settings through one constant table and converts between
 * stored text and control state. Literal rows are turned at compile time into kBuilt, a block of
 * characters plus rows of offsets into it. The row queries filter that table and return pointers
 * into it, sorted where filling or saving needs its own order. A row's kind and item then tell
 * FillControl how to set the control from text and ControlText how to read it back. No function
 * here changes the table, so the queries can be called in any order.
 */
#include "settings/setting_bindings.h"

#include "base/values.h"
#include "core/regkeys.h"
#include "settings/controls.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>
#include <array>

namespace settings {

namespace {

using K = BindKind;
using W = Written;
using SV = core::SettingsValues;

// Section text of rows whose value lies at the root of the store. It is a text and unrelated to N,
// the number for rows without a list entry.
constexpr const char *kRoot = "-1";
constexpr int N = -1; // not a list entry

// A row of the table as written: its texts as literals. The rows are built
// into the table's block of characters and rows of offsets when the program
// is built.
struct BindingSource {
    // The rows of kBindingSource are written by position, so this field order is also their column
    // order. The page, control, value and section columns share one type: swapping two of them in
    // a row still compiles and binds the wrong texts.
    const char *page;
    const char *control;
    int item;
    BindKind kind;
    const char *value;
    const char *section;
    // Pointer to member: together with a SettingsValues object it selects the string that belongs
    // to this row.
    QString core::SettingsValues::*field;
    // Positions 1 to 50 are each used once. A row with atOpening set and 0 here, as cmbType and
    // lstDrives have, is filled at opening by other code than the table's fill.
    int openingFill;
    bool atOpening;
    // Only carried along: OpeningFillRows returns such rows like the others and FillControl never
    // sees the flag, so whoever walks the rows applies it.
    bool languageList;
    Written written;
    // EverySave numbers run across all pages, from 1 to 49, while Page numbers start again at 1 on
    // each page. They are therefore comparable only within one group, and for Page only within one
    // page.
    int saveOrder;
};

// clang-format off
// page, control, item, kind, value, section, field, opening fill, at opening, language list, written, save order
constexpr std::array kBindingSource{
    // Account (the type list is filled by ProviderCheck).
    BindingSource{"Account", "txtLogin", N, K::Scrambled, "Login", "Account", &SV::Login, 1, true, false, W::EverySave, 1},
    BindingSource{"Account", "txtPassword", N, K::Scrambled, "Password", "Account", &SV::Password, 2, true, false, W::EverySave, 2},
    BindingSource{"Account", "txtSecureUsername", N, K::Scrambled, "SecureUsername", "Account", &SV::SecureUsername, 3, true, false, W::EverySave, 3},
    BindingSource{"Account", "cmbProviders", N, K::Text, "Provider", "Account", &SV::Provider, 4, true, false, W::EverySave, 4},
    BindingSource{"Account", "txtWebspaceLogin", N, K::Scrambled, "WebspaceLogin", "Account", &SV::WebspaceLogin, 5, true, false, W::EverySave, 8},
    BindingSource{"Account", "txtWebspacePassword", N, K::Scrambled, "WebspacePassword", "Account", &SV::WebspacePassword, 6, true, false, W::EverySave, 9},
    BindingSource{"Account", "cmbWebspaceDomain", N, K::Text, "WebspaceDomain", "Account", &SV::WebspaceDomain, 7, true, false, W::EverySave, 10},
    BindingSource{"Account", "cmbType", N, K::Text, "Type", "Account", &SV::Type, 0, true, false, W::EverySave, 5},
    BindingSource{"Account", "chkDoubleLimit", N, K::Flag, "DoubleLimit", kRoot, &SV::DoubleLimit, 15, true, false, W::EverySave, 6},
    BindingSource{"Account", "chkSkynetCompensate", N, K::Flag, "SkynetCompensate", kRoot, &SV::SkynetCompensate, 18, true, false, W::EverySave, 7},

    // Automatic update.
    BindingSource{"Update", "chkUpdate", N, K::Flag, "Update", kRoot, &SV::Update, 8, true, false, W::EverySave, 17},
    BindingSource{"Update", "chkUpdateRetry", N, K::Flag, "UpdateRetry", kRoot, &SV::UpdateRetry, 9, true, false, W::EverySave, 16},
    BindingSource{"Update", "chkTimeLimit", N, K::Flag, "TimeLimit", kRoot, &SV::TimeLimit, 10, true, false, W::EverySave, 15},
    BindingSource{"Update", "txtTimeMax", N, K::Text, "TimeMax", kRoot, &SV::TimeMax, 30, true, false, W::EverySave, 13},
    BindingSource{"Update", "txtTimeMin", N, K::Text, "TimeMin", kRoot, &SV::TimeMin, 31, true, false, W::EverySave, 12},
    BindingSource{"Update", "txtRetry", N, K::Text, "Retry", kRoot, &SV::Retry, 32, true, false, W::EverySave, 14},
    BindingSource{"Update", "txtTime", N, K::Text, "UpdateTimeMins", kRoot, &SV::UpdateTimeMins, 33, true, false, W::EverySave, 11},

    // Usage tray icon.
    BindingSource{"Tray", "chkTrayUpload", N, K::Flag, "TrayUpload", kRoot, &SV::TrayUpload, 11, true, false, W::EverySave, 22},
    BindingSource{"Tray", "cmbTrayIcon", N, K::Choice, "TrayIcon", kRoot, &SV::TrayIcon, 12, true, false, W::EverySave, 18},
    BindingSource{"Tray", "cmbTrayAction", N, K::Choice, "TrayAction", kRoot, &SV::TrayAction, 14, true, false, W::EverySave, 21},
    BindingSource{"Tray", "chkTrayDouble", N, K::Flag, "TrayDouble", kRoot, &SV::TrayDouble, 17, true, false, W::EverySave, 23},
    BindingSource{"Tray", "lblColorBox", N, K::Colour, "TrayTextColor", kRoot, &SV::TrayTextColor, 24, true, false, W::EverySave, 42},

    // Traffic-monitor tray icon.
    BindingSource{"DUTray", "cmbDUTrayIcon", N, K::Choice, "DUTrayIcon", "Graph", &SV::DUTrayIcon, 13, true, false, W::EverySave, 19},
    BindingSource{"DUTray", "cmbTrayHist", N, K::Choice, "TrayHist", "Graph", &SV::TrayHist, 47, true, true, W::EverySave, 20},
    BindingSource{"DUTray", "lblTrayColor_0", N, K::Colour, "TrayDownstreamColor", "Graph", &SV::TrayDownstreamColor, 25, true, false, W::EverySave, 43},
    BindingSource{"DUTray", "lblTrayColor_1", N, K::Colour, "TrayUpstreamColor", "Graph", &SV::TrayUpstreamColor, 26, true, false, W::EverySave, 44},
    BindingSource{"DUTray", "lblTrayColor_2", N, K::Colour, "TrayBackColor", "Graph", &SV::TrayBackColor, 27, true, false, W::EverySave, 45},
    BindingSource{"DUTray", "lblTrayColor_3", N, K::Colour, "TrayFrameColor", "Graph", &SV::TrayFrameColor, 28, true, false, W::EverySave, 46},

    // Traffic monitor.
    BindingSource{"Network", "chkTrafficMonitor", N, K::Flag, "TrafficMonitor", kRoot, &SV::TrafficMonitor, 29, true, false, W::EverySave, 24},
    BindingSource{"Network", "chkInternetIP", N, K::Flag, "InternetIP", kRoot, &SV::InternetIP, 16, true, false, W::EverySave, 29},
    BindingSource{"Network", "chkReduceNetwork", N, K::Flag, "ReduceNetwork", "Service", &SV::ReduceNetwork, 20, true, false, W::EverySave, 28},
    BindingSource{"Network", "txtReduceNetwork", N, K::Text, "ReduceNetworkValue", "Service", &SV::ReduceNetworkValue, 21, true, false, W::EverySave, 25},
    BindingSource{"Network", "txtReduceNetworkStart", N, K::Text, "ReduceNetworkStart", "Service", &SV::ReduceNetworkStart, 22, true, false, W::EverySave, 26},
    BindingSource{"Network", "txtReduceNetworkStop", N, K::Text, "ReduceNetworkStop", "Service", &SV::ReduceNetworkStop, 23, true, false, W::EverySave, 27},

    // Warnings: the mail server at opening, the rest with the page.
    BindingSource{"Warning", "txtSMTPServer", N, K::Text, "SMTPServer", "SMTP", &SV::SMTPServer, 34, true, false, W::EverySave, 30},
    BindingSource{"Warning", "txtSMTPPort", N, K::Text, "SMTPPort", "SMTP", &SV::SMTPPort, 35, true, false, W::EverySave, 31},
    BindingSource{"Warning", "txtSMTPEmail", N, K::Text, "SMTPEmail", "SMTP", &SV::SMTPEmail, 36, true, false, W::EverySave, 32},
    BindingSource{"Warning", "cmbWarningWarn", N, K::Choice, "WarningWarn", "Warning", &SV::WarningWarn, 0, false, false, W::Page, 1},
    BindingSource{"Warning", "chkWarningMail", N, K::Flag, "WarningMail", "Warning", &SV::WarningMail, 0, false, false, W::Page, 2},
    BindingSource{"Warning", "chkWarningTotal", N, K::Flag, "WarningTotal", "Warning", &SV::WarningTotal, 0, false, false, W::Page, 4},
    BindingSource{"Warning", "chkWarningUpstream", N, K::Flag, "WarningUpstream", "Warning", &SV::WarningUpstream, 0, false, false, W::Page, 5},
    BindingSource{"Warning", "chkWarningNetwork", N, K::Flag, "WarningNetwork", "Warning", &SV::WarningNetwork, 0, false, false, W::Page, 6},
    BindingSource{"Warning", "txtWarningTotal", N, K::Text, "WarningTotalMB", "Warning", &SV::WarningTotalMB, 0, false, false, W::Page, 7},
    BindingSource{"Warning", "txtWarningUpstream", N, K::Text, "WarningUpstreamMB", "Warning", &SV::WarningUpstreamMB, 0, false, false, W::Page, 8},
    BindingSource{"Warning", "txtWarningNetwork", N, K::Text, "WarningNetworkMB", "Warning", &SV::WarningNetworkMB, 0, false, false, W::Page, 9},
    BindingSource{"Warning", "chkWarningDisconnect", N, K::Flag, "WarningDisconnect", "Warning", &SV::WarningDisconnect, 0, false, false, W::Page, 3},
    BindingSource{"Warning", "chkShowWarning", N, K::Flag, "ShowWarning", "Warning", &SV::ShowWarning, 0, false, false, W::Page, 10},

    // Graph window.
    BindingSource{"VisualDUMeter", "cmbColor_0", N, K::Choice, "UploadColor", "Graph", &SV::UploadColor, 37, true, false, W::EverySave, 33},
    BindingSource{"VisualDUMeter", "cmbColor_1", N, K::Choice, "DownloadColor", "Graph", &SV::DownloadColor, 38, true, false, W::EverySave, 34},
    BindingSource{"VisualDUMeter", "cmbColor_2", N, K::Choice, "MixedColor", "Graph", &SV::MixedColor, 39, true, false, W::EverySave, 35},
    BindingSource{"VisualDUMeter", "cmbGraphStyle", N, K::Choice, "GraphStyle", "Graph", &SV::GraphStyle, 40, true, false, W::EverySave, 36},
    BindingSource{"VisualDUMeter", "cmbGraphScale", N, K::Choice, "GraphScale", "Graph", &SV::GraphScale, 41, true, false, W::EverySave, 38},
    BindingSource{"VisualDUMeter", "cmbGraphShow", N, K::Choice, "GraphShow", "Graph", &SV::GraphShow, 42, true, false, W::EverySave, 37},
    BindingSource{"VisualDUMeter", "cmbGraphStats", N, K::Choice, "GraphStats", "Graph", &SV::GraphStats, 43, true, false, W::EverySave, 39},
    BindingSource{"VisualDUMeter", "cmbTrans", N, K::Choice, "Transparent", "Graph", &SV::GraphTransparent, 44, true, false, W::EverySave, 40},
    BindingSource{"VisualDUMeter", "cmbGraphScaleSize_0", N, K::GraphScale, "GraphScaleUpload", "Graph", &SV::GraphScaleUpload, 45, true, true, W::EverySave, 48},
    BindingSource{"VisualDUMeter", "cmbGraphScaleSize_1", N, K::GraphScale, "GraphScaleDownload", "Graph", &SV::GraphScaleDownload, 46, true, true, W::EverySave, 49},
    BindingSource{"VisualDUMeter", "cmbGraphOverHead", N, K::Choice, "OverHead", "Graph", &SV::OverHead, 48, true, true, W::EverySave, 41},
    BindingSource{"VisualDUMeter", "chkActivateMouseOver", N, K::Flag, "ActivateMouseOver", "Graph", &SV::ActivateMouseOver, 50, true, false, W::EverySave, 47},

    // Disk monitor (the drive list is filled by FillDriveList).
    BindingSource{"DiskMonitor", "chkDiskShowAll", N, K::Flag, "DrivePanelShowAll", "Disk", &SV::DrivePanelShowAll, 19, true, false, W::DiskSave, 2},
    BindingSource{"DiskMonitor", "cmbDriveTrayIconType", N, K::Choice, "DriveTrayIconType", "Disk", &SV::DriveTrayIconType, 49, true, true, W::DiskSave, 3},
    BindingSource{"DiskMonitor", "lstDrives", N, K::DriveList, "DriveList", "Disk", &SV::DriveList, 0, true, false, W::DiskSave, 1},

    // General.
    BindingSource{"Settings", "chkCloseButtonMinimize", N, K::Flag, "CloseButtonMinimize", kRoot, &SV::CloseButtonMinimize, 0, false, false, W::Page, 7},
    BindingSource{"Settings", "chkMinToTray", N, K::Flag, "MinToTray", kRoot, &SV::MinToTray, 0, false, false, W::Page, 1},
    BindingSource{"Settings", "chkAutoUpdate", N, K::Flag, "AutoUpdate", kRoot, &SV::AutoUpdate, 0, false, false, W::Page, 2},
    BindingSource{"Settings", "chkStartWithWindows", N, K::Flag, "StartWithWindows", kRoot, &SV::StartWithWindows, 0, false, false, W::Page, 3},
    BindingSource{"Settings", "chkReverseLog", N, K::Flag, "ReverseLog", kRoot, &SV::ReverseLog, 0, false, false, W::Page, 4},
    BindingSource{"Settings", "chkTrayBalloon", N, K::Flag, "TrayBalloon", kRoot, &SV::TrayBalloon, 0, false, false, W::Page, 6},
    BindingSource{"Settings", "chkAutoInstall", N, K::Flag, "AutoInstall", kRoot, &SV::AutoInstall, 0, false, false, W::Page, 9},
    BindingSource{"Settings", "chkDock", N, K::Flag, "Dock", kRoot, &SV::Dock, 0, false, false, W::Page, 10},
    BindingSource{"Settings", "chkUpdateWebSpace", N, K::Flag, "UpdateWebSpace", kRoot, &SV::UpdateWebSpace, 0, false, false, W::Page, 8},
    BindingSource{"Settings", "chkProgramTaskbar", N, K::Flag, "ProgramTaskbar", kRoot, &SV::ProgramTaskbar, 0, false, false, W::Page, 5},

    // Display units.
    BindingSource{"Visual", "cmbSpeed", N, K::Choice, "NetworkSpeed", kRoot, &SV::NetworkSpeed, 0, false, false, W::Page, 1},
    BindingSource{"Visual", "cmbTotals", N, K::Choice, "NetworkTotals", kRoot, &SV::NetworkTotals, 0, false, false, W::Page, 2},
    BindingSource{"Visual", "cmbSize", N, K::Choice, "DetailsSize", kRoot, &SV::DetailsSize, 0, false, false, W::Page, 3},
    BindingSource{"Visual", "cmbLogSize", N, K::Choice, "LogSize", kRoot, &SV::LogSize, 0, false, false, W::Page, 4},
    BindingSource{"Visual", "chkShowLogTotal", N, K::Flag, "ShowLogTotal", kRoot, &SV::ShowLogTotal, 0, false, false, W::Page, 5},

    // Online account.
    BindingSource{"Premium", "txtPreLogin", N, K::Scrambled, "PremiumLogin", "Premium", &SV::PremiumLogin, 0, false, false, W::Page, 1},
    BindingSource{"Premium", "txtPrePassword", N, K::Scrambled, "PremiumPassword", "Premium", &SV::PremiumPassword, 0, false, false, W::Page, 2},
    BindingSource{"Premium", "chkPremiumSync", N, K::Flag, "PremiumSyncLog", "Premium", &SV::PremiumSyncLog, 0, false, false, W::Page, 3},

    // Signature texts.
    BindingSource{"PremiumOptions", "lstSignature", 0, K::Selected, "PremiumSignature", "Premium", &SV::PremiumSignature, 0, false, false, W::Page, 1},
    BindingSource{"PremiumOptions", "lstSignature", 1, K::Selected, "PremiumHardDiskSignature", "Premium", &SV::PremiumHardDiskSignature, 0, false, false, W::Page, 2},
    BindingSource{"PremiumOptions", "lstSignature", 2, K::Selected, "PremiumUptimeSignature", "Premium", &SV::PremiumUptimeSignature, 0, false, false, W::Page, 3},
    BindingSource{"PremiumOptions", "lstSignature", 3, K::Selected, "PremiumWinAmpSignature", "Premium", &SV::PremiumWinAmpSignature, 0, false, false, W::Page, 4},
    BindingSource{"PremiumOptions", "lstSignature", 4, K::Selected, "PremiumITunesSignature", "Premium", &SV::PremiumITunesSignature, 0, false, false, W::Page, 5},
    BindingSource{"PremiumOptions", "lstSignature", 5, K::Selected, "PremiumNewsLeecherSignature", "Premium", &SV::PremiumNewsLeecherSignature, 0, false, false, W::Page, 6},
    BindingSource{"PremiumOptions", "lstSignature", 6, K::Selected, "PremiumNewsBinSignature", "Premium", &SV::PremiumNewsBinSignature, 0, false, false, W::Page, 7},
    BindingSource{"PremiumOptions", "lstSignature", 7, K::Selected, "PremiumFlashFxpSignature", "Premium", &SV::PremiumFlashFxpSignature, 0, false, false, W::Page, 8},
    BindingSource{"PremiumOptions", "chkPremium", N, K::Flag, "PremiumSignatureTime", "Premium", &SV::PremiumSignatureTime, 0, false, false, W::Page, 9},
    BindingSource{"PremiumOptions", "txtPath_0", N, K::Text, "FlashFxpPath", "Premium", &SV::FlashFxpPath, 0, false, false, W::Page, 10},
    BindingSource{"PremiumOptions", "txtPath_1", N, K::Text, "NewsLeecherPath", "Premium", &SV::NewsLeecherPath, 0, false, false, W::Page, 11},

    // Graph colours.
    BindingSource{"DUColors", "lblBackColor", N, K::Colour, "BackgroundColor", "Graph", &SV::BackgroundColor, 0, false, false, W::Page, 1},
    BindingSource{"DUColors", "lblScaleColor", N, K::Colour, "ScaleColor", "Graph", &SV::ScaleColor, 0, false, false, W::Page, 2},

    // Speed test (the subscription is stored by its own controls).
    BindingSource{"SpeedTest", "chkAutoSpeedTest", N, K::Flag, "SpeedTestAuto", "SpeedTest", &SV::SpeedTestAuto, 0, false, false, W::Page, 1},
    BindingSource{"SpeedTest", "lblSubscription", N, K::Text, "SpeedTestSubscriptionName", "SpeedTest", &SV::SpeedTestSubscriptionName, 0, false, false, W::AtOnce, 0},

    // Network adapter (filled by the main window's adapter fill).
    BindingSource{"NetworkAdaptor", "cmbAdapter", N, K::AdapterName, "MonitorAdapter", "Service", &SV::MonitorAdapter, 0, false, false, W::Page, 1},
};
// clang-format on

constexpr auto kConvert = [](const BindingSource &s, auto put) {
    // Fills SettingBinding by position, so this list must follow the field order in the header.
    // The four texts pass through put, which the table builder supplies; the other fields are
    // copied as they are.
    return SettingBinding{put(s.page), put(s.control), s.item, s.kind, put(s.value), put(s.section), s.field,
                          s.openingFill, s.atOpening, s.languageList, s.written, s.saveOrder};
};
// The result of TextTableChars is a template argument and must be known at compile time, which is
// why the rows and the lambda are constexpr. Both calls get the same rows and the same conversion,
// so they work from the same texts.
constexpr auto kBuilt = base::BuildTextTable<BindingTextTag, base::TextTableChars<BindingTextTag>(
                                                                 kBindingSource, kConvert)>(kBindingSource, kConvert);
// The queries below hand out pointers into these rows. They have static storage, so the pointers
// stay valid for the whole run and nobody has to free them.
constexpr const auto &kBindings = kBuilt.rows;

// The index here is the position in the combo box, so inserting or moving a text changes what
// existing positions mean. Texts are matched exactly, comma or point included: "14,4" is position
// 2, while "14.4" is not found. The list is built at program start, so initialisers of static
// objects in other source files must not rely on it.
const QStringList kGraphScaleTexts{
    "0",    "1",    "14,4", "28,8",  "33,6",  "48,0",  "53.3",  "64",    "128",    "192",     "256",     "383", "512",
    "768",  "1024", "1120", "2048",  "3360",  "4480",  "10240", "20480", "25600",  "51200",   "102400",  "1024000",
};

// Reads a number through the 16-bit vb::ToInt, so a result lies between -32768 and 32767. Text it
// cannot convert gives nothing rather than 0, which lets FillControl refuse it instead of choosing
// position 0.
std::optional<int> WholeNumber(const QString &text) {
    const std::optional<int16_t> v = vb::ToInt(text);
    if (!v)
        return std::nullopt;
    return int(*v);
}

// Tries the widget types that can show text, one after the other. False means that the control is
// of another type or is a fixed list without this text; the control is then unchanged.
bool FillText(QObject *control, const QString &text) {
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        edit->setText(text);
        return true;
    }
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        // An editable combo box accepts a text that is not among its entries, so no search is
        // needed.
        if (combo->isEditable()) {
            combo->setEditText(text);
            return true;
        }
        // A fixed list takes only a text it holds.
        const int at = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // findText gives -1 when nothing matches. Handing that to setCurrentIndex would clear the
        // choice, so the present one is kept and the refusal reported.
        if (at < 0)
            return false;
        combo->setCurrentIndex(at);
        return true;
    }
    if (auto *label = qobject_cast<QLabel *>(control)) {
        label->setText(text);
        return true;
    }
    return false;
}

// Counterpart of FillText for the same three widget types. An empty field gives an empty string,
// which is a value to save; nothing is returned only for a control of another type.
std::optional<QString> TextOf(QObject *control) {
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    // For an editable box this is the typed text, otherwise the chosen entry's text, or an empty
    // string when no entry is chosen.
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->currentText();
    if (auto *label = qobject_cast<QLabel *>(control))
        return label->text();
    return std::nullopt;
}

} // namespace

// Resolves a BindingText by adding its offset to the start of the block. Only offsets produced
// while kBuilt was built fit here, since the block belongs to this one table.
const char *BindingTextTag::At(std::uint32_t offset) { return kBuilt.block.chars + offset; }

// The span views the built rows without copying them.
std::span<const SettingBinding> SettingBindings() { return kBindings; }

// Picks the rows by two conditions, because atOpening alone would also let in cmbType and
// lstDrives, whose position is 0. The table is grouped by page, so the opening order comes from
// the sort: chkDoubleLimit (15) stands before chkUpdate (8) in the table but is filled after it.
std::vector<const SettingBinding *> OpeningFillRows() {
    std::vector<const SettingBinding *> rows;
    for (const SettingBinding &b : kBindings)
        if (b.atOpening && b.openingFill > 0)
            rows.push_back(&b);
    // std::sort may reorder equal elements, so the opening positions have to stay distinct for a
    // fixed order.
    std::sort(rows.begin(), rows.end(),
              [](const SettingBinding *a, const SettingBinding *b) { return a->openingFill < b->openingFill; });
    return rows;
}

// Collects one group's rows and sorts them by saveOrder. DiskSave, for example, gives lstDrives
// (1), chkDiskShowAll (2) and cmbDriveTrayIconType (3), although the table lists lstDrives last.
// The AtOnce row comes out only when that group is asked for, so it stays out of the other three.
std::vector<const SettingBinding *> SaveRows(Written group, const QString &page) {
    std::vector<const SettingBinding *> rows;
    for (const SettingBinding &b : kBindings) {
        if (b.written != group)
            continue;
        // Only Page rows are narrowed by page: their numbers restart on each page, so without this
        // test rows of several pages would be mixed. With the default empty key no Page row
        // matches and the result is empty.
        if (group == Written::Page && page != QLatin1String(b.page))
            continue;
        rows.push_back(&b);
    }
    // A stable sort leaves rows with equal numbers in table order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SettingBinding *a, const SettingBinding *b) { return a->saveOrder < b->saveOrder; });
    return rows;
}

// Takes the rows of a page that were not filled at opening and leaves them in table order, not
// save order. For "Warning" this drops the three SMTP rows and starts with cmbWarningWarn. For
// "NetworkAdaptor" the result is empty, because its only row is the adapter name, which the main
// window fills.
std::vector<const SettingBinding *> PageFillRows(const QString &page) {
    std::vector<const SettingBinding *> rows;
    for (const SettingBinding &b : kBindings)
        if (!b.atOpening && page == QLatin1String(b.page) && b.kind != BindKind::AdapterName)
            rows.push_back(&b);
    return rows;
}

// Compares the value name alone, case-sensitively, and returns the first match. The section plays
// no part, so a new row needs a value name that no other section's row uses.
const SettingBinding *BindingOfValue(const QString &value) {
    for (const SettingBinding &b : kBindings)
        if (value == QLatin1String(b.value))
            return &b;
    return nullptr;
}

// Checks that the control has the widget type its kind calls for and that the text converts, and
// only then changes it. A missing control or one of the wrong type gives false, so a caller may
// pass the result of a failed lookup.
bool FillControl(QObject *control, BindKind kind, const QString &text, int item) {
    if (!control)
        return false;
    // There is no default label, so a compiler can warn when BindKind gains a member that is not
    // handled here.
    switch (kind) {
    case BindKind::Text:
    case BindKind::Scrambled:
    case BindKind::AdapterName:
        // The text goes in as given, also for Scrambled: only ControlText calls ScrambleString, so
        // the caller passes the text that the user is to see.
        return FillText(control, text);
    case BindKind::Flag: {
        auto *box = qobject_cast<FlagCheckBox *>(control);
        const std::optional<int> v = WholeNumber(text);
        // The order matters: the box and the number are tested before either is dereferenced.
        // SetValue can still refuse the number, and its answer becomes the result; the colour
        // branch works the same way.
        return box && v && box->SetValue(*v);
    }
    case BindKind::Choice: {
        auto *combo = qobject_cast<QComboBox *>(control);
        const std::optional<int> v = WholeNumber(text);
        // -1 is allowed and means no choice. A list of three entries takes -1 to 2 and refuses 3
        // and -2; an empty list takes only -1, so the entries must be in place before the fill.
        if (!combo || !v || *v < -1 || *v >= combo->count())
            return false;
        combo->setCurrentIndex(*v);
        return true;
    }
    case BindKind::Colour: {
        auto *box = qobject_cast<ColorBox *>(control);
        const std::optional<int32_t> v = ColourFromText(text);
        return box && v && box->SetBackColor(*v);
    }
    case BindKind::Selected: {
        auto *list = qobject_cast<QListWidget *>(control);
        // Several rows share one list control, and item tells them apart. QListWidget::item gives
        // null for an index outside the list, which also covers the default item of -1. Item 7 of
        // lstSignature thus needs a list of at least eight entries.
        QListWidgetItem *entry = list ? list->item(item) : nullptr;
        if (!entry)
            return false;
        // A text other than "1" or "0" leaves the entry as it was and still counts as accepted.
        if (text == QLatin1String("1"))
            entry->setSelected(true);
        else if (text == QLatin1String("0"))
            entry->setSelected(false);
        return true;
    }
    case BindKind::GraphScale: {
        auto *combo = qobject_cast<QComboBox *>(control);
        // GraphComboIndex never gives a negative position, so only the upper end needs a test. An
        // unknown text selects position 0, and an empty combo box refuses even that.
        const int at = GraphComboIndex(text);
        if (!combo || at >= combo->count())
            return false;
        combo->setCurrentIndex(at);
        return true;
    }
    case BindKind::DriveList:
        return false; // FillDriveList
    }
    // Reached only by a kind value outside the enumerators.
    return false;
}

// Reverse of FillControl, reading the control's present state. Nothing and an empty string differ:
// nothing makes the save skip the row, while an empty string is written.
std::optional<QString> ControlText(QObject *control, BindKind kind, int item) {
    if (!control)
        return std::nullopt;
    switch (kind) {
    case BindKind::Text:
    case BindKind::AdapterName:
        return TextOf(control);
    case BindKind::Scrambled: {
        const std::optional<QString> text = TextOf(control);
        // Tested before scrambling, so that a control that has no text is skipped and not stored
        // as a scrambled empty string.
        if (!text)
            return std::nullopt;
        return core::ScrambleString(*text);
    }
    case BindKind::Flag:
        if (auto *box = qobject_cast<FlagCheckBox *>(control))
            return QString::number(box->Value());
        return std::nullopt;
    case BindKind::Choice:
        // With nothing chosen currentIndex is -1, written as "-1", which FillControl accepts
        // again.
        if (auto *combo = qobject_cast<QComboBox *>(control))
            return QString::number(combo->currentIndex());
        return std::nullopt;
    case BindKind::Colour:
        if (auto *box = qobject_cast<ColorBox *>(control))
            return QString::number(box->BackColor());
        return std::nullopt;
    case BindKind::Selected: {
        auto *list = qobject_cast<QListWidget *>(control);
        QListWidgetItem *entry = list ? list->item(item) : nullptr;
        if (!entry)
            return std::nullopt;
        // Gives just the two texts that FillControl acts on, so the selection survives a save and
        // a fill.
        return entry->isSelected() ? QStringLiteral("1") : QStringLiteral("0");
    }
    case BindKind::GraphScale: {
        auto *combo = qobject_cast<QComboBox *>(control);
        if (!combo)
            return std::nullopt;
        const int at = combo->currentIndex();
        // Keeps at() within the list: the index is -1 when nothing is chosen, and a combo box
        // could hold more entries than there are texts.
        if (at < 0 || at >= kGraphScaleTexts.size())
            return std::nullopt;
        // The stored text comes from kGraphScaleTexts and not from the combo box's caption.
        // Position 2 gives "14,4", which GraphComboIndex turns back into 2.
        return kGraphScaleTexts.at(at);
    }
    case BindKind::DriveList:
        return std::nullopt; // built by the save's drive step
    }
    return std::nullopt;
}

// Returns a reference to the shared list, so a caller that wants to change the texts needs its own
// copy.
const QStringList &GraphScaleTexts() { return kGraphScaleTexts; }

int GraphComboIndex(const QString &value) {
    const int at = int(kGraphScaleTexts.indexOf(value));
    // indexOf gives -1 for a text not in the list. Turning it into 0 means a caller cannot tell an
    // unknown text from a stored "0".
    return at < 0 ? 0 : at;
}

// Expects an entry ending in a capital letter, a colon and one more character. For "(D:)" the
// third character from the end is D, code 68, and 68 - 64 = 4. Characters other than A to Z give
// numbers outside 1 to 26.
int DriveNumberOfEntry(const QString &entry) {
    // Without this test a shorter entry would make the index below negative.
    if (entry.size() < 3)
        return 0;
    return entry.at(entry.size() - 3).unicode() - 64;
}

} // namespace settings
