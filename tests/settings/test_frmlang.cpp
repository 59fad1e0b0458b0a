// The first-run wizard on the offscreen platform over a real store in a
// temporary folder: its steps for each kind of provider, what Finish stores
// and opens, the close box, the keyboard, the link buttons and the start-up
// choice between the wizard and the main window.
#include "base/codepage.h"
#include "core/context.h"
#include "core/lang_texts.h"
#include "core/provider_catalogue.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "lang/lang_wizard.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/startup.h"
#include "platform/registry.h"
#include "providers/provider_combos.h"
#include "settings/account_page.h"
#include "settings/frmlang.h"
#include "support/storedump.h"
#include "support/tempenv.h"
#include "ui/velnorbutton.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <optional>

using settings::frmLang;

namespace {

// The key that core::SaveSetting writes for the section "Account" under HKEY_CURRENT_USER.
// Language is saved with the section "-1" and lies one key higher.
const QString kAccountKey = "Software\\Vondrel\\Account";

// Captions carry & marks for their access keys, so a comparison with plain text goes through these
// overloads: a button gives its Caption(), a label its text(). A doubled && comes out as one &.
QString Shown(const QString &caption) { return lang::WithoutAccessKeyMarks(caption); }
QString Shown(const ui::VelnorButton *button) { return Shown(button->Caption()); }
QString Shown(const QLabel *label) { return Shown(label->text()); }

bool WriteFile(const QString &path, const QByteArray &text, bool executable = false) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(text);
    f.close();
    // The owner's execute bit is added to the permissions the file got when created. The shell
    // script for the fake browser needs it to be started through PATH.
    if (executable)
        f.setPermissions(f.permissions() | QFile::ExeOwner);
    return true;
}

// Runs the real wizard over a store in a temporary folder. A test sets the locale or a fresh store
// first, then calls open(), walks with next() and reads step() and shownPanel(). Table tests call
// freshStore() for a case that must not see what an earlier one stored.
class WizardTest : public ::testing::Test {
protected:
    // The locale has to be in place before a wizard opens, because the language preselected on the
    // first step follows it.
    void SetUp() override {
        setLocale("en_US.UTF-8");
        installFakeBrowser();
        context = std::make_unique<core::ScopedContext>(env.registryPath());
        // The program's request to end is recorded in endedWith, so that a test can check for it
        // and go on running.
        mainwindow::forms().endProcess = [this](int code) { endedWith = code; };
    }
    // The context goes first, because its store lies in the folder that the environment owns.
    void TearDown() override {
        context.reset();
        caseEnv.reset();
    }

    // The session's locale for messages.
    void setLocale(const QString &locale) {
        // LANGUAGE outranks the LC_ variables when a program looks up its message language, so a
        // value from the developer's session could override the case. LC_MESSAGES and LANG matter
        // when the locale is empty, since the lookup then falls through to them.
        env.setEnv("LANGUAGE", QString());
        env.setEnv("LC_MESSAGES", QString());
        env.setEnv("LANG", QString());
        env.setEnv("LC_ALL", locale);
    }

    // A default browser that only writes down the address it was given, so
    // that no test ever starts a real one.
    void installFakeBrowser() {
        const QString root = env.root();
        QDir(root).mkpath("bin");
        QDir(env.dataHome()).mkpath("applications");
        // The fake's folder comes first in PATH, ahead of programs installed on the machine, while
        // the rest of PATH stays usable for the sh and mv that the script needs.
        env.setEnv("PATH", root + "/bin:" + qEnvironmentVariable("PATH"));
        env.setEnv("XDG_DATA_DIRS", root + "/nodata");
        env.setEnv("XDG_CONFIG_DIRS", root + "/noconfig");
        // Openers such as xdg-open read these variables to choose a desktop's own launcher or a
        // named browser. With them cleared, the choice falls to the MIME default written below.
        for (const char *v : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION",
                              "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "DISPLAY", "BROWSER"})
            env.setEnv(v, QString());
        env.setEnv("WIZARD_BROWSER_LOG", browserLog());
        // The script writes to a side file and renames it. The log therefore appears complete in
        // one step, and openedAddress(), which waits for the file to exist, can't read half an
        // address.
        ASSERT_TRUE(WriteFile(root + "/bin/wizardbrowser",
                              "#!/bin/sh\n"
                              "printf '%s' \"$1\" > \"$WIZARD_BROWSER_LOG.part\"\n"
                              "mv \"$WIZARD_BROWSER_LOG.part\" \"$WIZARD_BROWSER_LOG\"\n",
                              true));
        ASSERT_TRUE(WriteFile(env.dataHome() + "/applications/wizardbrowser.desktop",
                              "[Desktop Entry]\nType=Application\nName=Browser\nExec=wizardbrowser %u\n"));
        // The handler for text/html is the desktop entry written just above. Its %u hands the
        // address to the script as the single argument $1.
        ASSERT_TRUE(WriteFile(env.configHome() + "/mimeapps.list",
                              "[Default Applications]\ntext/html=wizardbrowser.desktop\n"));
    }
    QString browserLog() const { return env.root() + "/browser-address"; }
    // The address the browser was started with (waits for the process).
    QString openedAddress() {
        // The browser is a separate process, so its log turns up some time after the click. An
        // empty result means that no address arrived within 30 seconds.
        QFile f(browserLog());
        if (!QTest::qWaitFor([&] { return f.exists(); }, 30000))
            return QString();
        f.open(QIODevice::ReadOnly);
        const QString address = QString::fromUtf8(f.readAll());
        f.close();
        // Removing the log lets the next call wait for its own click instead of reading the
        // address of the previous one.
        f.remove();
        return address;
    }

    // The QPointer becomes null when the window is destroyed, which is how tests see that the
    // wizard is really gone. While a wizard is open, another open returns that same window.
    frmLang *open() {
        frmLang *w = settings::OpenFirstRunWizard();
        wizard = w;
        return w;
    }

    // The wizard keeps its current step as text in the property "Tag". An unset or non-numeric Tag
    // would also read as 0 here, so the tests of a freshly opened wizard compare the text "0"
    // itself.
    int step(const frmLang *w) const { return w->property("Tag").toString().toInt(); }

    // The visible panel (and the hidden ones out of sight).
    int shownPanel(const frmLang *w) const {
        // Returns the index of the visible panel, or -1 if there is none. It also checks the
        // layout rule on the way: the visible panel stands at x 8 and a hidden one is parked at
        // -1333.
        int shown = -1;
        for (int i = 0; i < frmLang::kPanels; ++i) {
            if (w->picSetting[i]->isVisible()) {
                EXPECT_EQ(shown, -1) << "two panels shown";
                shown = i;
                EXPECT_EQ(w->picSetting[i]->x(), 8);
            } else {
                EXPECT_EQ(w->picSetting[i]->x(), -1333) << "panel " << i;
            }
        }
        return shown;
    }

    // A real click at a point inside the button, handled before the call returns, so step() can be
    // read straight after it. On the last step the same button is Finish.
    void next(frmLang *w) { QTest::mouseClick(w->cmdNext, Qt::LeftButton, {}, QPoint(10, 10)); }

    // Reads the rows from the store's file rather than through the context. The first two parts of
    // a row's key are the hive and the key path, and rows outside the account key are dropped.
    testsupport::StoreRows accountRows() const {
        testsupport::StoreRows out;
        for (const auto &[k, v] : testsupport::StoreReader(storePath()).rows())
            if (std::get<0>(k) == "HKCU" && std::get<1>(k) == kAccountKey)
                out[k] = v;
        return out;
    }
    // Reads through the current context. The text "(missing)" keeps an absent value apart from one
    // stored empty.
    QString stored(const QString &key, const QString &name) const {
        return core::ctx().registry().getString(platform::HKEY_CURRENT_USER, key, name).value_or("(missing)");
    }

    // A value of the account stored scrambled; an empty text is stored as
    // the store's blank.
    void expectScrambled(const QString &name, const QString &typed) const {
        // The raw text as it lies in the store, before any unscrambling.
        const QString raw = stored(kAccountKey, name);
        if (typed.isEmpty()) {
            EXPECT_EQ(raw, " ") << qPrintable(name);
            return;
        }
        // (The scrambler passes characters outside the code page unchanged.)
        if (vb::FitsWindows1252(typed)) {
            EXPECT_NE(raw, typed) << qPrintable(name) << " stored in the clear";
        }
        // ScrambleString undoes itself: applied to the stored text it must give back what was
        // typed. For text outside the code page this round trip is the one check made.
        EXPECT_EQ(core::ScrambleString(raw), typed) << qPrintable(name);
    }

    // A fresh store (and window registry) for one case of a table.
    void freshStore() {
        // Takes down the old context before the folder its store lies in, then builds the new pair
        // in the opposite order. A wizard from the previous case should be deleted before this is
        // called.
        context.reset();
        caseEnv.reset();
        caseEnv = std::make_unique<testsupport::TempEnv>();
        context = std::make_unique<core::ScopedContext>(caseEnv->registryPath());
        // Set again for the new context. endedWith keeps its value, so a later check for -1 also
        // covers the cases that ran before.
        mainwindow::forms().endProcess = [this](int code) { endedWith = code; };
    }
    // Follows the context: the case's own folder once freshStore() has run, otherwise the
    // fixture's.
    QString storePath() const { return caseEnv ? caseEnv->registryPath() : env.registryPath(); }

    // The store left by writing exactly these account values and the language
    // by hand and then loading the main window, in a store of its own.
    static testsupport::StoreRows referenceStore(const std::map<QString, QString> &account, const QString &language) {
        // Declared outside the inner block so that the folder outlives the context. The rows are
        // read after the context is gone, and core::ctx() is then the caller's again.
        testsupport::TempEnv refEnv;
        {
            core::ScopedContext ref(refEnv.registryPath());
            // A request to end coming from the reference run must not reach the endedWith of the
            // test that called.
            mainwindow::forms().endProcess = [](int) {};
            // Just the given names are written. If the map has no "Type", the reference has no
            // such row, and a wizard that stored one would fail the comparison.
            for (const auto &[name, value] : account)
                core::SaveSetting(name, value, "", "Account", platform::HKEY_CURRENT_USER);
            // The section "-1" puts the value directly under the program's own key, where the
            // tests read Language back.
            core::SaveSetting("Language", language, "", "-1", platform::HKEY_CURRENT_USER);
            mainwindow::forms().main()->Form_Load();
        }
        return testsupport::StoreReader(refEnv.registryPath()).rows();
    }

    // The order of these members counts: they are destroyed from the bottom up, so the context
    // would go before either folder even without TearDown().
    testsupport::TempEnv env;
    std::unique_ptr<testsupport::TempEnv> caseEnv;
    std::unique_ptr<core::ScopedContext> context;
    QPointer<frmLang> wizard;
    // -1 means that nothing asked the program to end; the close box gives 0.
    int endedWith = -1;
};

} // namespace

TEST_F(WizardTest, OpensCentredOnTheLanguageStepWithTheUserLanguagePreselected) {
    // The language part of the locale decides, not the country: de_CH selects Deutsch, while rm_CH
    // falls back to English. Encoding suffixes make no difference, and a language the wizard
    // doesn't offer, "C" or an empty locale gives English too.
    struct Case {
        const char *locale;
        const char *selected;
    } cases[] = {
        {"nl_BE.UTF-8", "Nederlands"}, {"nl_NL", "Nederlands"}, {"fr_BE.UTF-8", "Français"}, {"fr_CA", "Français"},
        {"de_CH.UTF-8", "Deutsch"},    {"de_AT", "Deutsch"},    {"en_GB.UTF-8", "English"},  {"es_ES.UTF-8", "English"},
        {"pt_BR", "English"},          {"rm_CH", "English"},    {"C", "English"},            {"", "English"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        setLocale(c.locale);
        frmLang *w = open();
        EXPECT_TRUE(w->isVisible());
        const QRect screen = w->screen()->geometry();
        // QRect::center() rounds to whole pixels, so an odd difference between the screen's and
        // the window's width can leave the two centres one pixel apart.
        EXPECT_NEAR(w->frameGeometry().center().x(), screen.center().x(), 1);
        EXPECT_NEAR(w->frameGeometry().center().y(), screen.center().y(), 1);
        ASSERT_EQ(w->cmbLanguage->count(), 4);
        EXPECT_EQ(w->cmbLanguage->itemText(0), "English");
        EXPECT_EQ(w->cmbLanguage->itemText(1), "Nederlands");
        EXPECT_EQ(w->cmbLanguage->itemText(2), "Français");
        EXPECT_EQ(w->cmbLanguage->itemText(3), "Deutsch");
        EXPECT_EQ(w->cmbLanguage->currentText(), c.selected);
        EXPECT_EQ(w->cmbProviders->count(), 27);
        EXPECT_EQ(w->cmbProviders->currentText(), "Telenet Belgium");
        EXPECT_EQ(w->property("Tag").toString(), "0");
        EXPECT_EQ(shownPanel(w), 0);
        // Expected in English for the Dutch, French and German locales as well: preselecting a
        // language doesn't yet change the texts of the first step.
        EXPECT_EQ(Shown(w->cmdNext), "Next");
        EXPECT_TRUE(w->cmdNext->isVisible());
        for (ui::VelnorButton *b : {w->cmdBack, w->cmdDonate, w->cmdInfo, w->cmdSuscribe})
            EXPECT_FALSE(b->isVisible()) << qPrintable(b->objectName());
        // A second open finds the same window.
        EXPECT_EQ(settings::OpenFirstRunWizard(), w);
        // Without this the next open() would return the same window, with the selection made for
        // the previous locale.
        delete w;
    }
}

// Each path through the wizard: the steps it shows, and what Finish leaves in
// the store and in the main window.
TEST_F(WizardTest, EachKindOfProviderTakesItsStepsAndFinishStoresTheAccount) {
    // A Belgian provider goes through steps 1, 2, 3, 4, a Dutch one skips the association step 3,
    // and "Other" goes from 1 straight to 4. The pack is a zero-based index into packs, so 9 picks
    // the tenth entry. A type of nullopt means that no "Type" value may be stored at all.
    struct Case {
        const char *name;
        const char *provider;
        const char *language;
        std::vector<int> steps;            // the steps shown, from the provider step on
        bool typeShown;
        std::vector<const char *> packs;   // the type list on the account step
        int pack;                          // the pack chosen
        const char *login;
        const char *password;
        std::optional<QString> type;       // the stored "Type"
        const char *languageCode;
        const char *providerKey;
    };
    const Case cases[] = {
        {"Belgian provider", "Telenet Belgium", "English", {1, 2, 3, 4}, false, {}, 0, "alice", "s3cret", std::nullopt,
         "EN", "Telenet"},
        {"Belgian provider without a type", "Skynet Belgium", "Français", {1, 2, 3, 4}, false, {}, 0, "bob", "bobpw",
         std::nullopt, "FR", "Skynet"},
        {"Dutch provider", "XS4All Netherlands", "Nederlands", {1, 2, 4}, false, {}, 0, "carol", "geheim",
         std::nullopt, "NL", "Xs4allnl"},
        {"Dutch provider with types", "Cistron Netherlands", "Deutsch", {1, 2, 4}, true,
         {"Cistron 512", "Cistron 1024", "Cistron 2048", "Cistron MAXX"}, 2, "dave", "xyzzy", QString("Cistron 2048"),
         "DE", "Cistron"},
        {"Belgian provider with types", "SurfADSL Belgium", "English", {1, 2, 3, 4}, true,
         {"Basic Pack", "Basic++ VOIP Pack", "Jumbo Pack", "Xpress Pack", "Games Pack", "Safe2Surf Pack", "KMO Pack",
          "Entertainment Pack", "Jumbo Pack 80 GB", "Jumbo Pack 100 GB"},
         9, "erin", "pass", QString("Jumbo Pack 100 GB"), "EN", "Surfadsl"},
        {"Chello with its first pack", "Chello Netherlands", "Nederlands", {1, 2, 4}, true,
         {"Starter", "Easy", "Light", "Classic", "Plus"}, 0, "fay", "zz", QString("Starter"), "NL", "Chellonl"},
        {"Other", "Other", "English", {1, 4}, false, {}, 0, "", "", std::nullopt, "EN", "Other"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshStore();

        frmLang *w = open();
        w->cmbLanguage->setCurrentText(c.language);
        next(w);
        // Recording starts after the first click, so the language step 0 is not part of the
        // expected lists.
        std::vector<int> seen{step(w)};
        EXPECT_EQ(shownPanel(w), 1);
        w->cmbProviders->setCurrentText(c.provider);
        ASSERT_EQ(w->cmbProviders->currentText(), c.provider);
        while (step(w) != 4) {
            next(w);
            seen.push_back(step(w));
            EXPECT_EQ(shownPanel(w), step(w));
            if (step(w) == 2) {
                EXPECT_EQ(w->cmbType->isVisible(), c.typeShown);
                EXPECT_EQ(w->lblTypeEnter->isVisible(), c.typeShown);
                if (c.typeShown) {
                    QStringList items;
                    for (int i = 0; i < w->cmbType->count(); ++i)
                        items << w->cmbType->itemText(i);
                    QStringList expected;
                    for (const char *p : c.packs)
                        expected << p;
                    EXPECT_EQ(items, expected);
                    // The list opens on its first entry. The case with pack 0 leaves it there,
                    // which shows that an untouched list still stores its first pack.
                    EXPECT_EQ(w->cmbType->currentIndex(), 0);
                    w->cmbType->setCurrentIndex(c.pack);
                }
                QTest::keyClicks(w->txtLogin, c.login);
                QTest::keyClicks(w->txtPassword, c.password);
            }
            if (step(w) == 3) {
                EXPECT_TRUE(w->cmdSuscribe->isVisible());
                EXPECT_TRUE(w->cmdInfo->isVisible());
                EXPECT_FALSE(w->cmdDonate->isVisible());
            }
            // A way out for a wizard that never reaches step 4: the loop stops at the sixth
            // recorded step, and the comparison of the steps then fails instead of the test
            // hanging.
            if (seen.size() > 5)
                break;
        }
        EXPECT_EQ(seen, c.steps);
        EXPECT_TRUE(w->cmdDonate->isVisible());
        EXPECT_FALSE(w->cmdSuscribe->isVisible());
        EXPECT_FALSE(w->cmdInfo->isVisible());
        EXPECT_FALSE(w->cmdBack->isVisible());
        // mainIfCreated() gives null while there is no main window, so the check itself doesn't
        // bring one into being.
        EXPECT_FALSE(mainwindow::forms().mainIfCreated());
        EXPECT_TRUE(accountRows().empty()) << "nothing is stored before Finish";

        next(w);   // Finish

        // Exactly the account's values, the login and password scrambled, and
        // the language: the store is the one these alone and the main
        // window's load leave.
        std::map<QString, QString> account{{"Provider", c.provider},
                                           {"Login", core::ScrambleString(c.login)},
                                           {"Password", core::ScrambleString(c.password)}};
        // Added just for providers with a type list. For the others a stray "Type" left by the
        // wizard shows up as an extra row below.
        if (c.type)
            account["Type"] = *c.type;
        // The whole store is compared, not just the account, so a value written anywhere else by
        // mistake fails here too.
        EXPECT_EQ(testsupport::StoreReader(storePath()).rows(), referenceStore(account, c.languageCode));
        EXPECT_EQ(stored(kAccountKey, "Provider"), c.provider);
        if (c.type) {
            EXPECT_EQ(stored(kAccountKey, "Type"), *c.type);
        }
        expectScrambled("Login", c.login);
        expectScrambled("Password", c.password);
        EXPECT_EQ(stored("Software\\Vondrel", "Language"), c.languageCode);

        // The main window is loaded for the new account, its first fetch due.
        mainwindow::frmMain *m = mainwindow::forms().mainIfCreated();
        ASSERT_TRUE(m);
        EXPECT_TRUE(m->isLoaded());
        EXPECT_TRUE(m->isEnabled());
        EXPECT_TRUE(m->tmrStart.isActive());
        const core::Context &ctx = core::ctx();
        EXPECT_EQ(ctx.settings.Provider, c.provider);
        EXPECT_EQ(ctx.settings.ProviderKey, c.providerKey);
        // The settings hold the plain text again after the load. For "Other" the login is stored
        // as the blank, a single space, and must come back as an empty string.
        EXPECT_EQ(ctx.settings.Login, c.login);
        EXPECT_EQ(ctx.settings.Password, c.password);
        EXPECT_EQ(ctx.settings.Language, c.languageCode);
        // Finishing closes the wizard without ending the program, unlike its close box.
        EXPECT_EQ(endedWith, -1);

        // The wizard is gone.
        ASSERT_TRUE(wizard);
        EXPECT_FALSE(wizard->isVisible());
        // Finish hides the window at once but deletes it through a posted event. No event loop
        // runs here to deliver that event, so it is sent by hand, and the QPointer then turns
        // null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(wizard);
    }
}

// Every provider of the list through the wizard: the account step asks for
// the type list the settings' account page lists for it (and none where the
// page shows none), Finish stores the pack chosen, the association step comes
// for a Belgian provider only, and the local provider asks for no account.
TEST_F(WizardTest, EveryListedProviderAsksForTheTypeListItsAccountPageLists) {
    const QStringList providers = core::ProviderListNames();
    ASSERT_FALSE(providers.isEmpty());
    for (const QString &provider : providers) {
        SCOPED_TRACE(provider.toStdString());
        freshStore();
        // What the account page shows: its type list, filled as it fills it.
        const settings::AccountLayout &page = settings::AccountLayoutOf(provider);
        QComboBox pageList;
        if (page.packList)
            providers::FillTypeCombo(pageList, QString::fromLatin1(page.packList));
        QStringList packs;
        // showType is tested in the loop's condition: a layout that names a pack list but doesn't
        // show it counts as having no packs.
        for (int i = 0; page.showType && i < pageList.count(); ++i)
            packs << pageList.itemText(i);
        const bool local = provider == QLatin1String("Other");
        // "Other" is tested first, then the ending " Belgium" adds step 3. A name with any other
        // ending gets 1, 2, 4.
        const std::vector<int> steps = local                           ? std::vector<int>{1, 4}
                                       : provider.endsWith(" Belgium") ? std::vector<int>{1, 2, 3, 4}
                                                                       : std::vector<int>{1, 2, 4};

        frmLang *w = open();
        next(w);
        std::vector<int> seen{step(w)};
        w->cmbProviders->setCurrentText(provider);
        ASSERT_EQ(w->cmbProviders->currentText(), provider);
        // The limit on the recorded steps ends the loop even if step 4 never comes, and the
        // comparison with the expected steps then reports it.
        while (step(w) != 4 && seen.size() < 5) {
            next(w);
            seen.push_back(step(w));
            if (step(w) != 2)
                continue;
            EXPECT_EQ(w->cmbType->isVisible(), page.showType);
            EXPECT_EQ(w->lblTypeEnter->isVisible(), page.showType);
            QStringList asked;
            // A hidden list is read as empty, whatever entries it may still hold, to match how
            // packs was built above.
            for (int i = 0; w->cmbType->isVisible() && i < w->cmbType->count(); ++i)
                asked << w->cmbType->itemText(i);
            EXPECT_EQ(asked, packs);
            if (!packs.isEmpty()) {
                EXPECT_EQ(w->cmbType->currentIndex(), 0);
                // The last pack is chosen because it differs from the preselected first one
                // wherever the list has more than one entry. Storing the default by mistake would
                // then be noticed.
                w->cmbType->setCurrentIndex(int(packs.size()) - 1);
            }
            QTest::keyClicks(w->txtLogin, "alice");
            QTest::keyClicks(w->txtPassword, "secret");
        }
        EXPECT_EQ(seen, steps);
        // Providers without packs stop before Finish, since the stored type is the point of the
        // rest. The wizard is deleted directly, so that the next case opens a new one.
        if (packs.isEmpty()) {
            delete w;
            continue;
        }
        next(w); // Finish
        EXPECT_EQ(stored(kAccountKey, "Type"), packs.last());
        EXPECT_EQ(stored(kAccountKey, "Provider"), provider);
        // Carries out the deletion that Finish posted, before freshStore() replaces the context.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The wizard checks nothing: what was typed is stored as typed, scrambled.
// The README's first-start paragraph tells the steps a Belgian provider's
// user walks through, in the order the wizard shows them.
TEST_F(WizardTest, TheReadmeTellsTheStepsInTheOrderTheWizardShowsThem) {
    QFile readme(qEnvironmentVariable("VONDREL_SOURCE_DIR") + "/README.md");
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly)) << qPrintable(readme.fileName());
    QString text = QString::fromUtf8(readme.readAll());
    const qsizetype from = text.indexOf("## The first start");
    ASSERT_GE(from, 0);
    // The paragraph ends at the first blank line after the word "wizard", so a blank line right
    // under the heading doesn't cut it short. simplified() turns line breaks into single spaces,
    // which lets "login and password" match even where the text wraps.
    text = text.mid(from, text.indexOf("\n\n", text.indexOf("wizard", from)) - from).simplified();

    // What the README calls each step.
    const std::map<int, const char *> words{{frmLang::kStepLanguage, "language"},
                                            {frmLang::kStepProvider, "provider"},
                                            {frmLang::kStepAccount, "login and password"},
                                            {frmLang::kStepAssociation, "association"},
                                            {frmLang::kStepFinish, "terms"}};
    frmLang *w = open();
    w->cmbProviders->setCurrentText("Telenet Belgium");
    // The opening step is recorded too, unlike in the tests above, which gives five steps for a
    // Belgian provider.
    std::vector<int> seen{step(w)};
    while (step(w) != frmLang::kStepFinish) {
        next(w);
        seen.push_back(step(w));
    }
    ASSERT_EQ(seen.size(), 5u);
    qsizetype last = -1;
    for (int shown : seen) {
        // Looks for the first mention of the step in any letter case. A missing word gives -1,
        // which fails even for the first step, because last starts at -1 and the position must be
        // greater.
        const qsizetype at = text.indexOf(QLatin1String(words.at(shown)), 0, Qt::CaseInsensitive);
        EXPECT_GT(at, last) << "step " << shown << " (\"" << words.at(shown) << "\") is told out of order in: "
                            << text.toStdString();
        // Keeps the furthest position reached, so that one step told too early doesn't lower the
        // bar for those after it.
        last = std::max(last, at);
    }
}

// A login or password longer than any provider accepts keeps the wizard on
// the account step, with a box that says why in the language chosen.
TEST_F(WizardTest, ALoginOrPasswordLongerThanAnyProviderAcceptsIsRefusedWithTheReason) {
    // The two sides of the limit: 256 characters must pass and 257 must be refused. The cases put
    // the excess in the login, in the password and in both.
    const QString longest(256, u'x'), tooLong(257, u'x');
    struct Case {
        const char *language;
        const char *reason;
        QString login, password;
    } cases[] = {
        {"Français", "Le nom d'utilisateur et le mot de passe ne peuvent dépasser 256 caractères chacun.", tooLong, "pw"},
        {"Nederlands", "De gebruikersnaam en het wachtwoord mogen elk hoogstens 256 tekens bevatten.", "jan", tooLong},
        {"Deutsch", "Benutzername und Passwort dürfen jeweils höchstens 256 Zeichen lang sein.",
         QString(1024 * 1024, u'y'), "pw"},
        {"English", "The login and the password may hold at most 256 characters each.", tooLong, tooLong},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        freshStore();
        frmLang *w = open();
        w->cmbLanguage->setCurrentText(c.language);
        next(w);
        // A Dutch provider, so that one click leads from the account step to the last step.
        w->cmbProviders->setCurrentText("Caiway Netherlands");
        next(w);
        ASSERT_EQ(step(w), frmLang::kStepAccount);
        w->txtLogin->setText(c.login);
        w->txtPassword->setText(c.password);
        // The click on Next doesn't return while the message box is open. The timer keeps firing
        // inside the box's own event loop, notes the text and accepts the box, which lets next()
        // return.
        QStringList boxes;
        QTimer answerer;
        QObject::connect(&answerer, &QTimer::timeout, [&boxes] {
            // The cast gives null while no message box is up, and the timer simply tries again 5
            // ms later.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->accept();
            }
        });
        answerer.start(5);
        next(w);
        answerer.stop();
        // Exactly one box is expected, also in the English case where both fields are too long.
        EXPECT_EQ(boxes, QStringList{QString::fromUtf8(c.reason)});
        EXPECT_EQ(step(w), frmLang::kStepAccount);

        // At 256 characters each the wizard goes on and stores them.
        w->txtLogin->setText(longest);
        w->txtPassword->setText(longest);
        // The same window is used on purpose: after a refusal the user must be able to correct the
        // fields and go on.
        next(w);
        ASSERT_EQ(step(w), frmLang::kStepFinish);
        // Finish. The context's settings are filled from the store by the main window's load, so
        // they show what was really kept.
        next(w);
        EXPECT_EQ(core::ctx().settings.Login, longest);
        EXPECT_EQ(core::ctx().settings.Password, longest);
    }
}

TEST_F(WizardTest, AccountFieldsAreStoredAsTypedWhateverTheyHold) {
    // Each row goes through the fields unchanged: no trimming, no tidying of a doubled suffix, and
    // no refusal of empty text or of letters that the code page lacks.
    struct Case {
        const char *name;
        QString login;
        QString password;
    } cases[] = {
        {"empty login and password", "", ""},
        {"empty password", "alice", ""},
        {"empty login", "", "secret"},
        {"suffix typed twice", "alice@SKYNET@SKYNET", "pw"},
        {"marks and accents", "élodie", "p&ss=wörd+#%"},
        {"characters outside the code page", "小明", "пароль"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshStore();

        // The language is left as preselected. SetUp() chose an American locale, hence the "EN" in
        // the reference store.
        frmLang *w = open();
        next(w);
        w->cmbProviders->setCurrentText("Skynet Belgium");
        next(w);
        w->txtLogin->setText(c.login);
        w->txtPassword->setText(c.password);
        // Two clicks from here, because the provider is Belgian: the first shows the association
        // step, the second the last one.
        next(w);
        next(w);
        ASSERT_EQ(step(w), 4);
        next(w);
        EXPECT_EQ(testsupport::StoreReader(storePath()).rows(),
                  referenceStore({{"Provider", "Skynet Belgium"},
                                  {"Login", core::ScrambleString(c.login)},
                                  {"Password", core::ScrambleString(c.password)}},
                                 "EN"));
        expectScrambled("Login", c.login);
        expectScrambled("Password", c.password);
        // The way back from the store: scrambled text, text outside the code page and the blank
        // that stands for an empty field must all arrive as they were typed.
        EXPECT_EQ(core::ctx().settings.Login, c.login);
        EXPECT_EQ(core::ctx().settings.Password, c.password);
        ASSERT_TRUE(mainwindow::forms().mainIfCreated());
        EXPECT_TRUE(mainwindow::forms().mainIfCreated()->isLoaded());
    }
}

TEST_F(WizardTest, TheLanguageChosenFirstSetsEveryLaterText) {
    // The German row expects the English texts, since the wizard's German texts are the same as
    // its English ones.
    struct Case {
        const char *language;
        const char *providerEnter;
        const char *password;
        const char *next;
        const char *donate;
        const char *finish;
    } cases[] = {
        {"English", "Select your provider. If it does not appear, select \"Other\" at the bottom of the list.",
         "Password", "Next", "Please consider donating! Click here to learn more...", "Finish"},
        {"Nederlands", "Selecteer uw provider. Als deze niet voorkomt, selecteer dan \"Other\" onderaan de lijst.",
         "Paswoord", "Volgende", "Overweeg een donatie! Klik hier voor meer info...", "Voltooien"},
        {"Français", "Choisissez votre fournisseur. s'il n'apparaît pas, choisissez \"Other\" au fond de la liste.",
         "Mot de passe", "Après", "Considérez de donner! Cliquetez ici pour apprendre...", "Finition"},
        {"Deutsch", "Select your provider. If it does not appear, select \"Other\" at the bottom of the list.",
         "Password", "Next", "Please consider donating! Click here to learn more...", "Finish"},
    };
    // Filled by the first case and compared by the later ones, so these must live outside the
    // loop.
    QString association[2];
    QString english;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        frmLang *w = open();
        w->cmbLanguage->setCurrentText(c.language);
        next(w);
        EXPECT_EQ(Shown(w->lblProviderEnter), c.providerEnter);
        EXPECT_EQ(Shown(w->cmdNext), c.next);
        // A Belgian provider is needed here, as the association step is checked below.
        w->cmbProviders->setCurrentText("EDPnet Belgium");
        next(w);
        EXPECT_EQ(Shown(w->lblPassword), c.password);
        EXPECT_EQ(Shown(w->lblLogin), "Login");
        next(w);
        ASSERT_EQ(step(w), 3);
        if (association[0].isEmpty()) {
            association[0] = w->lblPUB[0]->text();
            association[1] = w->lblPUB[1]->text();
            EXPECT_TRUE(association[0].contains("vereniging"));
            // Counts the list items by the line break and dash that begin them.
            EXPECT_EQ(association[1].count("\r\n- "), 5);
        } else {
            // The association's page reads the same in every language.
            EXPECT_EQ(w->lblPUB[0]->text(), association[0]);
            EXPECT_EQ(w->lblPUB[1]->text(), association[1]);
        }
        next(w);
        ASSERT_EQ(step(w), 4);
        EXPECT_EQ(Shown(w->cmdDonate), c.donate);
        EXPECT_EQ(Shown(w->cmdNext), c.finish);
        const QString terms = w->lblDonate->text();
        // The terms quote the caption of the last button, so a changed caption has to be changed
        // in the terms as well. In Dutch the text must contain "Voltooien" within quotation marks.
        EXPECT_TRUE(terms.contains(QString("\"%1\"").arg(c.finish))) << qPrintable(terms);
        if (QString(c.language) == "English")
            english = terms;
        // Relies on the order of the table: English comes before Deutsch, so english is already
        // filled.
        if (QString(c.language) == "Deutsch") {
            EXPECT_EQ(terms, english);
        }
        if (QString(c.language) == "Nederlands") {
            // Three blank lines separate four paragraphs.
            EXPECT_EQ(terms.split("\r\n\r\n").size(), 4);
        }
        // Dropped without Finish, so nothing is stored and the next language starts with a new
        // window.
        delete w;
    }
}

TEST_F(WizardTest, TheCloseBoxStoresNothingAndLoadsNoMainWindow) {
    // A stored language that differs from the one picked below, so that a wizard which saved its
    // choice too early would change the rows.
    core::ctx().registry().setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", "Language", "NL");
    // Taken before the wizard opens, so that a write made by opening it would count as a
    // difference too.
    const testsupport::StoreRows before = testsupport::StoreReader(env.registryPath()).rows();
    frmLang *w = open();
    w->cmbLanguage->setCurrentText("Français");
    next(w);
    w->cmbProviders->setCurrentText("Cistron Netherlands");
    next(w);
    QTest::keyClicks(w->txtLogin, "alice");
    QTest::keyClicks(w->txtPassword, "secret");
    next(w);
    ASSERT_EQ(step(w), 4);

    EXPECT_TRUE(w->close());
    // close() only schedules the deletion; sending the event carries it out and clears the
    // QPointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(wizard);
    EXPECT_EQ(testsupport::StoreReader(env.registryPath()).rows(), before);
    EXPECT_FALSE(mainwindow::forms().mainIfCreated());
    // It was the program's last window.
    EXPECT_EQ(endedWith, 0);
}

// Keys pressed one after another through a whole wizard, each row with the
// control that has the focus afterwards and the step shown.
TEST_F(WizardTest, TheWholeWizardWorksFromTheKeyboard) {
    frmLang *w = open();
    // Qt reports no focus widget for the application until one of its windows is active, and the
    // rows below depend on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));
    // A row with key 0 and no text presses nothing and just checks the starting state. An empty
    // description continues the row above it.
    struct Row {
        const char *what;
        int key;                        // 0: type text
        Qt::KeyboardModifiers mods;
        const char *text;
        const char *focus;              // expected focus afterwards
        int step;
    };
    // One continuous walk, where each row starts from the focus and step left by the one before,
    // so rows can't be moved or removed alone. Choosing Dutch turns the Next key from Alt+N into
    // Alt+V after the first step. Six presses of Down lead from the preselected provider to the
    // one wanted.
    const Row rows[] = {
        {"starts on the language list", 0, {}, "", "cmbLanguage", 0},
        {"tab to the button", Qt::Key_Tab, {}, "", "cmdNext", 0},
        {"tab wraps to the list", Qt::Key_Tab, {}, "", "cmbLanguage", 0},
        {"back tab", Qt::Key_Backtab, Qt::ShiftModifier, "", "cmdNext", 0},
        {"label key reaches the list", Qt::Key_L, Qt::AltModifier, "", "cmbLanguage", 0},
        {"choose Nederlands", Qt::Key_Down, {}, "", "cmbLanguage", 0},
        {"next", Qt::Key_N, Qt::AltModifier, "", "cmbProviders", 1},
        {"tab to the button", Qt::Key_Tab, {}, "", "cmdNext", 1},
        {"English next key is gone", Qt::Key_N, Qt::AltModifier, "", "cmdNext", 1},
        {"label key reaches the providers", Qt::Key_S, Qt::AltModifier, "", "cmbProviders", 1},
        {"down to SurfADSL Belgium", Qt::Key_Down, {}, "", "cmbProviders", 1},
        {"", Qt::Key_Down, {}, "", "cmbProviders", 1},
        {"", Qt::Key_Down, {}, "", "cmbProviders", 1},
        {"", Qt::Key_Down, {}, "", "cmbProviders", 1},
        {"", Qt::Key_Down, {}, "", "cmbProviders", 1},
        {"", Qt::Key_Down, {}, "", "cmbProviders", 1},
        {"Dutch next key", Qt::Key_V, Qt::AltModifier, "", "txtLogin", 2},
        {"type the login", 0, {}, "alice", "txtLogin", 2},
        {"tab to the password", Qt::Key_Tab, {}, "", "txtPassword", 2},
        {"type the password", 0, {}, "geheim", "txtPassword", 2},
        {"tab to the packs", Qt::Key_Tab, {}, "", "cmbType", 2},
        {"next pack", Qt::Key_Down, {}, "", "cmbType", 2},
        {"tab to the button", Qt::Key_Tab, {}, "", "cmdNext", 2},
        {"tab wraps to the login", Qt::Key_Tab, {}, "", "txtLogin", 2},
        {"password label key", Qt::Key_P, Qt::AltModifier, "", "txtPassword", 2},
        {"login label key", Qt::Key_L, Qt::AltModifier, "", "txtLogin", 2},
        {"subscription label key", Qt::Key_S, Qt::AltModifier, "", "cmbType", 2},
        {"Dutch next key", Qt::Key_V, Qt::AltModifier, "", "cmdNext", 3},
        {"tab to join", Qt::Key_Tab, {}, "", "cmdSuscribe", 3},
        {"tab to info", Qt::Key_Tab, {}, "", "cmdInfo", 3},
        {"tab to the button", Qt::Key_Tab, {}, "", "cmdNext", 3},
        {"space presses the button", Qt::Key_Space, {}, "", "cmdNext", 4},
        {"back tab to donate", Qt::Key_Backtab, Qt::ShiftModifier, "", "cmdDonate", 4},
        {"tab to the button", Qt::Key_Tab, {}, "", "cmdNext", 4},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // Looked up again for each row, because the key goes to whatever holds the focus now, as
        // it would for a user.
        QWidget *target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        if (r.key == 0)
            QTest::keyClicks(target, r.text);
        else
            QTest::keyClick(target, Qt::Key(r.key), r.mods);
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_EQ(QApplication::focusWidget()->objectName(), r.focus);
        EXPECT_EQ(step(w), r.step);
    }
    EXPECT_EQ(w->cmbLanguage->currentText(), "Nederlands");
    EXPECT_EQ(w->cmbProviders->currentText(), "SurfADSL Belgium");
    // One press of Down from the preselected first entry gives the second pack.
    EXPECT_EQ(w->cmbType->currentText(), "Basic++ VOIP Pack");
    EXPECT_EQ(w->txtLogin->text(), "alice");
    EXPECT_EQ(w->txtPassword->text(), "geheim");
    EXPECT_EQ(Shown(w->cmdNext), "Voltooien");

    // Kept out of the table because it finishes the wizard, after which there is no focus or step
    // to compare. The key is the same V, now marking the Finish caption.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::AltModifier);   // Voltooien
    EXPECT_EQ(stored(kAccountKey, "Type"), "Basic++ VOIP Pack");
    EXPECT_EQ(core::ScrambleString(stored(kAccountKey, "Login")), "alice");
    EXPECT_EQ(stored("Software\\Vondrel", "Language"), "NL");
    ASSERT_TRUE(mainwindow::forms().mainIfCreated());
    EXPECT_TRUE(mainwindow::forms().mainIfCreated()->isLoaded());
}

// Enter in a list or a text field presses Next, as a dialog's default button.
TEST_F(WizardTest, EnterPressesNext) {
    frmLang *w = open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));
    struct Row {
        const char *focus;   // where Enter is pressed
        int key;
        int stepAfter;
    };
    const Row rows[] = {
        {"cmbLanguage", Qt::Key_Return, 1},
        {"cmbProviders", Qt::Key_Enter, 2},
        {"txtPassword", Qt::Key_Return, 3},
    };
    // The provider and the account are filled in ahead, while their panels are still hidden, so
    // the loop needs nothing but Enter. A Belgian provider makes step 3 follow step 2.
    w->cmbProviders->setCurrentIndex(w->cmbProviders->findText("SurfADSL Belgium"));
    // findText() gives -1 for an unknown name, which would leave the list without a selection.
    ASSERT_GE(w->cmbProviders->currentIndex(), 0);
    w->txtLogin->setText("alice");
    w->txtPassword->setText("geheim");
    for (const Row &r : rows) {
        SCOPED_TRACE(r.focus);
        QWidget *target = w->findChild<QWidget *>(r.focus);
        ASSERT_TRUE(target);
        target->setFocus();
        // In Qt, Key_Return is the main key and Key_Enter the one on the keypad, which arrives
        // with the keypad modifier. Both must press Next.
        QTest::keyClick(target, Qt::Key(r.key), r.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(step(w), r.stepAfter);
    }
}

// On every step of every language, each access key is used once among the
// controls shown, and each marks a letter of its caption.
TEST_F(WizardTest, AccessKeysAreUniqueOnEveryStep) {
    for (const char *language : {"English", "Nederlands", "Français", "Deutsch"}) {
        frmLang *w = open();
        w->cmbLanguage->setCurrentText(language);
        w->cmbProviders->setCurrentText("Cistron Netherlands");
        for (int s = 0; s <= 4; ++s) {
            if (s > 0) {
                if (s == 2)
                    w->cmbProviders->setCurrentText("SurfADSL Belgium");
                // Goes straight to the step without clicking Next. The type list and its label are
                // then made visible by hand, so that the label's access key is counted among those
                // of the account step.
                w->ShowStep(s);
                w->cmbType->setVisible(true);
                w->lblTypeEnter->setVisible(true);
            }
            // Starts empty on each step: the same letter may serve again on another step, where
            // the other control isn't shown.
            QStringList keys;
            for (QWidget *c : w->findChildren<QWidget *>()) {
                if (!c->isVisible())
                    continue;
                QString key;
                // Buttons report their own keys. A label counts only if it has a buddy, because
                // its key works by moving the focus to that control.
                if (auto *b = qobject_cast<ui::VelnorButton *>(c))
                    key = b->AccessKeys();
                else if (auto *l = qobject_cast<QLabel *>(c); l && l->buddy())
                    key = l->text().mid(l->text().indexOf('&') + 1, 1).toLower();
                else
                    continue;
                EXPECT_FALSE(key.isEmpty()) << language << " step " << s << " " << qPrintable(c->objectName());
                EXPECT_FALSE(keys.contains(key)) << language << " step " << s << " key " << qPrintable(key);
                keys << key;
            }
        }
        delete w;
    }
}

TEST_F(WizardTest, LinkButtonsOpenTheirAddressesInTheBrowser) {
    EXPECT_EQ(frmLang::DonateUrl(), "https://www.vondrel.example/donate/");
    EXPECT_TRUE(frmLang::AssociationHomeUrl().startsWith("https://"));
    EXPECT_TRUE(frmLang::AssociationJoinUrl().startsWith(frmLang::AssociationHomeUrl()));
    // The two settings have different forms. "Server" is a full address with its scheme, to which
    // the donation path is added, while "AssociationSite" is a bare host and port that gets https
    // and a closing slash.
    core::SaveSetting("Server", "http://127.0.0.1:8081", "", "Hosts", platform::HKEY_CURRENT_USER);
    core::SaveSetting("AssociationSite", "assoc.test:8443", "", "Hosts", platform::HKEY_CURRENT_USER);
    EXPECT_EQ(frmLang::DonateUrl(), "http://127.0.0.1:8081/donate/");
    EXPECT_EQ(frmLang::AssociationHomeUrl(), "https://assoc.test:8443/");

    frmLang *w = open();
    // Jumps to the association step, since the link buttons there need no account to be filled in.
    w->ShowStep(3);
    QTest::mouseClick(w->cmdInfo, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(openedAddress(), "https://assoc.test:8443/");
    QTest::mouseClick(w->cmdSuscribe, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(openedAddress(), frmLang::AssociationJoinUrl());
    w->ShowStep(4);
    QTest::mouseClick(w->cmdDonate, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(openedAddress(), "http://127.0.0.1:8081/donate/");
    // The links leave the wizard where it was.
    EXPECT_EQ(step(w), 4);
    EXPECT_TRUE(w->isVisible());
    // Opening links, even from the last step, must not store the account.
    EXPECT_TRUE(accountRows().empty());
}

// The start: the wizard for "/firstrun" in any letter case or an empty
// provider, the main window otherwise.
TEST_F(WizardTest, StartOpensTheWizardOnAFirstRunAndTheMainWindowOtherwise) {
    // The command line must equal "/firstrun" as a whole, apart from letter case. A trailing word
    // or a leading space makes it an ordinary start, which opens the wizard only if no provider is
    // stored. Without the hook the main window opens in either case.
    struct Case {
        const char *commandLine;
        const char *provider;   // nullptr: none stored
        bool registered;
        bool wizard;
    } cases[] = {
        {"", nullptr, true, true},
        {"", "", true, true},
        {"", "Telenet Belgium", true, false},
        {"/firstrun", "Telenet Belgium", true, true},
        {"/FirstRun", "Telenet Belgium", true, true},
        {"/FIRSTRUN", "Skynet Belgium", true, true},
        {"/firstrun now", "Telenet Belgium", true, false},
        {" /firstrun", "Telenet Belgium", true, false},
        {"/firstrun now", nullptr, true, true},
        {"/debug", "Other", true, false},
        {"", nullptr, false, false},
        {"/firstrun", "Telenet Belgium", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.commandLine) + " | " + (c.provider ? c.provider : "(none)") +
                     (c.registered ? "" : " | no wizard hook"));
        freshStore();
        // A null provider writes no value at all, whereas an empty one is saved as such; both must
        // lead to the wizard.
        if (c.provider)
            core::SaveSetting("Provider", c.provider, "", "Account", platform::HKEY_CURRENT_USER);
        // The unregistered rows come after rows that did register, so they also rely on a fresh
        // context starting without the hook.
        if (c.registered)
            settings::RegisterFirstRunWizard();
        // Main() reads the command line to make its choice, so it is set before the call.
        core::ctx().app.CommandLine = c.commandLine;

        mainwindow::Main();

        // Searches the loaded windows instead of calling open(), which would itself create the
        // wizard being looked for.
        frmLang *found = nullptr;
        for (QWidget *w : mainwindow::forms().loaded())
            if (auto *l = qobject_cast<frmLang *>(w))
                found = l;
        mainwindow::frmMain *m = mainwindow::forms().mainIfCreated();
        if (c.wizard) {
            ASSERT_TRUE(found);
            EXPECT_TRUE(found->isVisible());
            EXPECT_EQ(found->property("Tag").toString(), "0");
            // The main window may exist already, but it must not be loaded while the wizard is
            // asking.
            EXPECT_TRUE(!m || !m->isLoaded());
        } else {
            EXPECT_FALSE(found);
            ASSERT_TRUE(m);
            EXPECT_TRUE(m->isLoaded());
        }
        // The start's own marker is written either way.
        EXPECT_EQ(stored("Software\\Vondrel", "InternalDataVersion"), "5460");
        EXPECT_EQ(endedWith, -1);
    }
}

TEST(WizardTexts, EveryTextIsPresentAndFitsTheCodePageInEveryLanguage) {
    const lang::Language languages[] = {lang::Language::EN, lang::Language::FR, lang::Language::NL,
                                        lang::Language::DE};
    // Counts the rows over the three tables. The total at the end makes sure that the loops really
    // ran and that a row added or lost is noticed.
    int rows = 0;
    for (auto table : {lang::WizardStepTexts(), lang::WizardAssociationTexts(), lang::WizardFixedTexts()}) {
        for (const lang::WizardTextRow &row : table) {
            ++rows;
            for (lang::Language l : languages) {
                const QString t = row.texts.get(l);
                EXPECT_FALSE(t.isEmpty()) << row.control;
                EXPECT_TRUE(vb::FitsWindows1252(t)) << row.control;
                // Accented letters must be single characters, such as é as U+00E9 and not e
                // followed by a combining accent, which the code page has no place for.
                EXPECT_EQ(t.normalized(QString::NormalizationForm_C), t) << row.control;
                // Equal counts mean that each line feed follows a carriage return. One proper
                // break and one bare line feed would give 2 against 1.
                EXPECT_EQ(t.count('\n'), t.count("\r\n")) << row.control;
            }
            // German reads as English.
            EXPECT_EQ(row.texts.get(lang::Language::DE), row.texts.get(lang::Language::EN)) << row.control;
        }
    }
    EXPECT_EQ(rows, 15);
    // A doubled & stands for a real ampersand and stays as one, while the single mark before B
    // disappears.
    EXPECT_EQ(lang::WithoutAccessKeyMarks("A && &B"), "A & B");
}
