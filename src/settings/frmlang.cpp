/*
 * Leads a new user through language, provider, account, the consumers' association and the closing
 * page, then stores the answers and starts the main window. All pages exist from the constructor
 * on; ShowStep brings one into view and writes its number to the "Tag" property, and cmdNext_Click
 * reads that number to decide what follows. The answers stay in the controls until finish stores
 * them, so closing the window earlier keeps nothing. Form_Load must fill the lists before the
 * first ShowStep, which takes the language from them.
 */
#include "settings/frmlang.h"

#include "base/values.h"
#include "core/hosts.h"
#include "core/provider_catalogue.h"
#include "core/regkeys.h"
#include "lang/lang_wizard.h"
#include "lang/language.h"
#include "lang/language_id.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/startup.h"
#include "platform/registry.h"
#include "providers/provider_combos.h"
#include "settings/account_page.h"
#include "ui/appearance.h"
#include "ui/dialog_keys.h"
#include "ui/defaultbrowser.h"
#include "ui/velnorbutton.h"
#include "ui/fonts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>

namespace settings {

namespace {

const QString kAccount = QStringLiteral("Account");

// The consumers' association's site: the role's value in section "Hosts",
// else this host.
constexpr const char *kAssociationRole = "AssociationSite";
constexpr const char *kAssociationHost = "www.telecomklanten.example";

// The packs the account of a provider (its list name) names, as its account
// page lists them: the pack list's key, or nullptr for none.
const char *TypeListOf(const QString &provider) {
    // A name the catalogue does not hold counts as having no packs.
    const core::ProviderEntry *p = core::ProviderByListName(provider);
    return p ? p->account.packList : nullptr;
}

// Whether a provider (its list name) serves Belgium: its customers are shown
// the consumers' association.
bool IsBelgian(const QString &provider) {
    // An unknown name counts as not Belgian, so its user goes from the account straight to the
    // last step.
    const core::ProviderEntry *p = core::ProviderByListName(provider);
    return p && p->country == core::Country::Belgium;
}

// The language of an entry of the language list.
lang::Language LanguageOfEntry(const QString &entry) {
    // These spellings must match the entries Form_Load adds. English has no test of its own: it is
    // what any other text gives, an empty choice included.
    if (entry == QStringLiteral("Nederlands"))
        return lang::Language::NL;
    if (entry == QStringLiteral("Français"))
        return lang::Language::FR;
    if (entry == QStringLiteral("Deutsch"))
        return lang::Language::DE;
    return lang::Language::EN;
}

QString AssociationUrl(const QString &path) {
    const QString url = core::HostUrl(QLatin1String(kAssociationRole), path);
    // The built-in host steps in only when the role gives no address; the path is the same either
    // way.
    return url.isEmpty() ? QStringLiteral("https://") + QLatin1String(kAssociationHost) + path : url;
}

// Twips to pixels for positions.
constexpr int Px(int twips) { return twips / 15; }
constexpr int kShownLeft = 120;
constexpr int kHiddenLeft = -20000;

QLabel *MakeLabel(QWidget *parent, const char *name, const QRect &geometry, bool wrap) {
    auto *label = new QLabel(parent);
    // The object name is more than a label for debugging: setCaption finds the control by it, so
    // it must match the name in the wizard's text rows.
    label->setObjectName(QLatin1String(name));
    // Plain text keeps Qt from taking a caption that looks like markup for rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(geometry);
    return label;
}

ui::VelnorButton *MakeButton(QWidget *parent, const char *name, const QRect &geometry) {
    auto *button = new ui::VelnorButton(parent, QLatin1String(name));
    button->ApplyWindowDesign();
    button->setGeometry(geometry);
    return button;
}

QPixmap AssociationLogo() {
    QPixmap logo(64, 64);
    // A new pixmap has undefined contents, so it is cleared before the circle and the letter shape
    // are drawn.
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4e, 0x9a));
    p.drawEllipse(2, 2, 60, 60);
    p.setBrush(Qt::white);
    p.drawRect(18, 18, 28, 8);
    p.drawRect(28, 18, 8, 30);
    return logo;
}

} // namespace

// Builds every page and button at once, gives them English texts, wires the buttons and enters the
// window among the loaded forms. The lists stay empty and no step is chosen until Form_Load.
frmLang::frmLang(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmLang"));
    ui::UseWindowFont(this);
    setProperty("Tag", QString());
    setFixedSize(480, 372);
    ui::OfferNoMaximize(this, true);
    ui::InstallDialogKeys(this);

    // The pages all lie on the same spot, so only one may be visible at a time; ShowStep sees to
    // that.
    for (int i = 0; i < kPanels; ++i) {
        picSetting[i] = new QWidget(this);
        picSetting[i]->setObjectName(QStringLiteral("picSetting_%1").arg(i));
        picSetting[i]->setGeometry(Px(kShownLeft), 8, 464, 300);
    }

    // 0: language.
    lblLanguage = MakeLabel(picSetting[0], "lblLanguage", QRect(8, 8, 448, 20), false);
    cmbLanguage = new QComboBox(picSetting[0]);
    cmbLanguage->setObjectName(QStringLiteral("cmbLanguage"));
    cmbLanguage->setGeometry(8, 34, 200, 24);
    // As the label's buddy the box gets the keyboard when an access key in the label's text is
    // pressed.
    lblLanguage->setBuddy(cmbLanguage);

    // 1: provider.
    lblProviderEnter = MakeLabel(picSetting[1], "lblProviderEnter", QRect(8, 8, 448, 40), true);
    cmbProviders = new QComboBox(picSetting[1]);
    cmbProviders->setObjectName(QStringLiteral("cmbProviders"));
    cmbProviders->setGeometry(8, 54, 260, 24);
    lblProviderEnter->setBuddy(cmbProviders);

    // 2: account.
    lblAccountEnter = MakeLabel(picSetting[2], "lblAccountEnter", QRect(8, 8, 448, 40), true);
    lblLogin = MakeLabel(picSetting[2], "lblLogin", QRect(8, 58, 100, 22), false);
    txtLogin = new QLineEdit(picSetting[2]);
    txtLogin->setObjectName(QStringLiteral("txtLogin"));
    txtLogin->setGeometry(112, 56, Px(2775), 24);
    lblLogin->setBuddy(txtLogin);
    lblPassword = MakeLabel(picSetting[2], "lblPassword", QRect(8, 88, 100, 22), false);
    txtPassword = new QLineEdit(picSetting[2]);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setGeometry(112, 86, Px(2775), 24);
    txtPassword->setEchoMode(QLineEdit::Password);
    lblPassword->setBuddy(txtPassword);
    lblTypeEnter = MakeLabel(picSetting[2], "lblTypeEnter", QRect(8, 122, 448, 20), true);
    cmbType = new QComboBox(picSetting[2]);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    cmbType->setGeometry(8, 146, 260, 24);
    lblTypeEnter->setBuddy(cmbType);

    // 3: consumers' association.
    imgLogo = new QLabel(picSetting[3]);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setGeometry(8, 8, 64, 64);
    imgLogo->setPixmap(AssociationLogo());
    lblPUB[0] = MakeLabel(picSetting[3], "lblPUB_0", QRect(80, 8, 376, 92), true);
    lblPUB[1] = MakeLabel(picSetting[3], "lblPUB_1", QRect(8, 106, 448, 186), true);

    // 4: terms and donation.
    lblDisclaimer = MakeLabel(picSetting[4], "lblDisclaimer", QRect(8, 8, 448, 22), false);
    lblDisclaimer->setFont(ui::DesignFont(QStringLiteral("MS Sans Serif"), 8 * 1.2, true));
    lblDonate = MakeLabel(picSetting[4], "lblDonate", QRect(8, 36, 448, 258), true);

    // Buttons.
    cmdBack = MakeButton(this, "cmdBack", QRect(264, 318, 100, 30));
    cmdBack->setFocusPolicy(Qt::NoFocus);
    cmdBack->setVisible(false);
    cmdSuscribe = MakeButton(this, "cmdSuscribe", QRect(8, 318, 120, 30));
    cmdInfo = MakeButton(this, "cmdInfo", QRect(136, 318, 120, 30));
    // Takes up the same area as the two buttons before it, so the steps show either this one or
    // those two.
    cmdDonate = MakeButton(this, "cmdDonate", QRect(8, 314, 300, 46));
    cmdNext = MakeButton(this, "cmdNext", QRect(372, 318, 100, 30));

    // Runs after the controls are made, because setCaption looks them up by name. The step and
    // association texts are replaced once a language is chosen; the fixed ones are set only here.
    for (const lang::WizardTextRow &row : lang::WizardFixedTexts())
        setCaption(row.control, row.index, row.texts.get(lang::Language::EN));
    for (const lang::WizardTextRow &row : lang::WizardStepTexts())
        setCaption(row.control, row.index, row.texts.get(lang::Language::EN));
    for (const lang::WizardTextRow &row : lang::WizardAssociationTexts())
        setCaption(row.control, row.index, row.texts.get(lang::Language::EN));

    // The keyboard walks the controls in the order they are read.
    QWidget *order[] = {cmbLanguage, cmbProviders, txtLogin, txtPassword, cmbType,
                        cmdSuscribe, cmdInfo,      cmdDonate, cmdNext};
    // setTabOrder links two controls at a time, so the chain is built pair by pair, each starting
    // where the last one ended.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(cmdNext, &ui::VelnorButton::Click, this, &frmLang::cmdNext_Click);
    connect(cmdDonate, &ui::VelnorButton::Click, this, &frmLang::cmdDonate_Click);
    connect(cmdInfo, &ui::VelnorButton::Click, this, &frmLang::cmdInfo_Click);
    connect(cmdSuscribe, &ui::VelnorButton::Click, this, &frmLang::cmdSuscribe_Click);

    // From here on OpenFirstRunWizard can find this window among the loaded forms and does not
    // make a second one.
    mainwindow::forms().add(this);
}

frmLang::~frmLang() = default;

void frmLang::setCaption(const char *control, int index, const QString &text) {
    // A row with an empty control name carries the window title.
    if (!*control) {
        setWindowTitle(text);
        return;
    }
    // "lblPUB" with index 1 becomes "lblPUB_1", as the constructor named it; a negative index
    // means the name stands alone.
    const QString name = index >= 0 ? QStringLiteral("%1_%2").arg(QLatin1String(control)).arg(index)
                                    : QString::fromLatin1(control);
    // When nothing has that name the result is null, both casts below give null, and the row has
    // no effect.
    QObject *target = findChild<QObject *>(name);
    if (auto *button = qobject_cast<ui::VelnorButton *>(target))
        button->SetCaption(text);
    else if (auto *label = qobject_cast<QLabel *>(target))
        label->setText(text);
}

void frmLang::Form_Load() {
    // The window is shown before it is centred, since its frame is counted in frameGeometry only
    // once it is on screen.
    show();
    if (QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Half of what the window leaves free goes on each side: a frame 480 wide on a screen 1920
        // wide starts at (1920 - 480) / 2 = 720. The screen's own offset is added for a second
        // monitor.
        move(area.x() + (area.width() - frameGeometry().width()) / 2,
             area.y() + (area.height() - frameGeometry().height()) / 2);
    }
    // Emptied first, so that loading the window again does not list the languages twice.
    cmbLanguage->clear();
    cmbLanguage->addItems({QStringLiteral("English"), QStringLiteral("Nederlands"), QStringLiteral("Français"),
                           QStringLiteral("Deutsch")});
    cmbLanguage->setCurrentIndex(0);
    providers::FillProviderCombo(*cmbProviders);
    // WizardLanguageIndex gives a position in the list above, so the order of those entries must
    // not change without it.
    cmbLanguage->setCurrentIndex(lang::WizardLanguageIndex());
    ShowStep(kStepLanguage);
    activateWindow();
}

// Moves the wizard to a step: puts away all pages, brings the wanted one back, notes the step,
// then sets the buttons and texts that belong to it and places the keyboard. Other code should
// change the step only through here, as page, "Tag" and buttons have to agree.
void frmLang::ShowStep(int step) {
    for (int i = 0; i < kPanels; ++i) {
        picSetting[i]->move(Px(kHiddenLeft), picSetting[i]->y());
        picSetting[i]->setVisible(false);
    }
    // A number outside the pages leaves none of them showing.
    if (step >= 0 && step < kPanels) {
        picSetting[step]->move(Px(kShownLeft), picSetting[step]->y());
        picSetting[step]->setVisible(true);
    }
    // This property is the only record of the current step; step() turns it back into a number.
    setProperty("Tag", QString::number(step));

    // Read anew at each step, as the language list keeps its choice while its page is hidden.
    const lang::Language language = LanguageOfEntry(cmbLanguage->currentText());
    switch (step) {
    case kStepLanguage:
        cmdNext->SetCaption(lang::WizardNextCaption());
        cmdSuscribe->setVisible(false);
        cmdInfo->setVisible(false);
        cmdBack->setVisible(false);
        cmdDonate->setVisible(false);
        break;
    case kStepProvider:
        // The language chosen now holds for the rest of the wizard.
        for (const lang::WizardTextRow &row : lang::WizardStepTexts())
            setCaption(row.control, row.index, row.texts.get(language));
        cmdSuscribe->setVisible(false);
        cmdInfo->setVisible(false);
        cmdBack->setVisible(false);
        cmdDonate->setVisible(false);
        break;
    case kStepAccount:
        cmdSuscribe->setVisible(false);
        cmdInfo->setVisible(false);
        cmdBack->setVisible(false);
        cmdDonate->setVisible(false);
        break;
    case kStepAssociation:
        // Goes first because it covers the area of the two buttons shown next.
        cmdDonate->setVisible(false);
        cmdSuscribe->setVisible(true);
        cmdInfo->setVisible(true);
        for (const lang::WizardTextRow &row : lang::WizardAssociationTexts())
            setCaption(row.control, row.index, row.texts.get(language));
        break;
    case kStepFinish:
        // Sets all three buttons itself, since this step can follow the provider, account or
        // association step.
        cmdSuscribe->setVisible(false);
        cmdInfo->setVisible(false);
        cmdDonate->setVisible(true);
        cmdNext->SetCaption(lang::WizardFinishCaption(language));
        break;
    default:
        // Leaves before the step is used as an index into the array of first fields.
        return;
    }

    // The keyboard starts on the step's first field.
    if (isVisible()) {
        // One entry for each page, in step order. The last two pages have no field to fill in, so
        // the keyboard goes to the Next button.
        QWidget *first[kPanels] = {cmbLanguage, cmbProviders, txtLogin, cmdNext, cmdNext};
        first[step]->setFocus(Qt::OtherFocusReason);
    }
}

int frmLang::step() const {
    return static_cast<int>(vb::Val(property("Tag").toString()));
}

// Decides the path: language, provider, account, then the association for Belgian providers, then
// the end. A local provider goes from the provider step straight to the end.
void frmLang::cmdNext_Click() {
    const QString provider = cmbProviders->currentText();
    switch (step()) {
    case kStepLanguage:
        ShowStep(kStepProvider);
        break;
    case kStepProvider:
        if (core::IsLocalProviderListName(provider)) {
            // No account to ask for.
            ShowStep(kStepFinish);
            break;
        }
        if (const char *types = TypeListOf(provider)) {
            // The pack list is filled before the page appears, so that it fits the provider just
            // chosen.
            providers::FillTypeCombo(*cmbType, QLatin1String(types));
            lblTypeEnter->setVisible(true);
            cmbType->setVisible(true);
        } else {
            // Label and box go together. finish applies the same TypeListOf test, so a pack left
            // in the hidden box is not stored.
            lblTypeEnter->setVisible(false);
            cmbType->setVisible(false);
        }
        ShowStep(kStepAccount);
        break;
    case kStepAccount:
        // A refusal breaks out without ShowStep: the page stays, with the keyboard in the field
        // that is too long.
        if (RefuseOverlongAccount(this, txtLogin, txtPassword,
                                  lang::VariableText(&core::LangTexts::TxtAccountTextTooLong,
                                                     LanguageOfEntry(cmbLanguage->currentText()))))
            break;
        ShowStep(IsBelgian(provider) ? kStepAssociation : kStepFinish);
        break;
    case kStepAssociation:
        ShowStep(kStepFinish);
        break;
    case kStepFinish:
        finish();
        break;
    default:
        break;
    }
}

// Stores the answers, applies the language and hands over to the main window. It runs once, from
// the last step, and ends with the wizard's own removal.
void frmLang::finish() {
    // Must be set before the close() below; closeEvent would otherwise take this for a cancelled
    // wizard.
    finishing_ = true;
    hide();
    // Lets the hiding take effect on screen before the work that follows keeps the event loop
    // waiting.
    QCoreApplication::processEvents();

    const QString provider = cmbProviders->currentText();
    const auto save = [](const QString &name, const QString &value) {
        core::SaveSetting(name, value, QString(), kAccount, platform::HKEY_CURRENT_USER);
    };
    // The pack is stored only for a provider that has packs; for others the setting is not
    // touched.
    if (TypeListOf(provider))
        save(QStringLiteral("Type"), cmbType->currentText());
    // The account is stored as typed; only its length was checked.
    save(QStringLiteral("Login"), core::ScrambleString(txtLogin->text()));
    // Login and password both go through ScrambleString, so whatever reads them has to undo that.
    save(QStringLiteral("Password"), core::ScrambleString(txtPassword->text()));
    // For a local provider, whose account page was passed over, the login and password above are
    // whatever the fields hold.
    save(QStringLiteral("Provider"), provider);

    const QString language = cmbLanguage->currentText();
    if (language == QStringLiteral("Français"))
        lang::ApplyLanguageFR(QString());
    else if (language == QStringLiteral("Nederlands"))
        lang::ApplyLanguageNL(QString());
    else if (language == QStringLiteral("English"))
        lang::ApplyLanguageEN(QString());
    else if (language == QStringLiteral("Deutsch"))
        lang::ApplyLanguageDE(QString());

    mainwindow::frmMain *mainWindow = mainwindow::forms().main();
    // Loaded only after the answers are stored and the language applied, so the window starts with
    // both in place.
    mainWindow->Form_Load();
    mainWindow->setEnabled(true);

    close();
    // Deletion waits for the event loop, because this runs inside a click of one of the wizard's
    // own buttons; deleting at once would destroy that button while its signal is still being
    // handled.
    deleteLater();
}

void frmLang::keyPressEvent(QKeyEvent *event) {
    // Key_Enter is the one on the number pad. Either key works as Next from a field that does not
    // use it itself.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && cmdNext->isVisible() && cmdNext->isEnabled()) {
        event->accept();
        cmdNext_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmLang::closeEvent(QCloseEvent *event) {
    event->accept();
    // finish closes the window itself and sees to the deletion, so nothing more is done here.
    if (finishing_)
        return;
    // The close box: nothing is stored and the main window stays unloaded.
    // The wizard unloads, and with the last window the program ends.
    deleteLater();
    // Only looks for an existing main window, since creating one just to ask whether it is loaded
    // would be wrong at this point.
    const mainwindow::frmMain *mainWindow = mainwindow::forms().mainIfCreated();
    // The process ends only when no main window is loaded; with one running, closing the wizard
    // removes just the wizard.
    if (!mainWindow || !mainWindow->isLoaded())
        mainwindow::forms().endProcess(0);
}

// The three addresses are worked out at each click, so they follow the host settings as they stand
// at that moment.
QString frmLang::DonateUrl() { return core::HostUrl(QStringLiteral("Server"), QStringLiteral("/donate/")); }
QString frmLang::AssociationHomeUrl() { return AssociationUrl(QStringLiteral("/")); }
QString frmLang::AssociationJoinUrl() { return AssociationUrl(QStringLiteral("/lid-worden/")); }

void frmLang::cmdDonate_Click() { ui::OpenUrlInBrowser(DonateUrl()); }
void frmLang::cmdInfo_Click() { ui::OpenUrlInBrowser(AssociationHomeUrl()); }
void frmLang::cmdSuscribe_Click() { ui::OpenUrlInBrowser(AssociationJoinUrl()); }

frmLang *OpenFirstRunWizard() {
    // A wizard already loaded is shown again without Form_Load, which would empty the language
    // list and return to the first step. Thus a repeated call leaves the user's place as it was.
    for (QWidget *w : mainwindow::forms().loaded()) {
        if (auto *wizard = qobject_cast<frmLang *>(w)) {
            wizard->show();
            return wizard;
        }
    }
    auto *wizard = new frmLang;
    wizard->Form_Load();
    return wizard;
}

void RegisterFirstRunWizard() {
    // The start-up code gets a function to call and needs no knowledge of this class. The lambda
    // drops the returned pointer, so the wizard looks after its own lifetime with deleteLater.
    mainwindow::SetFirstRunWizard([] { OpenFirstRunWizard(); });
}

} // namespace settings
