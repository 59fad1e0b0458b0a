// The first-run wizard: language, provider, account, the consumers'
// association page for Belgian providers, terms and finish. Finishing stores
// the account and the language and loads the main window; the close box
// stores nothing.
#pragma once

#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
namespace ui { class VelnorButton; }

namespace settings {

class frmLang : public QWidget {
    Q_OBJECT
public:
    // The steps, also the panels' indexes.
    static constexpr int kStepLanguage = 0;
    static constexpr int kStepProvider = 1;
    static constexpr int kStepAccount = 2;
    static constexpr int kStepAssociation = 3;
    static constexpr int kStepFinish = 4;
    static constexpr int kPanels = 5;

    explicit frmLang(QWidget *parent = nullptr);
    ~frmLang() override;

    // Shows and centres the window, fills the lists, preselects the user's
    // language and shows the first step.
    void Form_Load();
    // Shows one step (0 to 4); the window's "Tag" holds it as text.
    void ShowStep(int step);
    // Advances, or finishes on the last step.
    void cmdNext_Click();
    void cmdDonate_Click();
    void cmdInfo_Click();
    void cmdSuscribe_Click();

    // The addresses the three link buttons open.
    static QString DonateUrl();
    static QString AssociationHomeUrl();
    static QString AssociationJoinUrl();

    // Controls (panels are picSetting_0 .. picSetting_4, lblPUB_0 and lblPUB_1).
    QWidget *picSetting[kPanels] = {};
    QLabel *lblLanguage = nullptr;
    QComboBox *cmbLanguage = nullptr;
    QLabel *lblProviderEnter = nullptr;
    QComboBox *cmbProviders = nullptr;
    QLabel *lblAccountEnter = nullptr, *lblLogin = nullptr, *lblPassword = nullptr, *lblTypeEnter = nullptr;
    QLineEdit *txtLogin = nullptr, *txtPassword = nullptr;
    QComboBox *cmbType = nullptr;
    QLabel *imgLogo = nullptr;
    QLabel *lblPUB[2] = {};
    QLabel *lblDisclaimer = nullptr, *lblDonate = nullptr;
    ui::VelnorButton *cmdNext = nullptr, *cmdDonate = nullptr, *cmdInfo = nullptr, *cmdSuscribe = nullptr,
                     *cmdBack = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    // Enter that no control took presses Next.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setCaption(const char *control, int index, const QString &text);
    void finish();
    int step() const;

    bool finishing_ = false;
};

// The wizard of the current window registry: the loaded one, or a new one,
// loaded (and so shown).
frmLang *OpenFirstRunWizard();

// Lets the start open the wizard (sets the hook of the current window registry).
void RegisterFirstRunWizard();

} // namespace settings
