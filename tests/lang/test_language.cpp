// Applying a language: the stored code, the text variables of each section,
// the language menu and the texts that name the provider.
#include "core/context.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "lang/binder.h"
#include "lang/lang_data.h"
#include "lang/language.h"
#include "platform/registry.h"
#include "support/tempenv.h"

#include "fake_windows.h"

#include <gtest/gtest.h>

using lang::Language;

namespace {

// The fixture opens a context on a temporary registry and gives the tests helpers to store a
// language code, read it back and judge the outcome. A typical test builds a fake window, binds
// it, stores a code and calls a language run, then compares the context's texts with the rows that
// lang::VariableRows() lists. Binding comes before the run, because the captions and the checked
// menu item are looked up on the bound window. The windows are locals of each test, so they are
// gone before the fixture's context is.
class ApplyLanguage : public ::testing::Test {
protected:
    void SetUp() override { ctx_ = std::make_unique<core::ScopedContext>(env_.registryPath()); }
    core::Context &c() { return **ctx_; }

    QString storedLanguage() { return core::GetRegSetting("Language", "-1"); }
    void storeLanguage(const QString &code) { core::SaveRegSetting("Language", code, "-1"); }

    // Index of the checked item of the language menu, -1 for none, -2 for several.
    int checkedItem(QObject *main) {
        // The first checked item sets its index and a further one turns the result into -2, which
        // then stays: with items 1 and 3 checked the value goes -1, 1, -2. The window must hold
        // all four items, as the result of findChild is used without a test.
        int checked = -1;
        for (int i = 0; i < 4; ++i) {
            if (main->findChild<QAction *>(lang::ElementName("mOptionsLanguageSelect", i))->isChecked())
                checked = checked == -1 ? i : -2;
        }
        return checked;
    }

    // Every variable of a section holds its text in language.
    void expectSection(lang::Section section, Language language) {
        for (const lang::VarRow &row : lang::VariableRows()) {
            if (row.section != section)
                continue;
            // The expected text is composed here with the provider name, site and mail address
            // that hold at the time of the check. Call this before changing one of them after a
            // run, otherwise the expectation moves on while the stored text does not.
            QString expected = row.texts.get(language);
            expected = lang::ComposeProviderText(expected, c().settings.ProviderShortName);
            expected.replace(QLatin1String(lang::kMakerSite), lang::MakerSite());
            expected.replace(QLatin1String(lang::kMakerMail), lang::MakerMail());
            // The row holds a pointer to the member of the texts structure, so one loop can
            // compare every variable without naming it. The row's name is printed to tell which
            // one failed.
            EXPECT_EQ(expected, c().texts.*(row.field)) << row.name << "@" << qPrintable(lang::LanguageCode(language));
        }
    }
    // This relies on the texts of a new context being empty, so it shows that no run has touched
    // the section since the context was made.
    void expectSectionEmpty(lang::Section section) {
        for (const lang::VarRow &row : lang::VariableRows()) {
            if (row.section == section) {
                EXPECT_TRUE((c().texts.*(row.field)).isEmpty()) << row.name;
            }
        }
    }

    // Must stay declared before ctx_: members are destroyed in reverse order, so the context is
    // closed while the environment that holds its registry path still exists.
    testsupport::TempEnv env_;
    std::unique_ptr<core::ScopedContext> ctx_;
};

} // namespace

TEST_F(ApplyLanguage, StoredFrenchIsAppliedAtStart) {
    storeLanguage("FR");
    auto main = fake::Build("frmMain");
    lang::BindWindow(main.get());
    // Binding alone fills no text, so whatever is found further down was set by the run.
    expectSectionEmpty(lang::Section::Main);

    lang::ApplyLanguage(false, "");

    expectSection(lang::Section::Main, Language::FR);
    expectSectionEmpty(lang::Section::Settings);
    EXPECT_EQ("Prêt", c().texts.TxtStatusReady);
    EXPECT_EQ("Fichier", main->findChild<QMenu *>("mFile")->title());
    // French is item 1 of the menu, counted from 0.
    EXPECT_EQ(1, checkedItem(main.get()));
    EXPECT_EQ("FR", storedLanguage());
}

TEST_F(ApplyLanguage, EachCodeRunsItsLanguageAndChecksOneMenuItem) {
    auto main = fake::Build("frmMain");
    lang::BindWindow(main.get());
    const struct {
        const char *stored;
        Language language;
    } cases[] = {{"DE", Language::DE}, {"EN", Language::EN}, {"NL", Language::NL}, {"FR", Language::FR}};
    // The rows share one window and follow one another without a reset. An item left checked by
    // the row before would make checkedItem return -2.
    for (const auto &cs : cases) {
        storeLanguage(cs.stored);
        lang::ApplyLanguage(false, "");
        expectSection(lang::Section::Main, cs.language);
        // The numeric value of the enum is also the index of the menu item, FR being 1 in both.
        // Reordering either one alone breaks this.
        EXPECT_EQ(int(cs.language), checkedItem(main.get())) << cs.stored;
    }
}

// A code that is none of the four (lower case too) runs no table: the texts
// keep their values, no item is checked and the store keeps the code.
TEST_F(ApplyLanguage, UnknownStoredCodeRunsNoTableAndStaysStored) {
    auto main = fake::Build("frmMain");
    lang::BindWindow(main.get());
    // The list covers another language, wrong letter case, and digits that could be mistaken for a
    // menu index: "1" does not select French.
    for (const char *stored : {"ES", "en", "fr", "De", "0", "1"}) {
        SCOPED_TRACE(stored);
        storeLanguage("FR"); // something else first
        lang::ApplyLanguage(false, "");
        // An assertion that ends the test, because the checks below only mean something if French
        // was really applied first.
        ASSERT_EQ(1, checkedItem(main.get()));
        storeLanguage(stored);
        lang::ApplyLanguage(true, "");
        expectSection(lang::Section::Main, Language::FR);
        EXPECT_EQ("Prêt", c().texts.TxtStatusReady) << stored;
        EXPECT_EQ("Fichier", main->findChild<QMenu *>("mFile")->title()) << stored;
        // The run clears the check mark of the French item even though it leaves the French texts
        // in place.
        EXPECT_EQ(-1, checkedItem(main.get())) << stored;
        EXPECT_EQ(QString::fromLatin1(stored), storedLanguage()) << stored;
    }
}

// At start, before any language ran, such a code would leave every text
// empty: the English texts are set, and the store still keeps the code.
TEST_F(ApplyLanguage, UnknownStoredCodeAtStartShowsEnglishTextsAndStaysStored) {
    for (const char *stored : {"es", "nl"}) {
        SCOPED_TRACE(stored);
        // A language run is remembered in the texts of the context, so each code needs a new one.
        // The old context is released first, since the assignment alone would build the second
        // while the first still exists.
        ctx_.reset();
        ctx_ = std::make_unique<core::ScopedContext>(env_.registryPath());
        auto main = fake::Build("frmMain");
        lang::BindWindow(main.get());
        storeLanguage(stored);
        lang::ApplyLanguage(false, "");
        expectSection(lang::Section::Main, Language::EN);
        EXPECT_EQ("File", main->findChild<QMenu *>("mFile")->title());
        EXPECT_EQ(-1, checkedItem(main.get()));
        EXPECT_EQ(QString::fromLatin1(stored), storedLanguage());
        // The fallback works for each section by itself: the main texts are already English here,
        // yet the settings texts still have to be filled.
        lang::ApplyLanguage(false, "Settings");
        expectSection(lang::Section::Settings, Language::EN);
        EXPECT_EQ(QString::fromLatin1(stored), storedLanguage());
    }
}

// No window is bound here, so a run must also work with the texts alone. Unlike an unknown code, a
// missing one is replaced in the store, by EN.
TEST_F(ApplyLanguage, MissingCodeAppliesEnglish) {
    lang::ApplyLanguage(false, "");
    EXPECT_EQ("Ready", c().texts.TxtStatusReady);
    EXPECT_EQ("EN", storedLanguage());
}

TEST_F(ApplyLanguage, CodeIsStoredBeforeAnyWindowIsTouched) {
    auto settings = fake::Build("frmUserData");
    QString storedAtFill;
    // The hook reads the store at the moment the window fills its nodes. With EN stored
    // beforehand, finding NL there proves that the code was written first; if the hook were not
    // called, the string would stay empty and the test would fail.
    settings->onFillNodes = [&] { storedAtFill = core::GetRegSetting("Language", "-1"); };
    lang::BindWindow(settings.get());
    storeLanguage("EN");
    lang::ApplyLanguageNL("Settings");
    EXPECT_EQ("NL", storedAtFill);
}

TEST_F(ApplyLanguage, EachSectionSetsOnlyItsOwnTexts) {
    lang::ApplyLanguageNL("Settings");
    expectSection(lang::Section::Settings, Language::NL);
    expectSectionEmpty(lang::Section::Main);

    lang::ApplyLanguageDE("");
    expectSection(lang::Section::Main, Language::DE);
    // The German run for the main section must leave the Dutch settings texts alone, so the two
    // sections can hold different languages at the same time.
    expectSection(lang::Section::Settings, Language::NL);
    EXPECT_EQ("Mijn Vondrel", c().texts.TxtNodePremium);
    EXPECT_EQ("", c().texts.TxtBlank);
}

TEST_F(ApplyLanguage, OtherSectionStoresTheCodeAndNothingElse) {
    auto main = fake::Build("frmMain");
    lang::BindWindow(main.get());
    // Section names are compared exactly: lower case does not match "Settings", "Main" is not the
    // name of the main section, and a blank is not trimmed away.
    for (const char *section : {"settings", "Main", " "}) {
        storeLanguage("EN");
        lang::ApplyLanguageDE(section);
        EXPECT_EQ("DE", storedLanguage()) << section;
        expectSectionEmpty(lang::Section::Main);
        expectSectionEmpty(lang::Section::Settings);
        EXPECT_EQ("", main->findChild<QMenu *>("mFile")->title()) << section;
    }
}

TEST_F(ApplyLanguage, RefreshDetachesTheMenuBeforeAndAttachesItAfter) {
    auto main = fake::Build("frmMain");
    lang::BindWindow(main.get());
    lang::ApplyLanguage(false, "");
    // The run without refresh must leave the list empty, so that the two entries checked below
    // come from the second run alone.
    EXPECT_TRUE(main->order.isEmpty());
    lang::ApplyLanguage(true, "");
    EXPECT_EQ(QStringList({"UnloadMenu", "LoadMenu"}), main->order);
}

// The texts that name the provider follow a change of provider without a new
// language run.
TEST_F(ApplyLanguage, ProviderTextsNameTheCurrentProvider) {
    const struct {
        Language language;
        const char *accessing, *unreachable, *siteError;
    } cases[] = {
        {Language::EN, "Accessing EDPnet server...", "EDPnet server unreachable", "EDPnet site error"},
        {Language::FR, "Connexion à EDPnet en cours...", "EDPnet in joignable", "EDPnet erreur site"},
        {Language::NL, "Connectie EDPnet server...", "EDPnet server niet bereikbaar", "Fout op EDPnet site"},
        {Language::DE, "Verbinde mit EDPnet Server", "EDPnet Server nicht erreichbar", "EDPnet Seiten Fehler"},
    };
    for (const auto &cs : cases) {
        // Each row applies the language under one provider name and then switches to another
        // without a new run. The stored text keeps the first name, while the three functions must
        // build theirs with the second.
        c().settings.ProviderShortName = "Scarlet";
        lang::ApplyLanguageTo(cs.language, "");
        EXPECT_TRUE(c().texts.TxtSiteError.contains("Scarlet")); // as composed when applied
        c().settings.ProviderShortName = "EDPnet";
        EXPECT_EQ(cs.accessing, lang::StatusAccessingServerText());
        EXPECT_EQ(cs.unreachable, lang::ServerUnreachableText());
        EXPECT_EQ(cs.siteError, lang::SiteErrorText());
    }
}

TEST_F(ApplyLanguage, ProviderNameIsInsertedAsItIs) {
    lang::ApplyLanguageEN("");
    // The name contains what QString::arg would read as place markers. It has to come out
    // unchanged, so no further replacement of markers may run over a text that already holds the
    // name.
    c().settings.ProviderShortName = "A%1B %2";
    EXPECT_EQ("A%1B %2 site error", lang::SiteErrorText());
    c().settings.ProviderShortName = "";
    EXPECT_EQ(" server unreachable", lang::ServerUnreachableText());
}

// Each language run reads the maker's site as it is configured at that moment.
TEST_F(ApplyLanguage, MakerSiteTextsFollowTheConfiguredHost) {
    const struct {
        const char *host;
        const char *expected;
    } cases[] = {
        {"maker.test:8443", " - download at https://maker.test:8443"},
        {"http://127.0.0.1:8123", " - download at http://127.0.0.1:8123"},
        {"", nullptr}, // back to the built-in host
    };
    for (const auto &cs : cases) {
        core::SaveRegSetting("MakerSite", cs.host, "Hosts");
        lang::ApplyLanguage(false, "");
        // A null expectation stands for whatever MakerSite() returns after the setting is cleared,
        // so the built-in host is not repeated here.
        const QString expected = cs.expected ? QString::fromLatin1(cs.expected)
                                             : QStringLiteral(" - download at ") + lang::MakerSite();
        EXPECT_EQ(expected, c().texts.TxtWarnMailDownloadAt) << cs.host;
        EXPECT_FALSE(c().texts.TxtWarnMailDownloadAt.contains(QLatin1String(lang::kMakerSite))) << cs.host;
    }
}

// The contact address in the update's and the speed test's error texts is
// the maker's, derived from the host of the maker's site as it is configured
// at each language run: a build for another maker changes that one host.
TEST_F(ApplyLanguage, TheSupportAddressComesFromTheMakersSiteRole) {
    const struct {
        const char *host;
        const char *address;
    } cases[] = {
        {"", "support@vondrel.example"},   // the built-in host, "www." left out
        {"www.other-maker.test", "support@other-maker.test"},
        {"https://maker.test:8443", "support@maker.test"},
        {"http://127.0.0.1:8123", "support@[127.0.0.1]"},
    };
    // Pointers to members, so that the same checks run over the three texts in each language.
    const QString core::LangTexts::*fields[] = {&core::LangTexts::TxtErrorFileList,
                                                &core::LangTexts::TxtErrorFileTransfer, &core::LangTexts::TxtErrorCrc};
    for (const auto &cs : cases) {
        core::SaveRegSetting("MakerSite", cs.host, "Hosts");
        // MakerMail() follows the setting at once, before a language run; the texts need the run
        // below to take up the new address.
        EXPECT_EQ(QString::fromLatin1(cs.address), lang::MakerMail()) << cs.host;
        for (const char *code : {"EN", "FR", "NL", "DE"}) {
            storeLanguage(code);
            lang::ApplyLanguage(false, "");
            for (const auto field : fields) {
                const QString &text = c().texts.*field;
                EXPECT_TRUE(text.contains(QString::fromLatin1(cs.address))) << cs.host << " " << code << ": "
                                                                            << qPrintable(text);
                EXPECT_FALSE(text.contains(QLatin1String(lang::kMakerMail))) << cs.host << " " << code;
                EXPECT_FALSE(text.contains(QLatin1String("vondrel.net"))) << cs.host << " " << code;
            }
        }
    }
}

// Without a language run there is no text to put the name into, so the functions return nothing
// rather than the bare provider name.
TEST_F(ApplyLanguage, ProviderTextsAreEmptyBeforeAnyLanguage) {
    c().settings.ProviderShortName = "Telenet";
    EXPECT_EQ("", lang::StatusAccessingServerText());
    EXPECT_EQ("", lang::SiteErrorText());
}

#include "moc_fake_windows.cpp"
