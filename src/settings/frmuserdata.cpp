/*
 * Runs the settings dialog: a tree of page keys on one side, stacked page widgets on the other,
 * and tables of bindings that join controls to stored values. Form_Load binds the language, loads
 * the settings, builds the tree and lets SetSettings fill the controls; a click in the tree then
 * fills and shows one page and records it as visited. Saving writes the visited pages first, then
 * the values written at every save and the drive list, reloads the settings and refreshes the
 * windows. Two sets, openingFailed_ and pageFillFailed_, keep pages whose filling failed from
 * overwriting stored values. The main window stays disabled while the dialog is open, so the ways
 * out shown here, Save, Cancel and the close box, enable it again.
 */
#include "settings/frmuserdata.h"
#include "settings/account_page.h"

#include "base/values.h"
#include "core/context.h"
#include "core/debuglog.h"
#include "core/lang_texts.h"
#include "core/provider_catalogue.h"
#include "core/regkeys.h"
#include "core/settings_catalogue.h"
#include "core/settings_values.h"
#include "core/usage_stats_store.h"
#include "lang/binder.h"
#include "lang/lang_data.h"
#include "lang/lang_wizard.h"
#include "lang/language.h"
#include "lang/window_stack.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "platform/registry.h"
#include "providers/provider_combos.h"
#include "settings/access_keys.h"
#include "settings/adapter_page.h"
#include "settings/controls.h"
#include "settings/setting_bindings.h"
#include "settings/tree_layout.h"
#include "settings/window_hooks.h"
#include "stats/cls_disk_space.h"
#include "stats/disk_counters.h"
#include "ui/updown.h"
#include "ui/velnorbutton.h"
#include "ui/fonts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

namespace settings {

namespace {

// The page tree: key, parent key, caption variable, page shown.
struct NodeDef {
    const char *key;
    const char *parent;
    // A pointer to the member, not the text itself, so the caption is read at the moment of use
    // and follows a language change without touching the table.
    QString core::LangTexts::*caption;
    int page;
};

using LT = core::LangTexts;
// A parent must stand above its children: addNodes looks the parent up in the tree built so far,
// and a child listed first would get no parent and never appear. Keys must be unique, because node
// lookup, page lookup and the visited list go by them. Page 6, the mail-server panel, has no node
// of its own.
const NodeDef kNodes[] = {
    {"Premium", nullptr, &LT::TxtNodePremium, 18},
    {"PremiumOptions", "Premium", &LT::TxtNodePremiumOptions, 23},
    {"Account", nullptr, &LT::TxtNodeAccount, 0},
    {"Settings", nullptr, &LT::TxtNodeSettings, 1},
    {"Update", "Settings", &LT::TxtNodeUpdate, 7},
    {"Warning", "Settings", &LT::TxtNodeWarning, 16},
    {"Visual", nullptr, &LT::TxtNodeVisual, 4},
    {"Tray", "Visual", &LT::TxtNodeTray, 8},
    {"Network", nullptr, &LT::TxtNodeNetwork, 2},
    {"NetworkAdaptor", "Network", &LT::TxtNodeNetworkAdaptor, 14},
    {"VisualDUMeter", "Network", &LT::TxtNodeVisualDUMeter, 15},
    {"DUTray", "Network", &LT::TxtNodeDUTray, 19},
    {"DUColors", "Network", &LT::TxtNodeDUColors, 20},
    {"DiskMonitor", nullptr, &LT::TxtNodeDiskMonitor, 21},
    {"SpeedTest", nullptr, &LT::TxtNodeSpeedTest, 22},
    {"mIRC", nullptr, &LT::TxtNodeMirc, 3},
    {"Command-Line", nullptr, &LT::TxtNodeCommandLine, 5},
};

// Returns a pointer into the static table, valid for the whole run, or null for a key that is not
// in it.
const NodeDef *NodeDefOf(const QString &key) {
    for (const NodeDef &n : kNodes)
        if (key == QLatin1String(n.key))
            return &n;
    return nullptr;
}

// The key lives in the item's user data because its text changes with the language. A null node
// gives an empty key, which matches no row of the table.
QString KeyOf(const QTreeWidgetItem *node) { return node ? node->data(0, Qt::UserRole).toString() : QString(); }

// Integer division makes this -1333, a left position well outside the window. SetSettings parks
// the pages there and showPage brings one back to shownLeft_.
constexpr int kHiddenLeftPx = -20000 / 15;
constexpr int kMailServerPanel = 6;
constexpr int kWarningPage = 16;

// Shows the mail-server panel's page disabled while the panel covers it, so
// that no hidden control takes the focus.
class PanelWatcher : public QObject {
public:
    // The panel owns the watcher, so the two are destroyed together and the constructor's plain
    // new needs no matching delete.
    PanelWatcher(QWidget *panel, QWidget *covered) : QObject(panel), covered_(covered) { panel->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override {
        // These two events report a change of the panel's own state even while the whole window is
        // hidden; ordinary show and hide events would miss that. For the same reason the state is
        // asked relative to the parent.
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
            auto *panel = static_cast<QWidget *>(watched);
            if (covered_)
                covered_->setEnabled(!panel->isVisibleTo(panel->parentWidget()));
        }
        // Returning false passes the event on, so the panel still handles it itself.
        return false;
    }

private:
    // Becomes null by itself when the covered page is destroyed first, which may happen while the
    // window's children are being deleted.
    QPointer<QWidget> covered_;
};

} // namespace

// ---- Life ----------------------------------------------------------------------

frmUserData::frmUserData(QWidget *parent) : QWidget(parent) {
    ui::UseWindowFont(this);
    buildWindow();
    connectHandlers();
    // Must come after buildWindow, which creates the two widgets it connects.
    new PanelWatcher(picSettings[kMailServerPanel], picSettings[kWarningPage]);
    // The dialog takes the main window's icon.
    if (mainwindow::frmMain *main = mainwindow::forms().mainIfCreated())
        setWindowIcon(main->windowIcon());
}

// unload unbinds too; this covers a window that is destroyed without passing through it.
frmUserData::~frmUserData() { lang::UnbindWindow(this); }

// The order matters: the provider list and the settings must be there before the spin controls and
// SetSettings take their values from them, and the tree must exist before SetSettings selects a
// node. The error box comes last because it runs its own event loop, and by then the window is
// completely set up.
void frmUserData::Form_Load() {
    core::WriteDebugLog(QStringLiteral("Loading Settings..."), false, false);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        // Adding the screen's origin keeps this right when the primary screen does not start at 0.
        // With a screen 1920 wide at x = 0 and a window 800 wide, the left edge becomes 0 + (1920
        // - 800) / 2 = 560.
        const QRect g = screen->geometry();
        move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
    }
    lang::BindWindow(this);
    lang::ApplyLanguage(false, QStringLiteral("Settings"));
    providers::FillProviderCombo(*cmbProviders);
    core::LoadSettings();
    addNodes();

    const core::SettingsValues &s = core::ctx().settings;
    CreateUpDown(udTime, txtTime, 30, 1440, s.number(core::setting::UpdateTimeMins));
    CreateUpDown(udTimeMin, txtTimeMin, 0, 23, s.number(core::setting::TimeMin));
    CreateUpDown(udTimeMax, txtTimeMax, 0, 23, s.number(core::setting::TimeMax));
    CreateUpDown(udRetry, txtRetry, 1, 3, s.number(core::setting::Retry));
    CreateUpDown(udReduceNetwork, txtReduceNetwork, 1, 100, s.number(core::setting::ReduceNetworkValue));
    CreateUpDown(udReduceNetworkStart, txtReduceNetworkStart, 0, 23, s.number(core::setting::ReduceNetworkStart));
    CreateUpDown(udReduceNetworkStop, txtReduceNetworkStop, 0, 23, s.number(core::setting::ReduceNetworkStop));

    const bool filled = SetSettings();
    assignAccessKeys();
    loaded_ = true;
    if (!filled) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Vondrel"), QStringLiteral("Error in settings"),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("SettingsErrorBox"));
        box.exec();
    }
}

// Calling it again for the same member destroys the earlier control and starts a new one. Text box
// and range are set before the value, so the value arrives at a control that already knows both.
void frmUserData::CreateUpDown(std::unique_ptr<ui::clsUpDown> &upDown, QLineEdit *textBox, long min, long max,
                               long value) {
    upDown = std::make_unique<ui::clsUpDown>();
    upDown->SetBuddy(textBox);
    upDown->Refresh();
    upDown->SetMax(max);
    upDown->SetMin(min);
    upDown->SetValue(value);
}

// Gives null for a text box without a spin control, and for all of them before Form_Load has
// created the controls, hence the test of each pointer before its use.
ui::clsUpDown *frmUserData::upDownOf(const QLineEdit *textBox) const {
    for (const std::unique_ptr<ui::clsUpDown> *ud : {&udTime, &udTimeMin, &udTimeMax, &udRetry, &udReduceNetwork,
                                                      &udReduceNetworkStart, &udReduceNetworkStop})
        if (*ud && (*ud)->Buddy() == textBox)
            return ud->get();
    return nullptr;
}

mainwindow::frmMain *frmUserData::mainWindow() const { return mainwindow::forms().main(); }

// Runs each time the settings command shows the dialog, not just at loading, so the topmost state
// and the adapter list are brought up to date for a window that was already open. A missing stored
// flag counts as off.
void frmUserData::ActivateForm() {
    if (core::StoredExactFlag(core::setting::AlwaysOnTop).value_or(false))
        lang::SetTopMost(this, true, true);
    refillAdapterBox(); // adapter_page.cpp
}

// Undoes the disabling done by mOptionsSettings_Click. Enabling comes before activating, since a
// disabled window takes no input.
void frmUserData::enableMainWindow() {
    mainwindow::frmMain *main = mainWindow();
    if (!main)
        return;
    main->setEnabled(true);
    // Back to the main window when it is on the screen.
    if (main->isVisible())
        main->activateWindow();
}

// The flag lets the body run once, however many ways of closing meet here. deleteLater is needed
// because the callers are members of this very object and still have to return; until the deletion
// UserDataForm passes over the window, so a new dialog can be opened meanwhile.
void frmUserData::unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    hide();
    lang::UnbindWindow(this);
    deleteLater();
}

void frmUserData::cmdCancel_Click() {
    enableMainWindow();
    unload();
}

// Closing by the window's own box works like Cancel and saves nothing. If unload has already run,
// just the event is accepted.
void frmUserData::closeEvent(QCloseEvent *event) {
    if (!unloaded_) {
        hide();
        enableMainWindow();
        unload();
    }
    event->accept();
}

// ---- Tree and pages -----------------------------------------------------------------

void frmUserData::addNodes() {
    // Emptying the tree first lets the method be repeated without doubling the nodes.
    Tree->clear();
    const core::LangTexts &texts = core::ctx().texts;
    for (const NodeDef &n : kNodes) {
        QTreeWidgetItem *node = nullptr;
        if (n.parent) {
            QTreeWidgetItem *parent = NodeOfKey(QString::fromLatin1(n.parent));
            node = new QTreeWidgetItem(parent);
        } else {
            node = new QTreeWidgetItem(Tree);
        }
        node->setData(0, Qt::UserRole, QString::fromLatin1(n.key));
        node->setText(0, texts.*(n.caption));
    }
}

// Collects the captions in all languages, not just the current one, each with its depth: 0 for a
// top node, 1 for a child. Rows are matched by member pointer, so two captions with equal wording
// cannot be confused.
std::vector<TreeNodeText> frmUserData::nodeCaptions() {
    std::vector<TreeNodeText> out;
    for (const NodeDef &n : kNodes) {
        const int depth = n.parent ? 1 : 0;
        for (const lang::VarRow &row : lang::VariableRows())
            if (row.field == n.caption)
                for (int language = 0; language < lang::kLanguageCount; ++language)
                    out.push_back({row.texts.get(static_cast<lang::Language>(language)), depth});
    }
    return out;
}

QTreeWidgetItem *frmUserData::NodeOfKey(const QString &key) const {
    for (QTreeWidgetItemIterator it(Tree); *it; ++it)
        if (KeyOf(*it) == key)
            return *it;
    return nullptr;
}

// An unknown or empty key falls back to page 0, the account page.
int frmUserData::PageOfKey(const QString &key) {
    const NodeDef *n = NodeDefOf(key);
    return n ? n->page : 0;
}

// The mail-server panel is passed over because it can be visible together with the warnings page
// beneath it. Visibility is asked relative to the window, so the answer also holds while the
// window is hidden; -1 means that no page is shown.
int frmUserData::ShownPage() const {
    for (int i = 0; i < kPageCount; ++i)
        if (i != kMailServerPanel && picSettings[i]->isVisibleTo(const_cast<frmUserData *>(this)))
            return i;
    return -1;
}

// Changes the texts of the existing items instead of rebuilding them, which keeps the selection
// and the expanded branches.
void frmUserData::FillNodes() {
    const core::LangTexts &texts = core::ctx().texts;
    for (QTreeWidgetItemIterator it(Tree); *it; ++it)
        if (const NodeDef *n = NodeDefOf(KeyOf(*it)))
            (*it)->setText(0, texts.*(n->caption));
    // The captions follow this call; their access keys are marked once they are set.
    if (!accessKeysQueued_) {
        // The flag folds several calls within one pass into a single queued run. Passing this as
        // context drops the queued call if the window is destroyed first.
        accessKeysQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            accessKeysQueued_ = false;
            assignAccessKeys();
        });
    }
}

void frmUserData::showPage(int index) {
    picSettings[index]->move(shownLeft_, picSettings[index]->y());
    picSettings[index]->setVisible(true);
}

void frmUserData::Tree_NodeClick(QTreeWidgetItem *node) {
    if (!node)
        return;
    // Hides the mail-server panel as well, which no tree key leads to. The page is filled while
    // still hidden and shown afterwards.
    for (QWidget *page : picSettings)
        page->setVisible(false);
    const QString key = KeyOf(node);
    const int index = PageOfKey(key);
    LoadPage(key);
    showPage(index);
}

// Entry 0 is the empty placeholder set by SetSettings, so this loop and the one in cmdSave_Click
// start at 1. Visiting Network, Visual and Network again leaves "", "Network", "Visual": the first
// visit fixes the place.
void frmUserData::AddVisitedPage(const QString &key) {
    for (int i = 1; i < visitedPages_.size(); ++i)
        if (visitedPages_.at(i) == key)
            return;
    visitedPages_.append(key);
}

bool frmUserData::fillRow(const SettingBinding &row) {
    const QString stored = core::ctx().settings.*(row.field);
    return FillControl(control(QString::fromLatin1(row.control.c_str())), row.kind, stored, row.item);
}

void frmUserData::LoadPage(const QString &key) {
    AddVisitedPage(key);
    // This page has no binding rows for its box; it is refilled here and written separately in
    // SavePage, and never enters the failure set.
    if (key == QLatin1String("NetworkAdaptor")) {
        refillAdapterBox(); // adapter_page.cpp
        return;
    }
    const std::vector<const SettingBinding *> rows = PageFillRows(key);
    bool ok = true;
    // fillRow stands left of && on purpose: the other way round, the first failure would
    // short-circuit the rest and leave later controls unfilled.
    for (const SettingBinding *row : rows)
        ok = fillRow(*row) && ok; // a failing control is skipped
    if (key == QLatin1String("Warning"))
        chkWarningDisconnect_Click();
    if (rows.empty())
        return;
    // A later visit that fills without error lifts the mark, so the page is saved again.
    if (ok)
        pageFillFailed_.erase(key);
    else
        pageFillFailed_.insert(key);
}

// Searches at all depths, because the controls sit inside the page widgets. The name in a binding
// row must equal the control's object name, or the result is null.
QWidget *frmUserData::control(const QString &name) const {
    return findChild<QWidget *>(name, Qt::FindChildrenRecursively);
}

// ---- Filling at opening -----------------------------------------------------------

bool frmUserData::SetSettings() {
    openingFailed_.clear();
    pageFillFailed_.clear();
    {
        // Holds back the tree's signals while Account is made current, so no listener takes this
        // for a user's choice.
        const QSignalBlocker blocker(Tree);
        Tree->setCurrentItem(NodeOfKey(QStringLiteral("Account")));
    }
    visitedPages_ = QStringList{QString()};

    cmbWebspaceDomain->clear();
    cmbWebspaceDomain->addItems(core::WebspaceDomains());

    for (QWidget *page : picSettings) {
        page->setVisible(false);
        page->move(kHiddenLeftPx, page->y());
    }
    // Shows the account page without going through LoadPage, so opening the dialog does not count
    // as a visit.
    showPage(0);

    keepStoredProvider(); // account_page.cpp
    const std::vector<const SettingBinding *> rows = OpeningFillRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const SettingBinding &row = *rows[i];
        // A language list with fewer than two entries offers no choice; its row is skipped without
        // counting as a failure.
        if (row.languageList) {
            auto *combo = qobject_cast<QComboBox *>(control(QString::fromLatin1(row.control.c_str())));
            if (!combo || combo->count() <= 1)
                continue;
        }
        if (!fillRow(row)) {
            // The filling ends here: this row and the ones after it, the
            // subscription type and the drive list keep their state, and
            // their pages are not saved.
            for (size_t j = i; j < rows.size(); ++j)
                openingFailed_.insert(QString::fromLatin1(rows[j]->page.c_str()));
            openingFailed_.insert(QStringLiteral("Account"));
            openingFailed_.insert(QStringLiteral("DiskMonitor"));
            core::WriteDebugLog(QStringLiteral("Settings: ") + QString::fromLatin1(row.control.c_str()) +
                                    QStringLiteral(" refused its stored value"),
                                false, false);
            return false;
        }
    }

    ProviderCheck();

    // The click handlers are run by hand once the values are in, so that they work on the filled
    // controls. A failed filling returns earlier and does not reach them.
    chkUpdate_Click();
    chkTimeLimit_Click();
    chkUpdateRetry_Click();
    chkTrafficMonitor_Click();
    cmbTrayIcon_Click();
    cmbGraphStyle_Click();

    FillDriveList(lstDrives);
    return true;
}

// The namespace must be spelled out: the bare name would find this member and call itself without
// end.
int frmUserData::GraphComboIndex(const QString &value) { return settings::GraphComboIndex(value); }

// The stored text is a list of numbers, each closed by a semicolon. "0;3;" splits into "0", "3"
// and an empty part: the leading 0 selects the entry for all drives, and 3 selects the drive with
// number 3.
void frmUserData::FillDriveList(QListWidget *list) {
    if (!list)
        return;
    const core::Context &c = core::ctx();
    const QString driveList = c.settings.DriveList;
    const QStringList parts = driveList.split(u';');

    list->clear();
    list->addItem(c.texts.TxtAllDrives);
    list->item(0)->setSelected(false);
    if (!driveList.isEmpty() && parts.first() == QLatin1String("0"))
        list->item(0)->setSelected(true);

    stats::clsDiskSpace space;
    for (const QString &number : space.sAllDrives().split(u';', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = number.toInt(&ok);
        // Numbers outside 1 to 26 have no drive letter and are dropped before the conversion.
        if (!ok || n < 1 || n > 26)
            continue;
        const QString letter = stats::DriveLetterOf(static_cast<int16_t>(n));
        space.GetAllDriveInfo(letter + QStringLiteral(":\\"));
        const QString type = space.sDriveType();
        if (type != QLatin1String("Fixed") && type != QLatin1String("Remote"))
            continue;
        list->addItem(space.sVolume() + QStringLiteral(" (") + letter + QStringLiteral(":)"));
        // The last part follows the closing ";" and is never a drive.
        for (int i = 0; i + 1 < parts.size(); ++i)
            if (vb::Val(parts.at(i)) == n)
                list->item(list->count() - 1)->setSelected(true);
    }
    // NoUpdate moves the current entry to the top without touching the selection just restored.
    list->selectionModel()->setCurrentIndex(list->model()->index(0, 0), QItemSelectionModel::NoUpdate);
}

// ---- Saving -----------------------------------------------------------------------

void frmUserData::writeRow(const SettingBinding &row) {
    // A control that yields no text leaves its stored value alone, and the caller goes on with the
    // next row.
    const std::optional<QString> text = ControlText(control(QString::fromLatin1(row.control.c_str())), row.kind, row.item);
    if (!text)
        return;
    core::SaveSetting(QString::fromLatin1(row.value.c_str()), *text, QString(), QString::fromLatin1(row.section.c_str()),
                      platform::HKEY_CURRENT_USER);
}

void frmUserData::SavePage(const QString &key) {
    // The adapter is written directly and also put into the settings in memory, so both agree
    // before the reload at the end of saving.
    if (key == QLatin1String("NetworkAdaptor")) {
        const QString adapter = AdapterValue(cmbAdapter);
        core::SaveSetting(QStringLiteral("MonitorAdapter"), adapter, QString(), QStringLiteral("Service"),
                          platform::HKEY_CURRENT_USER);
        core::ctx().settings.MonitorAdapter = adapter;
        return;
    }
    for (const SettingBinding *row : SaveRows(Written::Page, key)) {
        const std::optional<QString> text =
            ControlText(control(QString::fromLatin1(row->control.c_str())), row->kind, row->item);
        if (!text)
            return; // a failing value ends the page's writing
        core::SaveSetting(QString::fromLatin1(row->value.c_str()), *text, QString(), QString::fromLatin1(row->section.c_str()),
                          platform::HKEY_CURRENT_USER);
    }
}

// Moves the last hour one on when both are equal: 7 and 7 become 7 and 8. At 23 it wraps to 0,
// because adding one would give 24, beyond the range of 0 to 23. Different hours stay as they are.
void frmUserData::repairHourWindow(QLineEdit *first, QLineEdit *last) {
    const double lastHour = vb::Val(last->text());
    if (lastHour != vb::Val(first->text()))
        return;
    if (first->text() == QLatin1String("0"))
        last->setText(QStringLiteral("1"));
    else if (first->text() == QLatin1String("23"))
        last->setText(QStringLiteral("0"));
    else
        last->setText(vb::InvariantText(lastHour + 1));
}

void frmUserData::cmdSave_Click() {
    // The length check stands before the first write, so a refusal leaves the stored settings
    // unchanged and the dialog open. It is skipped when the account failed to fill at opening, as
    // that page is then not saved by the later steps.
    core::Context &c = core::ctx();

    // A login or password no provider accepts is not saved: the account page
    // shows it again with the reason.
    if (!openingFailed_.count(QStringLiteral("Account")) &&
        (core::AccountTextTooLong(txtLogin->text()) || core::AccountTextTooLong(txtPassword->text()))) {
        Tree->setCurrentItem(NodeOfKey(QStringLiteral("Account")));
        Tree_NodeClick(Tree->currentItem());
        RefuseOverlongAccount(this, txtLogin, txtPassword, c.texts.TxtAccountTextTooLong);
        return;
    }

    // 1. The pages opened, in the order they were first opened; a page whose
    // filling failed keeps its stored values.
    for (int i = 1; i < visitedPages_.size(); ++i) {
        const QString key = visitedPages_.at(i);
        if (pageFillFailed_.count(key))
            continue;
        SavePage(key);
    }

    // 2, 3. Hour windows whose first and last hour are the same.
    repairHourWindow(txtTimeMin, txtTimeMax);
    // Both repairs come after the visited pages are written, so the corrected hours reach storage
    // through the rows saved from step 4 on.
    repairHourWindow(txtReduceNetworkStart, txtReduceNetworkStop);

    // 4. The values saved every time (pages filled at opening without error).
    for (const SettingBinding *row : SaveRows(Written::EverySave))
        if (!openingFailed_.count(QString::fromLatin1(row->page.c_str())))
            writeRow(*row);

    // 5. A new provider starts with fresh statistics.
    const bool accountSaved = !openingFailed_.count(QStringLiteral("Account"));
    // Has to run before the reload in step 7, which replaces the provider compared here.
    if (accountSaved && cmbProviders->currentText() != c.settings.Provider)
        core::ResetStats();

    // 6. The drive list and its companions.
    if (!openingFailed_.count(QStringLiteral("DiskMonitor"))) {
        for (const SettingBinding *row : SaveRows(Written::DiskSave)) {
            if (row->kind != BindKind::DriveList) {
                writeRow(*row);
                continue;
            }
            // Builds the form FillDriveList reads. The entry for all drives together with drive 3
            // gives "0;3;"; with nothing selected the text is empty and is still written.
            QString text;
            if (lstDrives->count() > 0 && lstDrives->item(0)->isSelected())
                text = QStringLiteral("0;");
            for (int i = 1; i < lstDrives->count(); ++i)
                if (lstDrives->item(i)->isSelected())
                    text += QString::number(DriveNumberOfEntry(lstDrives->item(i)->text())) + QLatin1Char(';');
            core::SaveSetting(QString::fromLatin1(row->value.c_str()), text, QString(), QString::fromLatin1(row->section.c_str()),
                              platform::HKEY_CURRENT_USER);
        }
    }

    // 7. Take the settings up again.
    core::LoadSettings();
    core::LoadStats();

    // 8-11. Refresh the windows.
    mainwindow::frmMain *main = mainWindow();
    // Comes after the reload, so the windows refresh from the new values. The other windows are
    // refreshed even when there is no main window.
    if (main)
        main->SetProviderValues();
    InitShownWindows();
    if (main) {
        main->setEnabled(true);
        main->setVisible(true);
        main->SetVisual();
    }

    // 12.
    unload();
}

// ---- Access keys --------------------------------------------------------------------

void frmUserData::assignAccessKeys() {
    // A label takes part just when it has a buddy, since its access key needs a control to send
    // the focus to. Anything else yields no caption and is passed over.
    auto captionOf = [](QWidget *w) -> std::optional<QString> {
        if (auto *b = qobject_cast<ui::VelnorButton *>(w))
            return b->Caption();
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            return b->text();
        if (auto *l = qobject_cast<QLabel *>(w); l && l->buddy())
            return l->text();
        return std::nullopt;
    };
    auto setCaption = [](QWidget *w, const QString &text) {
        if (auto *b = qobject_cast<ui::VelnorButton *>(w))
            b->SetCaption(text);
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            b->setText(text);
        else if (auto *l = qobject_cast<QLabel *>(w))
            l->setText(text);
    };
    auto mark = [&](QWidget *w, QString &used) {
        const std::optional<QString> caption = captionOf(w);
        if (!caption)
            return;
        // Old marks are removed first, so a repeated run starts from the plain caption instead of
        // adding a second mark. The caption is set again just when it really changes.
        const QString plain = lang::WithoutAccessKeyMarks(*caption);
        const QString marked = WithAccessKey(plain, used);
        if (marked != *caption)
            setCaption(w, marked);
    };

    QString global;
    mark(cmdSave, global);
    mark(cmdCancel, global);
    for (int i = 0; i < kPageCount; ++i) {
        if (i == kMailServerPanel)
            continue; // marked with the warnings page, which it covers
        // Each page starts with a copy of what Save and Cancel have used, because those two are
        // visible beside every page. Two pages may use the same letter, as they are not shown
        // together.
        QString used = global;
        QList<QWidget *> controls = picSettings[i]->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        // The panel's controls share one pool with the warnings page, so no letter is given out
        // separately for each of the two.
        if (i == kWarningPage)
            controls += picSettings[kMailServerPanel]->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *w : controls)
            mark(w, used);
    }
}

// ---- The settings command -------------------------------------------------------------

frmUserData *UserDataForm() {
    for (QWidget *w : mainwindow::forms().loaded())
        if (auto *form = qobject_cast<frmUserData *>(w); form && !form->isUnloaded())
            return form;
    return nullptr;
}

void mOptionsSettings_Click() {
    mainwindow::frmMain *main = mainwindow::forms().main();
    // Disabling the main window makes the dialog act as modal without a nested event loop; closing
    // or saving enables it again.
    main->setEnabled(false);
    frmUserData *form = UserDataForm();
    // A dialog already open is just shown again, without Form_Load, so the entries made in it
    // stay.
    if (!form) {
        form = new frmUserData;
        // Registered before loading, because the error box in Form_Load runs an event loop, during
        // which UserDataForm should already find this window instead of a second one being made.
        mainwindow::forms().add(form);
        form->Form_Load();
    }
    form->setVisible(true);
    form->setEnabled(true);
    form->ActivateForm();
}

// Sets the hook in the current window registry, so this must be called again for a new registry.
// The hook returns the dialog it has opened.
void InstallSettingsCommand() {
    mainwindow::forms().openSettings = []() -> QWidget * {
        mOptionsSettings_Click();
        return UserDataForm();
    };
}

} // namespace settings
