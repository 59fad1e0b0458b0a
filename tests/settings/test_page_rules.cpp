// The pages' rules and actions: which controls a check box or a choice
// enables or shows, the colour pickers and file browsing through their real
// dialogs, the mail-server panel, the spin buttons and the number boxes.
#include "settings_fixture.h"

#include "base/colors.h"
#include "core/settings_values.h"
#include "settings/controls.h"
#include "ui/opensavedialog.h"
#include "ui/updown.h"
#include "ui/velnorbutton.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using settings::frmUserData;
using settingstest::DialogMachine;
using settingstest::ModalAnswerer;

namespace {

// Each test opens a form through its own DialogMachine, sets controls to a value, often calls the
// click handler directly, and then reads the result back. The two helpers turn a group of controls
// into a string with one character per control, in list order, so one comparison checks the whole
// group and a failure shows which position differs.
class PageRules : public ::testing::Test {
protected:
    DialogMachine m;

    // isEnabled() is also false when a parent widget is disabled, so a '-' can come from the
    // control itself or from the page around it.
    static QString States(std::initializer_list<QWidget *> controls) {
        QString s;
        for (QWidget *w : controls)
            s += w->isEnabled() ? QLatin1Char('E') : QLatin1Char('-');
        return s;
    }
    // Visibility is asked relative to the direct parent, so a control counts as shown even while
    // the form or its page is not on screen. Plain isVisible() would give '-' for everything on a
    // form that was never shown.
    static QString Shown(std::initializer_list<QWidget *> controls) {
        QString s;
        for (QWidget *w : controls)
            s += w->isVisibleTo(w->parentWidget()) ? QLatin1Char('V') : QLatin1Char('-');
        return s;
    }
};

} // namespace

TEST_F(PageRules, TrafficMonitorOptionsFollowTheMonitorAndTheReduction) {
    frmUserData *f = m.open();
    auto options = [f] {
        return States({f->cmbNetworkType, f->lblNetworkType, f->chkReduceNetwork, f->chkInternetIP});
    };
    auto reduce = [f] {
        return States({f->lblReduceNetwork, f->txtReduceNetwork, f->txtReduceNetworkStart, f->txtReduceNetworkStop,
                       f->lblBetween, f->lblAnd, f->lblHours});
    };
    // The reduction fields need both boxes: row {0, 1} keeps the reduction ticked, yet all seven
    // fields are off because the monitor is off. Value 2, the greyed state, counts as ticked for
    // the reduction, but not for the monitor, as the steps after the loop show.
    const struct {
        int monitor, reduce;
        const char *options, *reduceStates;
    } cases[] = {
        {1, 0, "EEEE", "-------"},
        {1, 1, "EEEE", "EEEEEEE"},
        {1, 2, "EEEE", "EEEEEEE"},
        {0, 1, "----", "-------"},
        {0, 0, "----", "-------"},
    };
    for (const auto &c : cases) {
        f->chkReduceNetwork->SetValue(c.reduce);
        f->chkTrafficMonitor->SetValue(c.monitor);
        // The handler is called by hand so that the rule runs in every row, also where the monitor
        // keeps the value of the row before, as in the first three.
        f->chkTrafficMonitor_Click();
        EXPECT_EQ(options(), QString(c.options)) << c.monitor << c.reduce;
        EXPECT_EQ(reduce(), QString(c.reduceStates)) << c.monitor << c.reduce;
    }
    // Greyed changes nothing, whatever the reduction says.
    f->chkReduceNetwork->SetValue(1);
    f->chkTrafficMonitor->SetValue(1);
    f->chkTrafficMonitor_Click();
    f->chkReduceNetwork->SetValue(0); // runs the rule: the reduction fields go
    EXPECT_EQ(reduce(), QString("-------"));
    // The fields are off at this point. If 2 counted as ticked, the next line would turn the seven
    // fields on; if it counted as unticked, the four options would go off. Both strings staying as
    // they were rules out either reading.
    f->chkTrafficMonitor->SetValue(2);
    f->chkReduceNetwork->SetValue(1);
    EXPECT_EQ(options(), QString("EEEE"));
    EXPECT_EQ(reduce(), QString("-------"));
    // The reduction's spin buttons are not the rule's.
    EXPECT_TRUE(f->udReduceNetwork->Control()->isEnabled());
}

TEST_F(PageRules, UpdateIntervalHourWindowAndRetryFollowTheirCheckBoxes) {
    frmUserData *f = m.open();
    auto interval = [f] { return States({f->txtTime, f->udTime->Control(), f->chkTimeLimit}); };
    auto hours = [f] {
        return States({f->txtTimeMin, f->txtTimeMax, f->udTimeMin->Control(), f->udTimeMax->Control()});
    };
    f->chkTimeLimit->SetValue(1);
    f->chkUpdate->SetValue(1);
    EXPECT_EQ(interval(), QString("EEE"));
    EXPECT_EQ(hours(), QString("EEEE"));

    // The hour window is still ticked here, so its fields go off because of the update box alone.
    // They need both boxes.
    f->chkUpdate->SetValue(0);
    EXPECT_EQ(interval(), QString("---"));
    EXPECT_EQ(hours(), QString("----"));

    // Back on with the hour window unticked: the window stays off.
    f->chkTimeLimit->SetValue(0);
    f->chkUpdate->SetValue(1);
    EXPECT_EQ(interval(), QString("EEE"));
    EXPECT_EQ(hours(), QString("----"));
    f->chkTimeLimit->SetValue(1);
    EXPECT_EQ(hours(), QString("EEEE"));
    // This follows the value 1, so it shows that greying the box does not switch the hour fields
    // off.
    f->chkTimeLimit->SetValue(2);
    EXPECT_EQ(hours(), QString("EEEE"));

    f->chkUpdateRetry->SetValue(0);
    EXPECT_EQ(States({f->txtRetry, f->udRetry->Control()}), QString("--"));
    f->chkUpdateRetry->SetValue(1);
    EXPECT_EQ(States({f->txtRetry, f->udRetry->Control()}), QString("EE"));
}

// The values are stored before the form opens and no click handler is called here, so the states
// below can only come from the opening itself. Each stored value should give the same result as
// setting the control by hand in the other tests; TrayIcon 2, for example, gives "E-EE" in both
// places.
TEST_F(PageRules, TheOpeningAppliesTheRulesToTheStoredValues) {
    m.store("TrafficMonitor", "0");
    m.store("Update", "1");
    m.store("TimeLimit", "0");
    m.store("UpdateRetry", "0");
    m.store("TrayIcon", "2");
    m.store("GraphStyle", "2", "Graph");
    m.store("WarningDisconnect", "0", "Warning");
    frmUserData *f = m.open();
    EXPECT_EQ(States({f->chkReduceNetwork, f->chkInternetIP, f->txtReduceNetwork}), QString("---"));
    // Update 1 enables the interval and the hour check box, TimeLimit 0 keeps both hour boxes off,
    // and UpdateRetry 0 does the same for the retry box.
    EXPECT_EQ(States({f->txtTime, f->chkTimeLimit, f->txtTimeMin, f->txtTimeMax, f->txtRetry}), QString("EE---"));
    EXPECT_EQ(States({f->chkTrayUpload, f->chkTrayDouble, f->lblColorBox, f->cmdColor}), QString("E-EE"));
    EXPECT_EQ(Shown({f->cmbGraphShow, f->cmbGraphScaleSize[0], f->cmbColor[2], f->cmbGraphOverHead}), QString("--VV"));
    DialogMachine::visit(f, "Warning");
    EXPECT_FALSE(f->chkShowWarning->isEnabled());
}

TEST_F(PageRules, TheDisconnectWarningNeedsTheDisconnection) {
    frmUserData *f = m.open();
    // Only the value 1 enables the warning. Greyed (2) counts as off here, unlike on the reduction
    // box, where it counts as ticked.
    for (const auto &[value, enabled] : {std::pair{1, true}, std::pair{0, false}, std::pair{2, false}}) {
        f->chkWarningDisconnect->SetValue(value);
        f->chkWarningDisconnect_Click();
        EXPECT_EQ(f->chkShowWarning->isEnabled(), enabled) << value;
    }
}

TEST_F(PageRules, TheGraphStyleChoosesTheGraphFields) {
    frmUserData *f = m.open();
    // The first four positions are the fields of styles 0 and 1, the last four those of style 2.
    // Style 2 comes first, so the next row has to bring the first group back and hide the second,
    // not just leave the form as it was.
    const struct {
        int style;
        const char *shown;
        const char *scaleCaption;
    } cases[] = {{2, "----VVVV", "Scale"}, {0, "VVVV----", "Downstream Scale"}, {1, "VVVV----", "Downstream Scale"}};
    for (const auto &c : cases) {
        f->cmbGraphStyle->setCurrentIndex(c.style);
        f->cmbGraphStyle_Click();
        EXPECT_EQ(Shown({f->lblGraph[1], f->cmbGraphShow, f->lblGraph[8], f->cmbGraphScaleSize[0], f->lblGraph[10],
                         f->cmbColor[2], f->lblGraph[11], f->cmbGraphOverHead}),
                  QString(c.shown))
            << c.style;
        // The '&' that marks a caption's shortcut letter is removed, so the comparison does not
        // depend on which letter carries it.
        EXPECT_EQ(f->lblGraph[9]->text().remove('&'), QString(c.scaleCaption)) << c.style;
    }
}

TEST_F(PageRules, TheTrayIconStyleChoosesItsOptions) {
    frmUserData *f = m.open();
    // The upload option belongs to styles 1 and 2, the double icon to style 1 alone, and the
    // colour box with its button to style 2 alone.
    const struct {
        int icon;
        const char *states; // upload, double, colour box, colour button
    } cases[] = {{0, "----"}, {1, "EE--"}, {2, "E-EE"}};
    for (const auto &c : cases) {
        f->cmbTrayIcon->setCurrentIndex(c.icon);
        f->cmbTrayIcon_Click();
        EXPECT_EQ(States({f->chkTrayUpload, f->chkTrayDouble, f->lblColorBox, f->cmdColor}), QString(c.states))
            << c.icon;
    }
}

TEST_F(PageRules, EachColourButtonEditsItsOwnSwatchAndCancelKeepsIt) {
    frmUserData *f = m.open();
    DialogMachine::visit(f, "DUColors");
    // The two cmdDUColor rows use different indexes, so a handler that ignored its index would
    // change the wrong swatch and fail one of them.
    const struct {
        std::function<void()> click;
        settings::ColorBox *box;
    } cases[] = {
        {[f] { f->cmdBackColor_Click(); }, f->lblBackColor},
        {[f] { f->cmdColor_Click(); }, f->lblColorBox},
        {[f] { f->cmdScaleColor_Click(); }, f->lblScaleColor},
        {[f] { f->cmdDUColor_Click(0); }, f->lblTrayColor[0]},
        {[f] { f->cmdDUColor_Click(3); }, f->lblTrayColor[3]},
    };
    for (const auto &c : cases) {
        const int32_t before = c.box->BackColor();
        // The answerer has to be in place before the click: the colour dialog is modal, and the
        // swatch is read as soon as the click returns.
        ModalAnswerer cancel;
        cancel.add([](QWidget *w) {
            auto *d = qobject_cast<QColorDialog *>(w);
            if (d)
                d->reject();
            return d != nullptr;
        });
        c.click();
        EXPECT_TRUE(cancel.done());
        EXPECT_EQ(c.box->BackColor(), before);

        QColor seen;
        ModalAnswerer choose;
        choose.add([&seen](QWidget *w) {
            auto *d = qobject_cast<QColorDialog *>(w);
            if (!d)
                return false;
            seen = d->currentColor();
            d->setCurrentColor(QColor(0x12, 0x34, 0x56));
            d->accept();
            return true;
        });
        c.click();
        EXPECT_EQ(seen, vb::ColorFromLong(before)); // the dialog starts from the swatch
        // The colour is a long with red in the lowest byte, so red 0x12, green 0x34 and blue 0x56
        // give 0x563412, the reverse of the usual RGB notation.
        EXPECT_EQ(c.box->BackColor(), 0x563412);
    }
}

TEST_F(PageRules, BrowsingPutsAnExistingChosenFileIntoItsPathBox) {
    frmUserData *f = m.open();
    DialogMachine::visit(f, "PremiumOptions");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString stats = dir.path() + "/Stats.dat";
    QFile file(stats);
    // The file is really created, because the dialog is to accept the name of an existing file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();

    const QString before = f->txtPath[0]->text();
    ModalAnswerer cancel;
    cancel.add([](QWidget *w) {
        auto *d = qobject_cast<QFileDialog *>(w);
        if (d)
            d->reject();
        return d != nullptr;
    });
    f->cmdBrowse_Click(0);
    EXPECT_EQ(f->txtPath[0]->text(), before);

    QStringList filters;
    ModalAnswerer choose;
    choose.add([&](QWidget *w) {
        auto *d = qobject_cast<QFileDialog *>(w);
        if (!d)
            return false;
        filters = d->nameFilters();
        d->setDirectory(dir.path());
        d->selectFile(stats);
        // QFileDialog declares accept() as protected, while it is public in QDialog. The call
        // through the base class compiles and, being virtual, still runs the file dialog's own
        // version.
        static_cast<QDialog *>(d)->accept();
        return true;
    });
    f->cmdBrowse_Click(0);
    EXPECT_EQ(f->txtPath[0]->text(), stats);
    // Exactly one filter is offered, so there is no entry for other kinds of file.
    ASSERT_EQ(filters.size(), 1);
    EXPECT_TRUE(filters[0].startsWith("Stats.dat File (Stats.dat)")) << filters[0].toStdString();
    // The second path box still holds its stored setting: index 0 changed only its own box.
    EXPECT_EQ(f->txtPath[1]->text(), core::ctx().settings.NewsLeecherPath);
}

TEST_F(PageRules, TheMailServerPanelChecksItsFieldsInOrder) {
    frmUserData *f = m.open();
    DialogMachine::visit(f, "Warning");
    QWidget *panel = f->picSettings[6];
    f->txtSMTPServer->clear();
    f->txtSMTPPort->clear();
    f->txtSMTPEmail->clear();
    f->cmdSMTPConfigure_Click();
    EXPECT_TRUE(panel->isVisibleTo(f));
    EXPECT_EQ(panel->x(), settingstest::PageColumn(f));
    EXPECT_FALSE(f->picSettings[16]->isEnabled()); // the covered page takes no focus

    // Each row fills in one more field, so the error moves from the server to the port to the
    // address. In the first row all three are empty and only the server is named, which fixes the
    // order of the checks.
    const struct {
        const char *server, *port, *mail, *error;
        bool closes;
    } steps[] = {
        {"", "", "", "Enter a mail server.", false},
        {"mail.example.org", "", "", "Enter a port number.", false},
        {"mail.example.org", "x", "", "Enter a valid email address.", false},
        {"mail.example.org", "x", "me", "Enter a valid email address.", true}, // the text stays after success
    };
    for (const auto &s : steps) {
        f->txtSMTPServer->setText(s.server);
        f->txtSMTPPort->setText(s.port);
        f->txtSMTPEmail->setText(s.mail);
        f->cmdSMTPSave_Click();
        EXPECT_EQ(f->lblSMTPError->text(), QString(s.error)) << s.server << s.port << s.mail;
        EXPECT_EQ(panel->isVisibleTo(f), !s.closes);
    }
    EXPECT_TRUE(f->picSettings[16]->isEnabled());

    // Cancel keeps what was typed, and the save writes it.
    f->cmdSMTPConfigure_Click();
    // This name differs from the one used in the steps above, so the stored value can only come
    // from the text typed before Cancel.
    f->txtSMTPServer->setText("smtp.example.net");
    f->cmdSMTPCancel_Click();
    EXPECT_FALSE(panel->isVisibleTo(f));
    f->cmdSave_Click();
    EXPECT_EQ(m.stored("SMTPServer", "SMTP"), QString("smtp.example.net"));
}

TEST_F(PageRules, TheHourSpinButtonsFollowTheTypedHours) {
    frmUserData *f = m.open();
    f->txtTimeMin->setText("7");
    EXPECT_EQ(f->udTimeMin->Value(), 7);
    // The arrows take the nearest whole hour: 20.6 gives 21, where cutting off the fraction would
    // give 20.
    f->txtTimeMax->setText("20.6");
    EXPECT_EQ(f->udTimeMax->Control()->Position(), 21);
    f->txtTimeMin->setText("30"); // beyond the range: the arrows stay
    EXPECT_EQ(f->udTimeMin->Control()->Position(), 7);
    EXPECT_EQ(f->txtTimeMin->text(), QString("30"));
    f->txtTimeMin->setText("-5");
    EXPECT_EQ(f->udTimeMin->Control()->Position(), 7);
}

TEST_F(PageRules, NumberBoxesTakeOnlyDigitsFromTheKeyboardAndFromPasting) {
    frmUserData *f = m.open();
    DialogMachine::visit(f, "Warning");
    f->show();
    f->activateWindow();
    // Keyboard focus takes effect only in an active window, so the typing below has to wait for
    // it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f, 30000));
    for (QLineEdit *box : {static_cast<QLineEdit *>(f->txtTime), static_cast<QLineEdit *>(f->txtWarningTotal),
                           static_cast<QLineEdit *>(f->txtWarningUpstream),
                           static_cast<QLineEdit *>(f->txtWarningNetwork)}) {
        box->setText("12");
        box->setFocus();
        box->setCursorPosition(2);
        // The cursor stands behind "12", and of these six keys only the 3 gets through, which
        // gives "123". Backspace must still work, although it is not a digit.
        QTest::keyClicks(box, "a3-,.b");
        EXPECT_EQ(box->text(), QString("123")) << box->objectName().toStdString();
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_EQ(box->text(), QString("12"));
        QApplication::clipboard()->setText("4x5 6");
        // Pasting keeps the digits and drops the rest: "4x5 6" becomes "456", added behind "12".
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box->text(), QString("12456")) << box->objectName().toStdString();
        QApplication::clipboard()->setText("abc");
        // paste() is not virtual and is called through a QLineEdit pointer, so the filter has to
        // work without overriding it. Text with no digits leaves the box as it was.
        box->paste();
        EXPECT_EQ(box->text(), QString("12456"));
    }
    // The program's own text is shown as stored.
    f->txtWarningTotal->setText("1,5 GB");
    EXPECT_EQ(f->txtWarningTotal->text(), QString("1,5 GB"));
}
