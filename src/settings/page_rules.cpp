// The settings pages' rules (which controls a choice enables or shows) and
// their small actions: colour pickers, file browsing, the mail-server panel
// and the spin buttons' follow-up. None of them writes a setting.
#include "settings/set_visible.h"
#include "settings/frmuserdata.h"

#include "base/values.h"
#include "core/context.h"
#include "core/lang_texts.h"
#include "core/utils.h"
#include "settings/controls.h"
#include "ui/colordialog.h"
#include "ui/opensavedialog.h"
#include "ui/updown.h"
#include "ui/velnorbutton.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cmath>

namespace settings {

namespace {

// Wires the settings form's signals to small handlers that keep dependent controls in step with
// the choice above them. Each rule reads the current value of a check box or combo box and sets
// the enabled or visible state of the controls that depend on it, so the widgets themselves hold
// the state. Ticks and texts survive while a control is disabled. The actions further down follow
// the same pattern: a click opens a dialog or panel, and the result goes back into a swatch or
// text field. Typed time limits are passed on to their spin buttons.
void SetEnabled(std::initializer_list<QWidget *> controls, bool enabled) {
    for (QWidget *w : controls)
        if (w)
            w->setEnabled(enabled);
}

// A spin button is not part of the widget lists above, so it has its own overload. A null pointer
// is skipped, which lets a rule run when the spin button does not exist.
void SetEnabled(ui::clsUpDown *upDown, bool enabled) {
    if (upDown)
        upDown->SetEnabled(enabled);
}

} // namespace

void frmUserData::connectHandlers() {
    // Clicking a node that was not current fires both this signal and the next, so Tree_NodeClick
    // can run twice for one click. Qt can also pass a null node through currentItemChanged, for
    // example when the tree is cleared.
    connect(Tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) { Tree_NodeClick(node); });
    connect(Tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) { Tree_NodeClick(node); });
    auto expandOrCollapse = [this](QTreeWidgetItem *node) {
        Tree_NodeClick(node);
        // setCurrentItem would emit currentItemChanged and run Tree_NodeClick a second time, so
        // the tree's signals stay blocked until the lambda ends.
        const QSignalBlocker blocker(Tree);
        Tree->setCurrentItem(node);
    };
    connect(Tree, &QTreeWidget::itemExpanded, this, expandOrCollapse);
    connect(Tree, &QTreeWidget::itemCollapsed, this, expandOrCollapse);

    connect(cmdSave, &ui::VelnorButton::Click, this, &frmUserData::cmdSave_Click);
    connect(cmdCancel, &ui::VelnorButton::Click, this, &frmUserData::cmdCancel_Click);

    connect(chkTrafficMonitor, &QCheckBox::stateChanged, this, &frmUserData::chkTrafficMonitor_Click);
    // Shares the handler of chkTrafficMonitor because the reduce fields depend on both boxes.
    connect(chkReduceNetwork, &QCheckBox::stateChanged, this, &frmUserData::chkTrafficMonitor_Click);
    connect(chkUpdate, &QCheckBox::stateChanged, this, &frmUserData::chkUpdate_Click);
    connect(chkTimeLimit, &QCheckBox::stateChanged, this, &frmUserData::chkTimeLimit_Click);
    connect(chkUpdateRetry, &QCheckBox::stateChanged, this, &frmUserData::chkUpdateRetry_Click);
    connect(chkWarningDisconnect, &QCheckBox::stateChanged, this, &frmUserData::chkWarningDisconnect_Click);
    connect(cmbGraphStyle, &QComboBox::currentIndexChanged, this, &frmUserData::cmbGraphStyle_Click);
    connect(cmbTrayIcon, &QComboBox::currentIndexChanged, this, &frmUserData::cmbTrayIcon_Click);
    connect(cmbProviders, &QComboBox::currentIndexChanged, this, &frmUserData::cmbProviders_Click);
    connect(cmbAdapter, &QComboBox::currentIndexChanged, this, &frmUserData::cmbAdapter_Click);
    connect(cmdRelease, &ui::VelnorButton::Click, this, &frmUserData::cmdRelease_Click); // adapter_page.cpp
    connect(cmdRenew, &ui::VelnorButton::Click, this, &frmUserData::cmdRenew_Click);

    connect(cmdBackColor, &ui::VelnorButton::Click, this, &frmUserData::cmdBackColor_Click);
    connect(cmdColor, &ui::VelnorButton::Click, this, &frmUserData::cmdColor_Click);
    connect(cmdScaleColor, &ui::VelnorButton::Click, this, &frmUserData::cmdScaleColor_Click);
    // The lambda captures i by value, so each button keeps its own index after the loop has moved
    // on.
    for (int i = 0; i < 4; ++i)
        connect(cmdDUColor[i], &ui::VelnorButton::Click, this, [this, i] { cmdDUColor_Click(i); });
    for (int i = 0; i < 2; ++i) {
        connect(cmdBrowse[i], &ui::VelnorButton::Click, this, [this, i] { cmdBrowse_Click(i); });
        connect(cmdPremium[i], &ui::VelnorButton::Click, this, [this, i] { cmdPremium_Click(i); });
    }
    connect(cmdSMTPConfigure, &ui::VelnorButton::Click, this, &frmUserData::cmdSMTPConfigure_Click);
    connect(cmdSMTPCancel, &ui::VelnorButton::Click, this, &frmUserData::cmdSMTPCancel_Click);
    connect(cmdSMTPSave, &ui::VelnorButton::Click, this, &frmUserData::cmdSMTPSave_Click);
    connect(cmdSubscriptionChange, &QPushButton::clicked, this, &frmUserData::cmdSubscriptionChange_Click);
    // activated fires only when the user picks an item. With currentIndexChanged, filling the list
    // from code would store a subscription too.
    connect(cmbSubscription, &QComboBox::activated, this, &frmUserData::cmbSubscription_Click);

    connect(txtTimeMin, &QLineEdit::textChanged, this, &frmUserData::txtTimeMin_Change);
    connect(txtTimeMax, &QLineEdit::textChanged, this, &frmUserData::txtTimeMax_Change);
}

void frmUserData::chkTrafficMonitor_Click() {
    QWidget *options[] = {cmbNetworkType, lblNetworkType, chkReduceNetwork, chkInternetIP};
    QWidget *reduce[] = {lblReduceNetwork, txtReduceNetwork, txtReduceNetworkStart, txtReduceNetworkStop,
                         lblBetween,       lblAnd,           lblHours};
    switch (chkTrafficMonitor->Value()) {
    case 1:
        for (QWidget *w : options)
            w->setEnabled(true);
        // These fields need both boxes. With monitoring at 1 and chkReduceNetwork at 0, the four
        // options are enabled, chkReduceNetwork among them, while the seven reduce fields stay
        // disabled.
        for (QWidget *w : reduce)
            w->setEnabled(chkReduceNetwork->Value() != 0);
        break;
    case 0:
        for (QWidget *w : options)
            w->setEnabled(false);
        for (QWidget *w : reduce)
            w->setEnabled(false);
        break;
    default:
        break; // greyed: nothing changes
    }
}

void frmUserData::chkUpdate_Click() {
    if (chkUpdate->Value() == 0) {
        SetEnabled(udTime.get(), false);
        SetEnabled({txtTime, chkTimeLimit}, false);
        SetEnabled(udTimeMax.get(), false);
        SetEnabled(udTimeMin.get(), false);
        SetEnabled({txtTimeMax, txtTimeMin}, false);
        return;
    }
    SetEnabled(udTime.get(), true);
    SetEnabled({txtTime, chkTimeLimit}, true);
    // There is no else branch: with the limit box unticked, the limit fields keep the disabled
    // state that chkTimeLimit_Click or the branch above gave them.
    if (chkTimeLimit->Value() == 1) {
        SetEnabled(udTimeMax.get(), true);
        SetEnabled(udTimeMin.get(), true);
        SetEnabled({txtTimeMax, txtTimeMin}, true);
    }
}

// Does not look at chkUpdate, but relies on chkUpdate_Click keeping this box disabled while
// updates are off. Code that changes the tick itself has to run chkUpdate_Click afterwards, or the
// limit fields may end up enabled without updates.
void frmUserData::chkTimeLimit_Click() {
    const bool on = chkTimeLimit->Value() != 0;
    SetEnabled(udTimeMax.get(), on);
    SetEnabled(udTimeMin.get(), on);
    SetEnabled({txtTimeMax, txtTimeMin}, on);
}

void frmUserData::chkUpdateRetry_Click() {
    const bool on = chkUpdateRetry->Value() != 0;
    SetEnabled(udRetry.get(), on);
    txtRetry->setEnabled(on);
}

// Only a full tick counts here; a greyed box disables chkShowWarning, whereas the two handlers
// above treat greyed as on.
void frmUserData::chkWarningDisconnect_Click() { chkShowWarning->setEnabled(chkWarningDisconnect->Value() == 1); }

void frmUserData::cmbGraphStyle_Click() {
    // Item 2 swaps one set of controls for another. lblGraph[9] belongs to both layouts, so it
    // stays visible and only its caption changes.
    const bool histogram = cmbGraphStyle->currentIndex() == 2;
    SetVisible({lblGraph[1], cmbGraphShow, lblGraph[8], cmbGraphScaleSize[0]}, !histogram);
    const core::LangTexts &texts = core::ctx().texts;
    lblGraph[9]->setText(histogram ? texts.TxtScale : texts.TxtDownstreamScale);
    SetVisible({lblGraph[10], cmbColor[2], lblGraph[11], cmbGraphOverHead}, histogram);
    // Runs last, once the new caption and the new set of visible controls are in place.
    assignAccessKeys();
}

void frmUserData::cmbTrayIcon_Click() {
    // Item 0 disables both check boxes, item 1 enables both, and item 2 enables chkTrayUpload and
    // the colour controls but not chkTrayDouble.
    const int index = cmbTrayIcon->currentIndex();
    chkTrayUpload->setEnabled(index != 0);
    chkTrayDouble->setEnabled(index == 1);
    SetEnabled({lblColorBox, cmdColor}, index == 2);
}

// ---- Colour pickers ---------------------------------------------------------------

void frmUserData::pickColour(ColorBox *box) {
    // A cancelled dialog answers -1, which the swatch refuses.
    box->SetBackColor(ui::ShowColorDialog(this, box->BackColor(), false));
}

void frmUserData::cmdBackColor_Click() { pickColour(lblBackColor); }
void frmUserData::cmdColor_Click() { pickColour(lblColorBox); }
void frmUserData::cmdScaleColor_Click() { pickColour(lblScaleColor); }
void frmUserData::cmdDUColor_Click(int index) {
    // Guards the four-element swatch array; the connected buttons pass 0 to 3.
    if (index >= 0 && index < 4)
        pickColour(lblTrayColor[index]);
}

// ---- File browsing -------------------------------------------------------------------

void frmUserData::cmdBrowse_Click(int index) {
    // Both browse buttons use the same Dialog object, so the cancel flag, file name and filter
    // index are reset first. Otherwise a result left from an earlier run could be taken for this
    // one.
    Dialog->SetCancelError(true);
    Dialog->SetWasCancelled(false);
    Dialog->SetFileName(QString());
    Dialog->SetFilterIndex(1);
    Dialog->SetFlags(18);
    if (index == 0 || index == 1)
        Dialog->SetInitDir(txtPath[index]->text());
    if (index == 0) {
        Dialog->SetFilter(QStringLiteral("Stats.dat File (Stats.dat)|Stats.dat"));
        Dialog->SetDefaultExt(QStringLiteral(".dat"));
    } else if (index == 1) {
        Dialog->SetFilter(QStringLiteral("000000.dat|000000.dat"));
        Dialog->SetDefaultExt(QStringLiteral(".exe"));
    }
    Dialog->ShowOpen();
    const QString chosen = Dialog->FileName();
    // The path field keeps its old text unless the dialog was confirmed, the name has at least
    // four characters and the file exists. FileExistsText answers with text, hence the comparison
    // with "True".
    if (Dialog->WasCancelled() || chosen.size() < 4 || core::FileExistsText(chosen) != QLatin1String("True"))
        return;
    if (index == 0 || index == 1)
        txtPath[index]->setText(chosen);
}

// ---- Mail-server panel ---------------------------------------------------------------

void frmUserData::cmdSMTPConfigure_Click() {
    QWidget *panel = picSettings[6];
    // Only the horizontal position changes. raise() then puts the panel above its overlapping
    // siblings; without it the panel could open behind them.
    panel->move(shownLeft_, panel->y());
    panel->setVisible(true);
    panel->raise();
    txtSMTPServer->setFocus();
}

void frmUserData::cmdSMTPCancel_Click() {
    // Only hides the panel: typed text stays in the fields and is still there when the panel is
    // opened again. Focus goes back to the button that opened it, not to a hidden field.
    picSettings[6]->setVisible(false);
    cmdSMTPConfigure->setFocus();
}

void frmUserData::cmdSMTPSave_Click() {
    const core::LangTexts &texts = core::ctx().texts;
    // The fields are checked in order, and the first empty one sets the message and leaves the
    // panel open. With both server and port empty, only the server message appears. The test is
    // for emptiness alone, not for the form of the entry.
    if (txtSMTPServer->text().isEmpty()) {
        lblSMTPError->setText(texts.TxtEnterMailServer);
        return;
    }
    if (txtSMTPPort->text().isEmpty()) {
        lblSMTPError->setText(texts.TxtEnterPort);
        return;
    }
    if (txtSMTPEmail->text().isEmpty()) {
        lblSMTPError->setText(texts.TxtEnterValidEmail);
        return;
    }
    picSettings[6]->setVisible(false);
    cmdSMTPConfigure->setFocus();
}

// ---- Spin buttons' follow-up -------------------------------------------------------------

namespace {

// The spin button takes the text's leading number, rounded; a number that
// does not fit changes nothing.
void FollowText(ui::clsUpDown *upDown, const QString &text) {
    const double value = vb::Round(vb::Val(text));
    // The range is tested while the value is still a double, because converting one that does not
    // fit into a long is undefined, and long has 32 bits on Windows. So 2147483647 passes and
    // 2147483648 is ignored. NaN needs the isfinite test, since it would slip through the
    // comparison.
    if (!upDown || !std::isfinite(value) || std::fabs(value) > 2147483647.0)
        return;
    upDown->SetValue(long(value));
}

} // namespace

// Runs on every text change, including those made by code, so the spin button follows while the
// user is still typing: entering 15 passes on 1, then 15.
void frmUserData::txtTimeMin_Change() { FollowText(udTimeMin.get(), txtTimeMin->text()); }

void frmUserData::txtTimeMax_Change() { FollowText(udTimeMax.get(), txtTimeMax->text()); }

} // namespace settings
