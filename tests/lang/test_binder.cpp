// The caption binder on small windows holding the named controls.
#include "core/context.h"
#include "core/datafolder.h"
#include "core/debuglog.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "lang/binder.h"
#include "lang/language.h"
#include "support/tempenv.h"

#include "fake_windows.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using lang::Language;

namespace {

// Gives each test its own temporary environment and its own context on that environment's registry
// path, so applied languages and bound windows do not carry over. The provider name set here is
// the one ExpectWindowIn is told to expect before provider captions.
class Binder : public ::testing::Test {
protected:
    void SetUp() override {
        ctx_ = std::make_unique<core::ScopedContext>(env_.registryPath());
        (*ctx_)->settings.ProviderShortName = "EDPnet";
    }
    // Declared before the context, so it is destroyed after it and the registry path stays in
    // place for the context's whole life.
    testsupport::TempEnv env_;
    std::unique_ptr<core::ScopedContext> ctx_;
};

QString Code(Language l) { return lang::LanguageCode(l); }

// Checks that window shows every text of its rows in language.
void ExpectWindowIn(QObject *window, Language language, const QString &provider) {
    const QString name = window->objectName();
    // Item texts are gathered per list in table order and compared as whole lists after the loop,
    // which also catches surplus entries left from an earlier binding.
    QMap<QString, QStringList> lists;
    for (const lang::CaptionRow &row : lang::CaptionRows()) {
        if (name != QLatin1String(row.window))
            continue;
        const QString text = row.texts.get(language);
        const QString where = name + "." + fake::ObjectName(row) + "@" + Code(language);
        if (row.prop == lang::Prop::Item) {
            lists[QString::fromLatin1(row.control.c_str())].append(text);
            continue;
        }
        // A row without a control name describes the window itself, such as its title.
        QObject *o = QString(row.control).isEmpty() ? window : window->findChild<QObject *>(fake::ObjectName(row));
        // A failed ASSERT leaves only this helper; the calling test goes on with its next
        // statement.
        ASSERT_TRUE(o) << qPrintable(where);
        if (row.prop == lang::Prop::Entry) {
            // value() gives an empty string for a position past the end, so a list that is too
            // short shows up as a mismatch.
            EXPECT_EQ(text, fake::Items(o).value(row.index)) << qPrintable(where);
            continue;
        }
        // The row holds only the part behind the provider name: "Vondrel" and " Statistics" make
        // "Vondrel Statistics".
        const QString expected = row.prop == lang::Prop::CaptionAfterProvider ? provider + text : text;
        EXPECT_EQ(expected, fake::Shown(o, row.prop)) << qPrintable(where);
    }
    for (auto it = lists.begin(); it != lists.end(); ++it) {
        // A plain list is checked under its own name. For a list array that name is replaced by
        // the element names, and each element must show the same complete list.
        QStringList names = {it.key()};
        for (const lang::ListArray &a : lang::ListArrays()) {
            if (name == a.window && it.key() == a.control) {
                names.clear();
                for (int i = 0; i < a.elements; ++i)
                    names << lang::ElementName(a.control, i);
            }
        }
        for (const QString &n : names) {
            QObject *o = window->findChild<QObject *>(n);
            ASSERT_TRUE(o) << qPrintable(name + "." + n);
            EXPECT_EQ(it.value(), fake::Items(o)) << qPrintable(name + "." + n + "@" + Code(language));
        }
    }
}

} // namespace

TEST_F(Binder, EveryRowOfEveryWindowIsSetInEveryLanguage) {
    for (Language language : {Language::EN, Language::FR, Language::NL, Language::DE}) {
        for (const QString &name : fake::WindowNames()) {
            // A fresh window for each language, so no text can pass because an earlier language
            // had set it.
            auto window = fake::Build(name);
            const lang::BindReport report = lang::BindCaptions(window.get(), language);
            EXPECT_TRUE(report.missing.isEmpty()) << qPrintable(report.missing.join(", "));
            EXPECT_TRUE(report.failed.isEmpty()) << qPrintable(report.failed.join(", "));
            EXPECT_GT(report.applied, 0) << qPrintable(name);
            ExpectWindowIn(window.get(), language, "EDPnet");
        }
    }
}

TEST_F(Binder, FrenchThenGermanLeavesNoFrenchBehind) {
    for (const QString &name : fake::WindowNames()) {
        auto window = fake::Build(name);
        lang::BindCaptions(window.get(), Language::FR);
        lang::BindCaptions(window.get(), Language::DE);
        ExpectWindowIn(window.get(), Language::DE, "EDPnet");
        if (name == "frmUpdate") {
            // Refilled, not added to: three choices after two runs.
            EXPECT_EQ(3, fake::Items(window->findChild<QObject *>("cmbUpdate")).size());
        }
    }
}

TEST_F(Binder, MissingControlIsSkippedLoggedAndTheRestIsSet) {
    (*ctx_)->app.DebugMode = true;
    QDir().mkpath(core::DataFolder());
    auto window = fake::Build("frmMain", {"mFile", "mMonthItem_3", "staStatus_2"});
    const lang::BindReport report = lang::BindCaptions(window.get(), Language::NL);
    // Missing controls are reported as window and object name, with the element number included,
    // in the order of the caption rows.
    EXPECT_EQ(QStringList({"frmMain.mFile", "frmMain.mMonthItem_3", "frmMain.staStatus_2"}), report.missing);
    // Rows after the missing ones are still set.
    EXPECT_EQ("Mei", window->findChild<QAction *>("mMonthItem_4")->text());
    EXPECT_EQ("Sluiten", window->findChild<QObject *>("cmdExit")->property("Caption").toString());
    EXPECT_EQ("Toon Grafiek", window->findChild<QAction *>("mShowGraph")->text());

    QFile log(core::DebugLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString written = QString::fromLatin1(log.readAll());
    for (const QString &missing : report.missing)
        EXPECT_TRUE(written.contains(missing)) << qPrintable(missing);
}

// Controls built on first use: passed over (not missing, nothing logged)
// until built, then set alone in the language applied last, and found by
// every binding after that.
TEST_F(Binder, DeferredControlsAreSetWhenBuiltAndNotReportedBefore) {
    (*ctx_)->app.DebugMode = true;
    QDir().mkpath(core::DataFolder());
    auto window = fake::Build("frmMain", {"mFile", "mMonthItem_3"});
    lang::DeferControls(window.get(), {"mFile", "mMonthItem_3"});
    const lang::BindReport before = lang::BindCaptions(window.get(), Language::NL);
    EXPECT_TRUE(before.missing.isEmpty()) << qPrintable(before.missing.join(", "));
    EXPECT_EQ("Mei", window->findChild<QAction *>("mMonthItem_4")->text());
    QFile log(core::DebugLogPath());
    // The conditions short-circuit, so the check also holds when no log file was written at all.
    EXPECT_FALSE(log.exists() && log.open(QIODevice::ReadOnly) && log.readAll().contains("mMonthItem_3"));

    (*ctx_)->texts.AppliedMainLanguage = Code(Language::NL);
    // These stand for controls built on first use. They carry the two names left out above, which
    // is how findChild locates them; their place in the widget tree differs from that in Build.
    auto *file = new QMenu(window.get());
    file->setObjectName("mFile");
    auto *april = new QAction(window.get());
    april->setObjectName("mMonthItem_3");
    // A marker text on a control outside the requested names: a binding that ran over the whole
    // window would overwrite it with "Mei".
    window->findChild<QAction *>("mMonthItem_4")->setText("untouched");
    // No language is passed here; the Dutch texts expected below follow from AppliedMainLanguage,
    // set just before.
    const lang::BindReport built = lang::BindDeferred(window.get(), {"mFile", "mMonthItem_3"});
    EXPECT_EQ(2, built.applied);
    EXPECT_EQ("Bestand", file->title());
    EXPECT_EQ("April", april->text());
    EXPECT_EQ("untouched", window->findChild<QAction *>("mMonthItem_4")->text());   // only the built part

    // Once built, a control that goes away again is missing like any other.
    delete april;
    const lang::BindReport after = lang::BindCaptions(window.get(), Language::DE);
    EXPECT_EQ(QStringList({"frmMain.mMonthItem_3"}), after.missing);
    EXPECT_EQ("Datei", file->title());
}

TEST_F(Binder, ControlThatCannotTakeATextIsReported) {
    auto window = fake::Build("frmUpdate", {"cmbUpdate"});
    // A label under the name of a combo box: the binder finds the control, but it has no entries
    // to fill. The list has several item rows, yet it is expected in the report once.
    auto *notAList = new QLabel(window.get());
    notAList->setObjectName("cmbUpdate");
    const lang::BindReport report = lang::BindCaptions(window.get(), Language::EN);
    EXPECT_EQ(QStringList({"frmUpdate.cmbUpdate"}), report.failed);
}

TEST_F(Binder, WindowBeforeAnyLanguageKeepsItsOwnCaptions) {
    auto window = fake::Build("frmAbout");
    window->setWindowTitle("design");
    // With no language applied yet, binding sets nothing, but the window is still registered and
    // can be looked up by name.
    const lang::BindReport report = lang::BindWindow(window.get());
    EXPECT_EQ(0, report.applied);
    EXPECT_EQ("design", window->windowTitle());
    EXPECT_EQ(window.get(), lang::BoundWindow("frmAbout"));
}

TEST_F(Binder, WindowBuiltLaterPicksUpTheCurrentLanguage) {
    // The language is applied while no window exists, so the graph window can get its French texts
    // only from the BindWindow call after it.
    lang::ApplyLanguageFR("");
    auto graph = fake::Build("frmGraph");
    lang::BindWindow(graph.get());
    ExpectWindowIn(graph.get(), Language::FR, "EDPnet");

    // The settings dialog follows its own section.
    auto settings = fake::Build("frmUserData");
    // Only the main section has a language so far, so binding the settings dialog applies nothing
    // until its own section is set.
    EXPECT_EQ(0, lang::BindWindow(settings.get()).applied);
    lang::ApplyLanguageNL("Settings");
    ExpectWindowIn(settings.get(), Language::NL, "EDPnet");
}

TEST_F(Binder, OpenWindowsRebindWhenTheLanguageChanges) {
    std::vector<std::unique_ptr<fake::HookWindow>> windows;
    for (const QString &name : fake::WindowNames()) {
        windows.push_back(fake::Build(name));
        lang::BindWindow(windows.back().get());
    }
    lang::ApplyLanguageFR("");
    lang::ApplyLanguageFR("Settings");
    // After these three runs the main section is German and the settings section still French,
    // which tells the two apart in the loop below.
    lang::ApplyLanguageDE("");
    for (const auto &w : windows) {
        // A main-section run leaves the settings dialog as it was.
        ExpectWindowIn(w.get(), w->objectName() == "frmUserData" ? Language::FR : Language::DE, "EDPnet");
    }
    lang::ApplyLanguageDE("Settings");
    ExpectWindowIn(windows.back().get(), Language::DE, "EDPnet");
}

TEST_F(Binder, ClosedWindowIsDroppedFromTheRebinding) {
    auto about = fake::Build("frmAbout");
    lang::BindWindow(about.get());
    // Destroying the window without any explicit unbinding is the point: the next language run
    // must not reach it through a stale pointer.
    about.reset();
    lang::ApplyLanguageEN("");
    EXPECT_EQ(nullptr, lang::BoundWindow("frmAbout"));
    EXPECT_TRUE((*ctx_)->texts.BoundWindows.isEmpty());
}

TEST_F(Binder, RefilledListKeepsTheChosenPosition) {
    auto settings = fake::Build("frmUserData");
    lang::BindCaptions(settings.get(), Language::EN);
    auto *action = settings->findChild<QComboBox *>("cmbTrayAction");
    action->setCurrentIndex(2);
    auto *scale = settings->findChild<QComboBox *>("cmbGraphScaleSize_1");
    // Position 24 is the last of the 25 entries, so a refill that clamped or reset the position
    // would show here.
    scale->setCurrentIndex(24);
    lang::BindCaptions(settings.get(), Language::DE);
    EXPECT_EQ(4, action->count());
    EXPECT_EQ(2, action->currentIndex());
    EXPECT_EQ("Zeige Nachrichten Fenster", action->currentText());
    EXPECT_EQ(25, scale->count());
    EXPECT_EQ("1 Gbps (Netzwerk)", scale->currentText());
    // The list box's entries are renamed, none added.
    EXPECT_EQ(8, fake::Items(settings->findChild<QObject *>("lstSignature")).size());
}

TEST_F(Binder, LogButtonNamesWhatItWillDo) {
    auto main = fake::Build("frmMain");
    QWidget *grid = main->findChild<QWidget *>("Grid");
    struct Case {
        bool gridShown;
        Language language;
        const char *caption;
    } cases[] = {
        {true, Language::EN, "Hide Logs"},   {false, Language::EN, "Show Logs"},
        {true, Language::FR, "Masquer Log"}, {false, Language::DE, "Zeige Logs"},
    };
    for (const Case &c : cases) {
        // As the window is not shown, isVisible() on the grid is false in both cases. What differs
        // is whether the grid itself was hidden explicitly, and the caption has to follow that.
        grid->setVisible(c.gridShown); // the window itself is never shown here
        lang::BindCaptions(main.get(), c.language);
        EXPECT_EQ(c.caption, main->findChild<QPushButton *>("cmdLogs")->text()) << c.caption;
    }
}

TEST_F(Binder, ProviderLogMenuNamesTheProviderOfTheMoment) {
    auto main = fake::Build("frmMain");
    (*ctx_)->settings.ProviderShortName = "Vondrel";
    // The provider name is read at binding time: the same window is bound twice with a different
    // name in the settings, and the second binding must not reuse the first.
    lang::BindCaptions(main.get(), Language::EN);
    EXPECT_EQ("Vondrel Statistics", main->findChild<QAction *>("mLogISP")->text());
    (*ctx_)->settings.ProviderShortName = "Telenet";
    lang::BindCaptions(main.get(), Language::NL);
    EXPECT_EQ("Telenet Statistieken", main->findChild<QAction *>("mLogISP")->text());
}

TEST_F(Binder, SettingsDialogNodesAreNamedBeforeItsCaptions) {
    auto settings = fake::Build("frmUserData");
    QString nodeTextAtFill, captionAtFill;
    // The callback records both texts while FillNodes runs. The node text must already be German
    // and the label still empty, which pins the order: shared texts first, then the nodes, then
    // the captions.
    settings->onFillNodes = [&] {
        nodeTextAtFill = core::ctx().texts.TxtNodeWarning;
        captionAtFill = settings->findChild<QLabel *>("lblAccount")->text();
    };
    lang::BindWindow(settings.get());
    lang::ApplyLanguageDE("Settings");
    // One call in total: binding the dialog before its section had a language must not have filled
    // the nodes.
    EXPECT_EQ(1, settings->fillNodesCalls);
    EXPECT_EQ("Warnung", nodeTextAtFill);
    EXPECT_EQ("", captionAtFill);
    EXPECT_EQ("Wählen Sie Ihren Anbieter und geben Sie hier Ihre Kontodaten ein.",
              settings->findChild<QLabel *>("lblAccount")->text());
}

#include "moc_fake_windows.cpp"
