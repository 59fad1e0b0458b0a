// The captions of the graph, tray, disk, speed-test, update and about windows
// on the real windows in the four languages, each under its own C library
// locale: the right-click menus read through their actions while they are
// open on a private X server with openbox (opened by a real right click on
// the windows and by the tray icons' right-click notification), the other
// windows read as they are built and after a language switch.
#include "core/context.h"
#include "core/regkeys.h"
#include "lang/binder.h"
#include "lang/language.h"
#include "mainwindow/context_menu.h"
#include "mainwindow/forms.h"
#include "mainwindow/frm_disk_info.h"
#include "mainwindow/frmgraph.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/main_menus.h"
#include "mainwindow/tray_forms.h"
#include "mainwindow/update_check.h"
#include "nettools/frmspeedtest.h"
#include "nettools/frmupdate.h"
#include "platform/registry.h"
#include "quiet_main.h"
#include "support/processes.h"
#include "support/tempenv.h"
#include "ui/coolmenu.h"
#include "ui/coolmenu_paint.h"
#include "ui/frmabout.h"
#include "ui/velnorbutton.h"
#include "ui/xsession.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>
#include <map>
#include <tuple>

using namespace mainwindow;

namespace {

struct LanguageCase {
    int index;            // item of the language menu
    const char *code;
    const char *locale;
};

const LanguageCase kLanguages[] = {
    {0, "EN", "en_US.UTF-8"},
    {1, "FR", "fr_BE.UTF-8"},
    {2, "NL", "nl_BE.UTF-8"},
    {3, "DE", "de_DE.UTF-8"},
};

// Texts in the order of kLanguages.
using Four = std::array<const char *, 4>;

// Items of the graph window's menu (the speed icon's menu too), by name.
const std::pair<const char *, Four> kGraphMenu[] = {
    {"mGraphClear", {"Clear", "Espace Libre", "Leegmaken", "Löschen"}},
    {"mShowStats", {"Show Stats", "Afficher Statistiques", "Toon Statistieken", "Zeige Statistiken"}},
    {"mShowScale", {"Show Scale", "Afficher Balance", "Toon Schaal", "Zeige Scala"}},
    {"mLockWindow", {"Lock Window", "Fixez Fenêtre", "Vergrendel Venster", "Sperre Fenster"}},
    {"mTransparancy", {"Transparancy", "Transparance", "Transparantie", "Durchsitig"}},
    {"mStyle", {"Style", "Modéle", "Stijl", "Stil"}},
    {"mCaption", {"Caption", "Barre De Titre", "Titelbalk", "Beschriftung"}},
    {"mShowLast", {"Show Last", "Montre Derniere", "Toon Laatste", "Zeige Letztes"}},
    {"mGridLines", {"Grid Lines", "Lignes de Grille", "Grid Lijnen", "Kästchen"}},
    {"mTray", {"Tray Icon", "Tray Icon", "Tray Icoon", "Tray Icon"}},
    // In the submenus.
    {"mCaptionNone", {"None", "Aucun", "Geen", "Nichts"}},
    {"mShow_0", {"1 Minuts", "1 Minutes", "1 Minuten", "1 Minuten"}},
    {"mShow_9", {"10 Minuts", "10 Minutes", "10 Minuten", "10 Minuten"}},
    {"mGrid_4", {"60 Seconds", "60 Secondes", "60 Seconden", "60 Sekunden"}},
    {"mTrayIcon_1", {"Histogram", "Histogram", "Histogram", "Balkendiagramm"}},
    {"mTrayIcon_2", {"VU Meter", "VU Métre", "VU Meter", "VU Meter"}},
};

// The picture each captioned graph item finds by its caption (0-based image,
// -1 none): German "Beschriftung" finds none, "Zeige Letztes" finds "Zeige Letzte".
const std::pair<const char *, std::array<int, 4>> kGraphPictures[] = {
    {"mStyle", {0, 0, 0, 0}},
    {"mCaption", {1, 1, 1, -1}},
    {"mTray", {2, 2, 2, 2}},
    {"mShowLast", {3, 3, 3, 3}},
    {"mGridLines", {4, 4, 4, 4}},
    {"mGraphClear", {5, 5, 5, 5}},
};

const std::pair<const char *, Four> kDiskMenu[] = {
    {"mTransparancy", {"Transparancy", "Transparance", "Transparantie", "Transparenz"}},
};

// What an open menu shows, by item name (a submenu by its menu's name), its
// submenus' items included.
std::map<QString, QString> shownTexts(const QMenu *menu) {
    std::map<QString, QString> out;
    for (QAction *a : menu->actions()) {
        if (!a->isVisible() || a->isSeparator())
            continue;
        if (QMenu *sub = a->menu()) {
            out[sub->objectName()] = sub->title();
            out[a->objectName().isEmpty() ? sub->objectName() : a->objectName()] = a->text();
            for (const auto &[name, text] : shownTexts(sub))
                out[name] = text;
        } else {
            out[a->objectName()] = a->text();
        }
    }
    return out;
}

template <size_t N>
void ExpectTexts(const std::map<QString, QString> &shown, const std::pair<const char *, Four> (&table)[N],
                 int language) {
    for (const auto &[name, texts] : table) {
        const auto found = shown.find(QString::fromLatin1(name));
        ASSERT_NE(found, shown.end()) << name << " is not in the open menu";
        EXPECT_EQ(found->second, QString::fromUtf8(texts[size_t(language)])) << name;
    }
}

QAction *itemNamed(const QMenu *menu, const QString &name) {
    for (QAction *a : menu->findChildren<QAction *>())
        if (a->objectName() == name || (a->menu() && a->menu()->objectName() == name))
            return a;
    return nullptr;
}

// A store with the provider "Other", the graph as a histogram and the disk
// window; the main window loaded and shown.
using Setting = std::tuple<const char *, const char *, const char *>;   // name, value, section

struct ProgramSetUp {
    // extra: settings stored besides, before the load.
    explicit ProgramSetUp(std::initializer_list<Setting> extra = {}) {
        for (auto [name, value, section] :
             {std::tuple{"Provider", "Other", "Account"}, {"AutoUpdate", "0", "-1"}, {"MinToTray", "0", "-1"},
              {"GraphStyle", "2", "Graph"}, {"GraphBorderStyle", "0", "Graph"}, {"GraphWindowStyle", "0", "Graph"},
              {"AlwaysOnTop", "0", "Disk"}, {"FormLeftfrmGraph", "9000", "-1"}, {"FormTopfrmGraph", "4500", "-1"},
              {"FormLeftfrmDiskInfo", "9000", "-1"}, {"FormTopfrmDiskInfo", "7500", "-1"}})
            core::SaveSetting(name, value, QString(), section, platform::HKEY_CURRENT_USER);
        for (auto [name, value, section] : extra)
            core::SaveSetting(name, value, QString(), section, platform::HKEY_CURRENT_USER);
        forms().endProcess = [](int) {};
        main = LoadQuietMain();
        main->setVisible(true);
    }
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    frmMain *main = nullptr;
};

QString Arg(int v) { return QString::number(v); }

} // namespace

// Right clicks on the graph and disk windows and on the speed and drive icons
// of the real program's windows on a private X server with openbox.
TEST(WindowCaptionsUnderX, RightClickMenusSpeakTheChosenLanguage) {
    xsession::RunCasesInSession(QStringLiteral("WindowCaptionsInXChildSession.*"));
}

// The graph window and the disk monitor, activated as the program does and
// on the screen.
static void ShowGraphAndDisk(frmGraph *&graph, frmDiskInfo *&disk) {
    graph = forms().graph();
    disk = forms().diskInfo();
    ASSERT_TRUE(graph && disk);
    graph->ActivateForm();
    disk->ActivateForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(graph, 20000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(disk, 20000));
}

TEST(WindowCaptionsInXChildSession, GraphDiskAndIconMenusInFourLanguages) {
    if (!xsession::InChild())
        GTEST_SKIP() << "runs inside the X session of WindowCaptionsUnderX";
    ProgramSetUp program;
    frmGraph *graph = nullptr;
    frmDiskInfo *disk = nullptr;
    ShowGraphAndDisk(graph, disk);
    if (HasFatalFailure())
        return;
    frm_tray_harddisk driveIcon;
    driveIcon.host = program.main;

    for (const LanguageCase &l : kLanguages) {
        SCOPED_TRACE(l.code);
        testsupport::ScopedLocale locale{QLocale(QString::fromLatin1(l.locale).section('.', 0, 0))};
        // Chosen from the main window's language menu.
        program.main->mOptionsLanguageSelect[l.index]->trigger();
        ASSERT_EQ(core::GetRegSetting("Language", "-1"), l.code);

        // A real right click on each window, then the icons' right clicks.
        auto rightClick = [](QWidget *w) {
            const QPoint at = w->mapToGlobal(QPoint(w->width() / 2, w->height() / 2));
            return xsession::Xdotool({"mousemove", Arg(at.x()), Arg(at.y()), "click", "3"});
        };
        auto closeMenu = [](QMenu *menu) {
            ASSERT_TRUE(xsession::Xdotool({"key", "Escape"}));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 10000));
        };
        struct Opening {
            const char *how;
            std::function<void()> open;
        };
        const Opening graphOpenings[] = {
            {"right click on the graph window", [&] { ASSERT_TRUE(rightClick(graph)); }},
            {"speed icon", [&] { emit forms().duIcon()->trayIcon()->activated(QSystemTrayIcon::Context); }},
        };
        for (const Opening &o : graphOpenings) {
            SCOPED_TRACE(o.how);
            o.open();
            ASSERT_TRUE(QTest::qWaitFor([&] { return graph->mMenu && graph->mMenu->isVisible(); }, 10000));
            const auto shown = shownTexts(graph->mMenu);
            ExpectTexts(shown, kGraphMenu, l.index);
            // Each captioned item finds its picture by its caption of this language.
            for (const auto &[name, pictures] : kGraphPictures) {
                QAction *a = itemNamed(graph->mMenu, QString::fromLatin1(name));
                ASSERT_TRUE(a) << name;
                const auto item = ui::CoolMenuItem(a);
                ASSERT_TRUE(item.has_value()) << name;
                EXPECT_EQ(item->iButton, pictures[size_t(l.index)]) << name;
            }
            closeMenu(graph->mMenu);
        }

        const Opening diskOpenings[] = {
            {"right click on the disk window", [&] { ASSERT_TRUE(rightClick(disk)); }},
            {"drive icon", [&] { emit driveIcon.trayIcon()->activated(QSystemTrayIcon::Context); }},
        };
        for (const Opening &o : diskOpenings) {
            SCOPED_TRACE(o.how);
            o.open();
            ASSERT_TRUE(QTest::qWaitFor([&] { return disk->mPopup && disk->mPopup->isVisible(); }, 10000));
            ExpectTexts(shownTexts(disk->mPopup), kDiskMenu, l.index);
            // Its two separators are drawn as separators, without a picture.
            int separators = 0;
            for (QAction *a : disk->mPopup->actions()) {
                if (!a->isSeparator())
                    continue;
                ++separators;
                const auto item = ui::CoolMenuItem(a);
                ASSERT_TRUE(item.has_value());
                EXPECT_TRUE(item->separator);
                EXPECT_EQ(item->iButton, -1);
            }
            EXPECT_EQ(separators, 2);
            closeMenu(disk->mPopup);
        }
    }
}

// ---- Windows without a right-click menu, offscreen -------------------------------

namespace {

const std::pair<const char *, Four> kSysTrayMenu[] = {
    {"Showfrm", {"Show Window", "Afficher Fenetre", "Toon Venster", "Zeige Fenster"}},
    {"mUpdate", {"Update Statistics", "Actualiser", "Vernieuw", "Aktualisiere Statistiken"}},
    {"mShowDUMeter", {"Traffic Monitor", "Traffic Monitor", "Traffic Monitor", "Traffic Monitor"}},
    {"mExit", {"Exit", "Fermer", "Sluiten", "Ende"}},
};

const Four kSpeedClose = {"Close", "Fermer", "Sluiten", "Schließen"};
const Four kSpeedCopy = {"Copy", "Copier", "Kopiëren", "Kopieren"};
const Four kSpeedFirstLine = {"Here you can test the actual speed of your internet connection.",
                              "Vous pouvez controller votre vitesse de connection.",
                              "Hier kan u de snelheid van uw internetverbinding testen.",
                              "Hier können Sie die Geschwindigkeit ihrer Internetverbindung testen. Bitte stoppen sie "
                              "alle Interneraktivitäten zuvor."};
const Four kDiskUsed = {"Used", "Pris", "Gebruikt", "Verbraucht"};
const Four kUpdateFirst = {"Download and install update", "Téléchargez et installez-le",
                           "Download en installeer update", "Download und installiere Update"};
const Four kUpdateLast = {"Remind me again in 7 days", "Rappelez-moi encore en 7 jours",
                          "Herriner me opnieuw binnen 7 dagen", "Erinner mich in 7 tage"};
const Four kAboutTitle = {"About...", "A propos...", "Over...", "Über..."};
const Four kAboutClose = {"Close", "Fermer", "Sluiten", "Schließen"};

} // namespace

// The graph's and the disk window's menus and the tray menu are built when
// first asked for, the disk window's headings when it is first set up: one
// built after a language was chosen speaks it, with the pictures its
// captions name in it, and every language chosen later reaches it; a menu's
// check marks are the settings' each time it is asked for.
TEST(WindowCaptions, AMenuBuiltOnFirstUseSpeaksTheLanguagesChosenBeforeAndAfterIt) {
    ProgramSetUp program({{"DUTrayIcon", "2", "Graph"}, {"GraphLockWindow", "1", "Graph"}, {"ShowFree", "0", "Disk"}});
    core::ctx().settings.DiskTransparent = QStringLiteral("3");   // read by the disk window when it is set up
    frmGraph *graph = forms().graphIfCreated();
    frmDiskInfo *disk = forms().diskInfoIfCreated();
    ASSERT_TRUE(graph && disk);   // both made hidden by the load, without their menus
    const LanguageCase &before = kLanguages[1], &after = kLanguages[3];
    testsupport::ScopedLocale locale{QLocale(QString::fromLatin1(before.locale).section('.', 0, 0))};
    program.main->mOptionsLanguageSelect[before.index]->trigger();
    EXPECT_EQ(graph->mMenu, nullptr);
    EXPECT_EQ(disk->mPopup, nullptr);
    EXPECT_EQ(program.main->Menus().mDetails, nullptr);
    FrmSysTray *sysTray = forms().sysTray();
    EXPECT_EQ(sysTray->mPopupMenu, nullptr);
    EXPECT_TRUE(disk->lblDiskInfo.isEmpty());   // the disk window's headings come with its first set-up

    const auto expectLanguage = [&](const LanguageCase &l) {
        SCOPED_TRACE(l.code);
        ExpectTexts(shownTexts(graph->mMenu), kGraphMenu, l.index);
        ExpectTexts(shownTexts(disk->mPopup), kDiskMenu, l.index);
        ExpectTexts(shownTexts(sysTray->mPopupMenu), kSysTrayMenu, l.index);
        EXPECT_EQ(disk->lblDiskInfo.value(3) ? disk->lblDiskInfo[3]->text() : QString(),
                  QString::fromUtf8(kDiskUsed[size_t(l.index)]));
        for (const auto &[name, pictures] : kGraphPictures) {
            const QAction *a = itemNamed(graph->mMenu, QString::fromLatin1(name));
            ASSERT_TRUE(a) << name;
            EXPECT_EQ(ui::CoolMenuFindImage(graph->imgMenu, a->text()), pictures[size_t(l.index)]) << name;
        }
    };
    QMenu *graphMenu = PrepareContextMenu(QStringLiteral("Graph"), false);
    QMenu *diskMenu = PrepareContextMenu(QStringLiteral("Disk"), false);
    ASSERT_TRUE(graphMenu && diskMenu && sysTray->Menu());
    disk->InitForm();
    EXPECT_EQ(graphMenu, graph->mMenu);
    EXPECT_EQ(diskMenu, disk->mPopup);
    expectLanguage(before);
    // Nothing in the lists of controls is missing once they are built.
    for (QObject *w : {static_cast<QObject *>(graph), static_cast<QObject *>(disk), static_cast<QObject *>(sysTray)}) {
        const lang::BindReport report = lang::BindCaptions(w, lang::Language(before.index));
        EXPECT_TRUE(report.missing.isEmpty()) << report.missing.join(' ').toStdString();
    }
    // The marks as the settings say.
    EXPECT_TRUE(graph->mStyle2DReal->isChecked());
    EXPECT_FALSE(graph->mStyle3D->isChecked());
    EXPECT_TRUE(graph->mTrayIcon[2]->isChecked());
    EXPECT_TRUE(graph->mLockWindow->isChecked());
    EXPECT_FALSE(disk->mShowFree->isChecked());
    EXPECT_TRUE(disk->mShowRW->isChecked());
    EXPECT_TRUE(disk->mTransparancyLevel[3]->isChecked());

    testsupport::ScopedLocale later{QLocale(QString::fromLatin1(after.locale).section('.', 0, 0))};
    program.main->mOptionsLanguageSelect[after.index]->trigger();
    expectLanguage(after);

    // Settings changed since: the next time the menus are asked for they show them.
    core::SettingsValues &s = core::ctx().settings;
    s.GraphStyle = QStringLiteral("1");
    s.DUTrayIcon = QStringLiteral("0");
    s.ShowFree = QStringLiteral("1");
    s.DiskTransparent = QStringLiteral("7");
    EXPECT_EQ(PrepareContextMenu(QStringLiteral("Graph"), false), graphMenu);   // the same menu, not a new one
    EXPECT_EQ(PrepareContextMenu(QStringLiteral("Disk"), false), diskMenu);
    EXPECT_TRUE(graph->mStyle3D->isChecked());
    EXPECT_FALSE(graph->mStyle2DReal->isChecked());
    EXPECT_TRUE(graph->mTrayIcon[0]->isChecked());
    EXPECT_FALSE(graph->mTrayIcon[2]->isChecked());
    EXPECT_TRUE(disk->mShowFree->isChecked());
    EXPECT_TRUE(disk->mTransparancyLevel[7]->isChecked());
    EXPECT_FALSE(disk->mTransparancyLevel[3]->isChecked());
}

// Every window is made in one language and switched to each of the others:
// each row of its captions finds its control, and the texts shown are the
// chosen language's.
TEST(WindowCaptions, EveryWindowShowsTheLanguageAppliedBeforeAndAfterItWasMade) {
    for (const LanguageCase &first : kLanguages) {
        SCOPED_TRACE(std::string("made in ") + first.code);
        ProgramSetUp program;
        testsupport::ScopedLocale firstLocale{QLocale(QString::fromLatin1(first.locale).section('.', 0, 0))};
        program.main->mOptionsLanguageSelect[first.index]->trigger();
        QWidget *windows[] = {
            forms().graph(), forms().diskInfo(), forms().sysTray(), forms().speedTest(), forms().update(),
            forms().about(),
        };
        // The menus built on first use: every row of theirs finds its control too.
        forms().graph()->Menu();
        forms().diskInfo()->Menu();
        forms().sysTray()->Menu();
        // The disk window's contents are built when it is first set up.
        forms().diskInfo()->InitForm();
        for (const LanguageCase &l : kLanguages) {
            SCOPED_TRACE(std::string("switched to ") + l.code);
            testsupport::ScopedLocale locale{QLocale(QString::fromLatin1(l.locale).section('.', 0, 0))};
            if (l.index != first.index)
                program.main->mOptionsLanguageSelect[l.index]->trigger();
            const size_t i = size_t(l.index);
            for (QWidget *w : windows) {
                ASSERT_TRUE(w);
                const lang::BindReport report = lang::BindCaptions(w, lang::Language(l.index));
                EXPECT_TRUE(report.missing.isEmpty()) << report.missing.join(' ').toStdString();
                EXPECT_TRUE(report.failed.isEmpty()) << report.failed.join(' ').toStdString();
            }
            auto *tray = forms().sysTray();
            std::map<QString, QString> trayTexts;
            for (QAction *a : tray->mPopupMenu->actions())
                trayTexts[a->objectName()] = a->text();
            ExpectTexts(trayTexts, kSysTrayMenu, l.index);

            auto *speed = forms().speedTest();
            EXPECT_EQ(speed->lblSpeed[0]->text().section("\r\n", 0, 0), QString::fromUtf8(kSpeedFirstLine[i]));
            EXPECT_EQ(speed->lblSpeed[0]->text().contains("\r\n"), l.index != 3);
            EXPECT_EQ(speed->cmdClose->property("Caption").toString(), QString::fromUtf8(kSpeedClose[i]));
            EXPECT_EQ(speed->cmdClipboard->property("Caption").toString(), QString::fromUtf8(kSpeedCopy[i]));

            auto *disk = qobject_cast<frmDiskInfo *>(windows[1]);
            EXPECT_EQ(disk->lblDiskInfo[3]->text(), QString::fromUtf8(kDiskUsed[i]));

            auto *update = qobject_cast<nettools::frmUpdate *>(windows[4]);
            ASSERT_EQ(update->cmbUpdate->count(), 3);
            EXPECT_EQ(update->cmbUpdate->itemText(0), QString::fromUtf8(kUpdateFirst[i]));
            EXPECT_EQ(update->cmbUpdate->itemText(2), QString::fromUtf8(kUpdateLast[i]));

            auto *about = qobject_cast<ui::frmAbout *>(windows[5]);
            EXPECT_EQ(about->windowTitle(), QString::fromUtf8(kAboutTitle[i]));
            EXPECT_EQ(about->cmdExit->property("Caption").toString(), QString::fromUtf8(kAboutClose[i]));
        }
    }
}

// ---- The menu bar's open titles ------------------------------------------------

namespace {

// The columns and rows within r holding anything but the menu colour.
struct Ink {
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1, pixels = 0;
};
Ink InkIn(const QImage &img, const QRect &r, const QColor &ground) {
    Ink ink;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixelColor(x, y).rgb() != ground.rgb()) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ++ink.pixels;
            }
    return ink;
}

} // namespace

// Each title of the main window's menu bar, in each language, shows its whole
// caption while its menu is open: the open title's text is the closed one's
// moved by (2, 1), every pixel of it, inside the sunken frame.
TEST(WindowCaptions, AnOpenMenuBarTitleShowsItsWholeCaptionInEveryLanguage) {
    ProgramSetUp program;
    frmMain *w = program.main;
    auto *bar = w->findChild<QMenuBar *>(QStringLiteral("menuBar"));
    ASSERT_TRUE(bar);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 30000));
    for (const LanguageCase &l : kLanguages) {
        SCOPED_TRACE(l.code);
        testsupport::ScopedLocale locale{QLocale(QString::fromLatin1(l.locale).section('.', 0, 0))};
        w->mOptionsLanguageSelect[l.index]->trigger();
        const QColor ground = ui::MenuPalette::FromPalette(bar->palette()).menu;
        int titles = 0;
        for (QAction *title : bar->actions()) {
            QMenu *menu = title->menu();
            if (!menu || !title->isVisible())
                continue;
            SCOPED_TRACE(title->text().toStdString());
            ++titles;
            const QRect r = bar->actionGeometry(title);
            ASSERT_FALSE(r.isEmpty());
            // Every title fits on the bar (none goes behind its extension button).
            EXPECT_LT(r.right(), bar->width()) << r.right() << " on a bar " << bar->width() << " wide";
            const QImage closed = bar->grab().toImage();
            bar->setActiveAction(title);
            ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 10000));
            const QImage open = bar->grab().toImage();
            menu->hide();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 10000));
            // The closed caption's ink as wide as the text's own, within the item.
            const Ink before = InkIn(closed, r, ground);
            ASSERT_GT(before.pixels, 0);
            const QFontMetrics fm(bar->font());
            const QString shown = QString(title->text()).remove(QLatin1Char('&'));
            EXPECT_GE(before.right - before.left + 1, fm.tightBoundingRect(shown).width() - 1);
            // Open: every pixel moved by (2, 1), none cut off, clear of the frame.
            const Ink after = InkIn(open, r.adjusted(1, 1, -1, -1), ground);
            EXPECT_EQ(after.pixels, before.pixels);
            EXPECT_EQ(after.left, before.left + 2);
            EXPECT_EQ(after.right, before.right + 2);
            EXPECT_EQ(after.top, before.top + 1);
            EXPECT_EQ(after.bottom, before.bottom + 1);
            for (int y = before.top; y <= before.bottom; ++y)
                for (int x = before.left; x <= before.right; ++x)
                    ASSERT_EQ(open.pixelColor(x + 2, y + 1).rgb(), closed.pixelColor(x, y).rgb()) << x << "," << y;
        }
        EXPECT_GE(titles, 5);
    }
}

// ---- The tray icons' menus through a right click in a real tray host -----------

namespace {

// Runs an X client in the session to its end, serving events meanwhile; its
// standard output.
QString XClientOutput(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(30000))
        return QString();
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 30000))
        return QString();
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The windows of this program embedded in the tray host's panel, as
// "id x y" (x, y: the window's place on the screen), read from the window
// tree: the panel's subtree, down to the next top-level window.
QStringList IconsInPanel() {
    const QString tree = XClientOutput(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    const QString app = QRegularExpression::escape(QCoreApplication::applicationName());
    const QRegularExpression iconLine(QStringLiteral(R"((0x[0-9a-f]+) .*\("%1" "%1"\)\s+\d+x\d+\+\S+\s+\+(-?\d+)\+(-?\d+))").arg(app));
    static const QRegularExpression topLevel(QStringLiteral(R"(^\s{5}0x)"));
    QStringList icons;
    bool inPanel = false;
    for (const QString &line : tree.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("\"panel\"")))
            inPanel = true;
        else if (inPanel && topLevel.match(line).hasMatch())
            inPanel = false;
        const auto m = iconLine.match(line);
        if (inPanel && m.hasMatch())
            icons << m.captured(1) + QLatin1Char(' ') + m.captured(2) + QLatin1Char(' ') + m.captured(3);
    }
    return icons;
}

} // namespace

// Right clicks on the speed and drive icons (and the usage icon) as trayer
// embeds them, in a private X session with openbox.
TEST(WindowCaptionsUnderX, TrayIconMenusOpenedByARightClickSpeakTheChosenLanguage) {
    for (const char *p : {"trayer", "xwininfo"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty())
            GTEST_SKIP() << p << " is not installed";
    xsession::RunCasesInSession(QStringLiteral("WindowCaptionsInTrayChildSession.*"));
}

TEST(WindowCaptionsInTrayChildSession, SpeedDiskAndUsageIconMenusInFourLanguages) {
    if (!xsession::InChild())
        GTEST_SKIP() << "runs inside the X session of WindowCaptionsUnderX";
    testsupport::Programs programs;
    programs.start(QStringLiteral("trayer"),
                   {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "22"},
                   QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(testsupport::WaitUntil(
        [] {
            return XClientOutput(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")})
                .contains(QLatin1String("\"panel\""));
        },
        30000))
        << "trayer did not come up";

    // The speed icon and the icon of all drives, besides the usage icon.
    ProgramSetUp program({{"DUTrayIcon", "1", "Graph"}, {"DriveTrayIconType", "1", "Disk"}, {"DriveList", "0;", "Disk"}});
    frmGraph *graph = nullptr;
    frmDiskInfo *disk = nullptr;
    ShowGraphAndDisk(graph, disk);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(forms().duIcon()->isIconShown());
    ASSERT_EQ(program.main->DiskTrayFormCount(), 1);
    ASSERT_TRUE(testsupport::WaitUntil([] { return IconsInPanel().size() == 3; }, 30000))
        << IconsInPanel().join('|').toStdString() << "\n"
        << XClientOutput(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}).toStdString();

    FrmSysTray *const sysTray = forms().sysTray();
    for (const LanguageCase &l : kLanguages) {
        SCOPED_TRACE(l.code);
        testsupport::ScopedLocale locale{QLocale(QString::fromLatin1(l.locale).section('.', 0, 0))};
        program.main->mOptionsLanguageSelect[l.index]->trigger();
        ASSERT_EQ(core::GetRegSetting("Language", "-1"), l.code);

        // Each icon's window in the panel, clicked with the right button:
        // one pops the graph window's menu, one the disk window's, one the
        // tray menu.
        std::map<const QMenu *, int> opened;
        for (const QString &icon : IconsInPanel()) {
            const QString id = icon.section(' ', 0, 0);
            SCOPED_TRACE(icon.toStdString());
            ASSERT_TRUE(xsession::Xdotool({"mousemove", "--window", id, "5", "5", "click", "3"}));
            QMenu *open = nullptr;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    // The graph's and the disk's menus are built by their first right click.
                    for (QMenu *m : {static_cast<QMenu *>(graph->mMenu), static_cast<QMenu *>(disk->mPopup),
                                     sysTray->mPopupMenu})
                        if (m && m->isVisible())
                            open = m;
                    return open != nullptr;
                },
                20000))
                << "no menu popped up";
            ++opened[open];
            const auto shown = shownTexts(open);
            if (open == graph->mMenu)
                ExpectTexts(shown, kGraphMenu, l.index);
            else if (open == disk->mPopup)
                ExpectTexts(shown, kDiskMenu, l.index);
            else
                ExpectTexts(shown, kSysTrayMenu, l.index);
            ASSERT_TRUE(xsession::Xdotool({"key", "Escape"}));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !open->isVisible(); }, 10000));
        }
        EXPECT_EQ(opened[graph->mMenu], 1) << "the speed icon's right click";
        EXPECT_EQ(opened[disk->mPopup], 1) << "the drive icon's right click";
        EXPECT_EQ(opened[sysTray->mPopupMenu], 1) << "the usage icon's right click";
    }
}
