// The window captions in English, French, Dutch and German, window by window
// in the order a language run sets them.
#include "lang/lang_data.h"
#include "lang/lang_source.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace lang {
namespace {

// A caption as written.
struct CaptionSource {
    // The form's objectName, written in each row through one of the constants MAINW to USER below.
    // It is needed beside control because control names repeat between windows: "mShowDUMeter"
    // reads "Show Traffic Monitor" in the main window's menu but "Traffic Monitor" in the tray
    // popup, and "imgMenu" exists in both the main and the graph window. A search by control name
    // alone would mix these up. This field and control have the same type and the macros fill the
    // struct by position, so swapping the two still compiles and leaves rows that match no object.
    const char *window;
    // The objectName of the control without any index suffix. For an element of a control array
    // the full name is made from this field and index, so "lblLogin" with index 1 stands for the
    // object "lblLogin_1". Writing the suffix here as well would ask for a name such as
    // "lblLogin_1_1". The spelling has to equal the objectName given where the window is built,
    // letter for letter, because objectName comparison is case-sensitive; a name changed on one
    // side only ends up in the missing list of BindReport and the control gets no text.
    const char *control;
    // Has two meanings, decided by prop. In caption, tooltip and tag rows it picks the element of
    // a control array, or is X when the control stands alone. In Item and Entry rows it is a
    // position inside one list, so "cmbColor" with index 2 is the third choice, "Red", and not a
    // control named "cmbColor_2". Code that builds an object name from a row must look at prop
    // first. The field is signed because X is negative.
    int index;
    // Decides how the text reaches the control and, with that, how index is read. It is also part
    // of what tells rows apart: "chkTrayDouble" of the settings dialog has one Caption row and one
    // ToolTip row, with the same window, control and index. A lookup that stops at the first row
    // for a control would therefore lose the second text. The macros below set this field, so a
    // row in the table never spells out a Prop value.
    Prop prop;
    // The four wordings of one caption, in the fixed order English, French, Dutch, German. The
    // order is by position only: two languages swapped in a row compile without complaint and show
    // up as the wrong language on screen. Keeping all four in one row also means a control cannot
    // be listed for one language and forgotten for another; where a word is the same in several
    // languages it is simply repeated, as with "Traffic Monitor". The literals stay here until
    // kCaptionConvert passes them to PutTexts.
    LiteralTexts texts;
};

// Has to be a macro and not a constant, because the table relies on the compiler joining
// neighbouring string literals, and a variable cannot take part in that. One CRLF ends a line; two
// in a row leave one empty line, as between the paragraphs of lblSpeedTest, and it makes no
// difference whether the two stand on the same source line. The same joining adds no blank of its
// own, so a text split over lines needs its space inside the quotes: "in the main " followed by
// "window." keeps the words apart.
#define CRLF "\r\n"
// A row for a control's visible text. CAP(MAINW, "mFile", X, ...) addresses the object "mFile",
// while CAP(MAINW, "mMonthItem", 0, ...) addresses "mMonthItem_0", January, so the month rows run
// from 0 to 11 and not from 1 to 12. The macro takes exactly seven arguments. Commas inside the
// quotes do not count, but a comma forgotten between two languages joins their literals, leaves
// six arguments and stops the build, so that slip cannot reach the screen. The row macros are
// undefined again after the tables, which keeps their short names out of the code below.
#define CAP(w, c, i, en, fr, nl, de) CaptionSource{w, c, i, Prop::Caption, LiteralTexts(en, fr, nl, de)}
// The same row as CAP but with Prop::CaptionAfterProvider, for a caption that is only the second
// half of what is shown. Its one use is mLogISP, whose texts all start with a blank: " Statistics"
// is meant to stand directly behind another word, and without the blank the two would run
// together. Take care not to trim that blank when editing or converting the texts, and do not turn
// the row into a CAP row, which would make the half text the whole caption.
#define PCAP(w, c, i, en, fr, nl, de) CaptionSource{w, c, i, Prop::CaptionAfterProvider, LiteralTexts(en, fr, nl, de)}
// A tooltip row, used both for single controls and for array elements. The indexes of a field
// array need not agree with those of its labels. In the news-feed editor the fields txtNewsFeed
// run from 0 to 6 but the labels lblNewsFeed from 0 to 5: label 0 is the introduction, label 1
// "Name" belongs to field 0, label 3 "Start tag" to field 2, label 4 "Title tags" to fields 3 and
// 4, and label 5 "Link tags" to fields 5 and 6. Match them by meaning, not by number.
#define TIP(w, c, i, en, fr, nl, de) CaptionSource{w, c, i, Prop::ToolTip, LiteralTexts(en, fr, nl, de)}
// A row whose text goes into the "Tag" property and is not a caption. The table uses it only for
// the imgMenu images, 1 to 16 in the main window and 1 to 6 in the graph window. These arrays
// start at 1, unlike mMonthItem or mGrid, and the index is written exactly as the control has it:
// "imgMenu_1" carries "Update...", and there is no "imgMenu_0" row. The tags are translated like
// the captions, so code that compares against one must expect it to change with the language.
#define TAG(w, c, i, en, fr, nl, de) CaptionSource{w, c, i, Prop::Tag, LiteralTexts(en, fr, nl, de)}
// One choice of a combo box. The box is emptied and refilled in the order of the rows, so the rows
// of one box must stand in ascending order from 0 without a gap; then row order, index and final
// position agree. Moving rows changes what a choice means: if "Histogram" (1) and "VU Meter" (2)
// of cmbDUTrayIcon changed places, a stored 1 would select the VU meter. Add new choices at the
// end. Since one row holds all four languages, a position means the same choice in each language,
// which is why it can be kept across a refill.
#define ITEM(w, c, i, en, fr, nl, de) CaptionSource{w, c, i, Prop::Item, LiteralTexts(en, fr, nl, de)}
// Replaces the text of an entry that the list already has, where ITEM rebuilds the list. The table
// uses it for lstSignature alone, positions 0 to 7. Because entries are renamed and not created, a
// ninth row here does nothing useful until the settings dialog itself puts a ninth entry into the
// list, and the dialog's order has to agree with the positions given here: position 1 becomes
// "Hard Disk" whatever stood there before. Names that are the same in all languages, such as
// "iTunes", still have their row.
#define ENTRY(w, c, i, en, fr, nl, de) CaptionSource{w, c, i, Prop::Entry, LiteralTexts(en, fr, nl, de)}

// Negative because 0 is a real index: "mMonthItem" with 0 is January. Writing 0 for a control that
// stands alone would look for a name ending in "_0", and writing X for an array element would look
// for the bare name; in both cases the control is not found under that name. The choice does not
// depend on how many elements have a text here, as lblSpeed has a single row and still carries
// index 0. Item, Entry and Tag rows give a real index throughout.
constexpr int X = -1; // not an element of a control array

// The main window's rows are not in one stretch. Its icon keys open the table, its menus follow
// after those of the graph window, and its frames, labels, status-bar tooltips and buttons come
// only after the update dialog. Code that wants the rows of this window has to go through the
// whole table and must not stop at the first row of another window. Array indexes here follow the
// controls: staStatus has rows for 1 and 2 only, while mLogSize runs from 0 to 4.
constexpr const char *MAINW = "frmMain";
// The graph window's rows come in two stretches, the icon keys near the top and the menus further
// down. Its menu indexes are positions and not amounts. For mShow the amount is the index plus
// one, so "mShow_3" is 4 minutes. For mGrid, 0 is "None" and 1 to 3 are 10, 20 and 30 seconds, but
// 4 is 60 seconds, so multiplying the index by ten fails at the last entry. Code that acts on
// these menus has to keep the same assignment.
constexpr const char *GRAPH = "frmGraph";
// Starts with a capital F, unlike the other window names. Since objectNames are compared
// case-sensitively, changing it to match the others would cut the tray menu off from its captions
// unless the window's objectName changed as well. Some of its controls share a name with the main
// window, such as mShowDUMeter, or share a text under another name: the tray has "mExit" where the
// main menu has "mFileExit". Each window therefore has its own rows, and a changed wording has to
// be carried over by hand.
constexpr const char *TRAY = "FrmSysTray";
// Few rows, all of them captions. The explanation at the top is element 0 of an array and so
// belongs to an object named "lblSpeed_0", while the three buttons are plain names with X. The
// button cmdOK reads "Test" in all four languages, so the caption tells what the button starts and
// the control name does not; go by the text when looking for a button seen on screen. The
// explanation uses CRLF, so its label has to have room for more than one line.
constexpr const char *SPEED = "frmSpeedTest";
// The four lblDiskInfo headings are told apart by index alone: 0 volume, 1 free, 2 total, 3 used.
// Total stands before used, so code that fills the values below the headings has to follow that
// order and not the one that might be expected. Its mTransparancy has the same name as a menu of
// the graph window but a row of its own, and the German wordings of the two differ, so one row
// cannot serve both windows.
constexpr const char *DISK = "frmDiskInfo";
// This window has no captions here, only the three choices of cmbUpdate. The position is the only
// thing that carries the meaning, because the wording changes with the language: 0 downloads and
// installs, 1 only downloads, 2 asks again after seven days. The code behind the dialog must
// therefore test the chosen position and not the text. The seven days are also written into all
// four texts, so a different delay means changing each of them together with the code that applies
// it.
constexpr const char *UPDATE = "frmUpdate";
// Its button is called cmdExit, like the button of the main window, but reads "Close" here and
// "Exit" there, since the two rows differ in their window. This is a plain case of why a caption
// must be looked up by window and control together: taking the first "cmdExit" row in the table
// would put the main window's "Exit" on this box.
constexpr const char *ABOUT = "frmAbout";
// The settings dialog's rows run without a break from the About box to the end of the table, first
// the two main buttons and the fixed lists, then the pages one after another. It is the only
// window with Entry rows, and apart from the update dialog the only one with Item rows. The
// positions of its list items are stored as settings, so their order must stay as it is even where
// another order would read better. Many labels are array elements, with each index tied to a place
// on its page.
constexpr const char *USER = "frmUserData";

// std::to_array takes the number of rows from the list itself, so a row can be added or removed
// without changing a count. Being constexpr, the table can feed the two passes below at compile
// time, and nothing in this file reads it at run time; callers see the converted rows. Order
// matters inside a list, where items are added as they come. A row goes with its window's other
// rows, uses X unless the control has an index suffix, and gives all four languages even when they
// are equal.
constexpr auto kCaptionSource = std::to_array<CaptionSource>({
    // ---- Main window: icon keys of the owner-drawn menus (images 1 to 16).
    TAG(MAINW, "imgMenu", 1, "Update...", "Mise à jour...", "Update...", "Aktualisiere..."),
    TAG(MAINW, "imgMenu", 2, "Site...", "Site...", "Site...", "Seite..."),
    TAG(MAINW, "imgMenu", 3, "About...", "A propos...", "Over...", "Über..."),
    TAG(MAINW, "imgMenu", 4, "Settings...", "Préférences...", "Instellingen...", "Einstellung..."),
    TAG(MAINW, "imgMenu", 5, "Exit", "Fermer", "Sluiten", "Ende"),
    TAG(MAINW, "imgMenu", 6, "Update Statistics", "Actualiser Stat's", "Vernieuw Statistieken",
        "Aktualisiere Statistiken"),
    TAG(MAINW, "imgMenu", 7, "Support Forum...", "Forum d'aide...", "Support Forum...", "Support Forum..."),
    TAG(MAINW, "imgMenu", 8, "Send SMS", "Envoyer SMS", "Stuur SMS", "Sende SMS"),
    TAG(MAINW, "imgMenu", 9, "Donate...", "Donner...", "Doneer...", "Spenden..."),
    TAG(MAINW, "imgMenu", 10, "Update Webspace Statistics", "Actualiser Webspace Stat's",
        "Vernieuw Webspace Statistieken", "Webspace Statistic Update"),
    TAG(MAINW, "imgMenu", 11, "Check Mail", "Controler Mail", "Controleer Mail", "Prüfe Mail"),
    TAG(MAINW, "imgMenu", 12, "Traffic Monitor", "Traffic Monitor", "Traffic Monitor", "Traffic Monitor"),
    TAG(MAINW, "imgMenu", 13, "Copy to Clipboard", "Copiez à Clipboard", "Kopiëren naar Klembord",
        "In den Zwischenspeicher kopieren"),
    TAG(MAINW, "imgMenu", 14, "Test Speed...", "Essai de Vitesse...", "Test Snelheid...", "Teste Geschwindigkeit..."),
    TAG(MAINW, "imgMenu", 15, "Premium...", "Premium...", "Premium...", "Premium..."),
    TAG(MAINW, "imgMenu", 16, "Show Window", "Afficher Fenetre", "Toon Venster", "Zeige Fenster"),

    // ---- Graph window: icon keys of its owner-drawn menu (images 1 to 6).
    TAG(GRAPH, "imgMenu", 1, "Style", "Modéle", "Stijl", "Stil"),
    TAG(GRAPH, "imgMenu", 2, "Caption", "Barre De Titre", "titelbalk", "Titel"),
    TAG(GRAPH, "imgMenu", 3, "Tray Icon", "Tray Icon", "Tray Icoon", "Tray Icon"),
    TAG(GRAPH, "imgMenu", 4, "Show Last", "Montre Derniere", "Toon Laatste", "Zeige Letzte"),
    TAG(GRAPH, "imgMenu", 5, "Grid Lines", "Lignes de Grille", "Grid Lijnen", "Kästchen"),
    TAG(GRAPH, "imgMenu", 6, "Clear", "Espace Libre", "Leegmaken", "Löschen"),

    // ---- Main window: menus.
    CAP(MAINW, "mFile", X, "File", "Fichier", "Bestand", "Datei"),
    CAP(MAINW, "mFileUpdate", X, "Update Statistics", "Actualiser Stat's", "Vernieuw Statistieken",
        "Statistiken Aktualisieren"),
    CAP(MAINW, "mFileExit", X, "Exit", "Fermer", "Sluiten", "Ende"),
    CAP(MAINW, "mFileSpeedTest", X, "Test Speed...", "Essai de Vitesse...", "Test Snelheid...",
        "Teste Geschwindigkeit..."),
    CAP(MAINW, "mClipboard", X, "Copy to Clipboard", "Copiez à Clipboard", "Kopiëren naar Klembord",
        "In die Zwischenablage kopieren"),
    CAP(MAINW, "mOptions", X, "Options", "Options", "Opties", "Optionen"),
    CAP(MAINW, "mOptionsLanguage", X, "Language", "Language", "Language", "Language"),
    CAP(MAINW, "mOptionsSettings", X, "Settings...", "Préférences...", "Instellingen...", "Einstellung..."),
    CAP(MAINW, "mShowButtons", X, "Show Buttons", "Afficher Boutons", "Toon Knoppen", "Zeige Buttons"),
    CAP(MAINW, "mShowDetails", X, "Show Details", "Afficher Détails", "Toon Details", "Zeige Details"),
    CAP(MAINW, "mShowLogs", X, "Show Logs", "Afficher Log", "Toon Logs", "Zeige Logs"),
    CAP(MAINW, "mShowNetwork", X, "Show Connection", "Afficher Connection", "Toon Verbinding", "Zeige Verbindung"),
    CAP(MAINW, "mShowStatistics", X, "Show Statistics", "Afficher Statistiques", "Toon Statistieken",
        "Zeige Statistiken"),
    CAP(MAINW, "mShowWebspace", X, "Show Webspace Statistics", "Afficher Statistiques Webspace",
        "Toon Webspace Statistieken", "Zeige Webspace Statistiken"),
    CAP(MAINW, "mShowStatusBar", X, "Show Statusbar", "Afficher Barre De Statut", "Toon Statusbalk",
        "Zeige Statusleiste"),
    CAP(MAINW, "mShowDUMeter", X, "Show Traffic Monitor", "Afficher Traffic Monitor", "Toon Traffic Monitor",
        "Zeige Traffic Monitor"),
    CAP(MAINW, "mShowDiskInfo", X, "Show Disk Monitor", "Afficher Disk Monitor", "Toon Disk Monitor",
        "Zeige Disk Monitor"),
    CAP(MAINW, "mAlwaysOnTop", X, "Always On Top", "Premier plan", "Altijd Op Voorgrond", "Immer im Vordergrund"),
    CAP(MAINW, "mHelp", X, "Help", "Aide", "Help", "Hilfe"),
    CAP(MAINW, "mHelpAbout", X, "About...", "A propos...", "Over...", "Über..."),
    CAP(MAINW, "mHelpForum", X, "Support Forum...", "Forum d'aide...", "Support Forum...", "Support Forum..."),
    CAP(MAINW, "mHelpUpdate", X, "Update...", "Mise à jour...", "Update...", "Aktualisiere..."),
    CAP(MAINW, "mHelpSMS", X, "Site...", "Site...", "Site...", "Seite..."),
    CAP(MAINW, "mView", X, "View", "Affichage", "Beeld", "Ansicht"),
    CAP(MAINW, "mFileWebSpace", X, "Update Webspace Statistics", "Actualiser Webspace Stat's",
        "Vernieuw Webspace Statistieken", "Aktuallisiere Webspace Statistiken"),
    CAP(MAINW, "mMonth", X, "Month", "Mois", "Maand", "Monat"),
    CAP(MAINW, "mMonthItem", 0, "January", "Janvier", "Januari", "Januar"),
    CAP(MAINW, "mMonthItem", 1, "February", "Fevrier", "Februari", "Februar"),
    CAP(MAINW, "mMonthItem", 2, "March", "Mars", "Maart", "März"),
    CAP(MAINW, "mMonthItem", 3, "April", "Avril", "April", "April"),
    CAP(MAINW, "mMonthItem", 4, "May", "Mai", "Mei", "Mai"),
    CAP(MAINW, "mMonthItem", 5, "June", "Juin", "Juni", "Juni"),
    CAP(MAINW, "mMonthItem", 6, "July", "Juillet", "Juli", "Juli"),
    CAP(MAINW, "mMonthItem", 7, "August", "Août", "Augustus", "August"),
    CAP(MAINW, "mMonthItem", 8, "September", "Septembre", "September", "September"),
    CAP(MAINW, "mMonthItem", 9, "October", "Octobre", "Oktober", "Oktober"),
    CAP(MAINW, "mMonthItem", 10, "November", "Novembre", "November", "November"),
    CAP(MAINW, "mMonthItem", 11, "December", "Décembre", "December", "Dezember"),
    CAP(MAINW, "mLogSizeMenu", X, "Size", "Taille", "Grootte", "Größe"),
    CAP(MAINW, "mLogSize", 0, "Smallest", "Plus Petit", "Kleinst", "Sehr klein"),
    CAP(MAINW, "mLogSize", 1, "Smaller", "Petit", "Kleiner", "Klein"),
    CAP(MAINW, "mLogSize", 2, "Normal", "Normal", "Normaal", "Normal"),
    CAP(MAINW, "mLogSize", 3, "Larger", "Grand", "Groter", "Groß"),
    CAP(MAINW, "mLogSize", 4, "Largest", "Plus Grand", "Grootst", "Größer"),
    CAP(MAINW, "mLogWindow", X, "Log Window", "Log Window", "Log Venster", "Log Fenster"),
    CAP(MAINW, "mLogDU", X, "Traffic Monitor Statistics", "Traffic Monitor Statistiques",
        "Traffic Monitor Statistieken", "Traffic Monitor Statistik"),
    PCAP(MAINW, "mLogISP", X, " Statistics", " Statistiques", " Statistieken", " Statistik"),
    CAP(MAINW, "mLogSort", X, "Sort by", "Sorte Près", "Sorteer op", "Ordne nach"),
    CAP(MAINW, "mLogSortBy", 0, "Day", "Jour", "Dag", "Tag"),
    CAP(MAINW, "mLogSortBy", 1, "Month", "Mois", "Maand", "Monat"),
    CAP(MAINW, "mLogSortBy", 2, "Year", "Année", "Jaar", "Jahr"),
    CAP(MAINW, "mShowGraph", X, "Show Graph", "Afficher Graph", "Toon Grafiek", "Zeige Graphen"),

    // ---- Tray popup menu.
    CAP(TRAY, "mExit", X, "Exit", "Fermer", "Sluiten", "Ende"),
    CAP(TRAY, "Showfrm", X, "Show Window", "Afficher Fenetre", "Toon Venster", "Zeige Fenster"),
    CAP(TRAY, "mUpdate", X, "Update Statistics", "Actualiser", "Vernieuw", "Aktualisiere Statistiken"),
    CAP(TRAY, "mCheckMail", X, "Check Mail", "Controler Mail", "Controleer Mail", "Prüfe Mail"),
    CAP(TRAY, "mNews", X, "News", "Journal", "Nieuws", "Nachrichten"),
    CAP(TRAY, "mShowDUMeter", X, "Traffic Monitor", "Traffic Monitor", "Traffic Monitor", "Traffic Monitor"),
    CAP(TRAY, "mShowPopups", X, "Show Popups", "Afficher Popups", "Toon Popups", "Zeige Popups"),

    // ---- Graph window: menus.
    CAP(GRAPH, "mShowDownstream", X, "Show Downstream", "Afficher Downstream", "Toon Downstream", "Zeige Downstream"),
    CAP(GRAPH, "mShowUpstream", X, "Show Upstream", "Afficher Upstream", "Toon Upstream", "Zeige Upstream"),
    CAP(GRAPH, "mShowScale", X, "Show Scale", "Afficher Balance", "Toon Schaal", "Zeige Scala"),
    CAP(GRAPH, "mShowStats", X, "Show Stats", "Afficher Statistiques", "Toon Statistieken", "Zeige Statistiken"),
    CAP(GRAPH, "mStyle", X, "Style", "Modéle", "Stijl", "Stil"),
    CAP(GRAPH, "mLockWindow", X, "Lock Window", "Fixez Fenêtre", "Vergrendel Venster", "Sperre Fenster"),
    CAP(GRAPH, "mCaption", X, "Caption", "Barre De Titre", "Titelbalk", "Beschriftung"),
    CAP(GRAPH, "mCaptionNone", X, "None", "Aucun", "Geen", "Nichts"),
    CAP(GRAPH, "mCaptionSmall", X, "Small", "Petit", "Klein", "Klein"),
    CAP(GRAPH, "mTray", X, "Tray Icon", "Tray Icon", "Tray Icoon", "Tray Icon"),
    CAP(GRAPH, "mTrayIcon", 0, "None", "Aucun", "Geen", "Nichts"),
    CAP(GRAPH, "mTrayIcon", 1, "Histogram", "Histogram", "Histogram", "Balkendiagramm"),
    CAP(GRAPH, "mTrayIcon", 2, "VU Meter", "VU Métre", "VU Meter", "VU Meter"),
    CAP(GRAPH, "mShowLast", X, "Show Last", "Montre Derniere", "Toon Laatste", "Zeige Letztes"),
    CAP(GRAPH, "mGridLines", X, "Grid Lines", "Lignes de Grille", "Grid Lijnen", "Kästchen"),
    CAP(GRAPH, "mGrid", 0, "None", "Aucun", "Geen", "Nichts"),
    CAP(GRAPH, "mGrid", 1, "10 Seconds", "10 Secondes", "10 Seconden", "10 Sekunden"),
    CAP(GRAPH, "mGrid", 2, "20 Seconds", "20 Secondes", "20 Seconden", "20 Sekunden"),
    CAP(GRAPH, "mGrid", 3, "30 Seconds", "30 Secondes", "30 Seconden", "30 Sekunden"),
    CAP(GRAPH, "mGrid", 4, "60 Seconds", "60 Secondes", "60 Seconden", "60 Sekunden"),
    CAP(GRAPH, "mGraphClear", X, "Clear", "Espace Libre", "Leegmaken", "Löschen"),
    CAP(GRAPH, "mShow", 0, "1 Minuts", "1 Minutes", "1 Minuten", "1 Minuten"),
    CAP(GRAPH, "mShow", 1, "2 Minuts", "2 Minutes", "2 Minuten", "2 Minuten"),
    CAP(GRAPH, "mShow", 2, "3 Minuts", "3 Minutes", "3 Minuten", "3 Minuten"),
    CAP(GRAPH, "mShow", 3, "4 Minuts", "4 Minutes", "4 Minuten", "4 Minuten"),
    CAP(GRAPH, "mShow", 4, "5 Minuts", "5 Minutes", "5 Minuten", "5 Minuten"),
    CAP(GRAPH, "mShow", 5, "6 Minuts", "6 Minutes", "6 Minuten", "6 Minuten"),
    CAP(GRAPH, "mShow", 6, "7 Minuts", "7 Minutes", "7 Minuten", "7 Minuten"),
    CAP(GRAPH, "mShow", 7, "8 Minuts", "8 Minutes", "8 Minuten", "8 Minuten"),
    CAP(GRAPH, "mShow", 8, "9 Minuts", "9 Minutes", "9 Minuten", "9 Minuten"),
    CAP(GRAPH, "mShow", 9, "10 Minuts", "10 Minutes", "10 Minuten", "10 Minuten"),
    CAP(GRAPH, "mTransparancy", X, "Transparancy", "Transparance", "Transparantie", "Durchsitig"),

    // ---- Speed-test window.
    CAP(SPEED, "lblSpeed", 0,
        "Here you can test the actual speed of your internet connection." CRLF
        "Please stop all internet activity before running the test.",
        "Vous pouvez controller votre vitesse de connection." CRLF
        "Fermer tout les programmes qui utilisent Internet avant d'effectuer le Test.",
        "Hier kan u de snelheid van uw internetverbinding testen." CRLF
        "Gelieve eerst alle andere internet-activiteit stop te zetten.",
        "Hier können Sie die Geschwindigkeit ihrer Internetverbindung testen. Bitte stoppen sie alle "
        "Interneraktivitäten zuvor."),
    CAP(SPEED, "cmdClose", X, "Close", "Fermer", "Sluiten", "Schließen"),
    CAP(SPEED, "cmdOK", X, "Test", "Test", "Test", "Test"),
    CAP(SPEED, "cmdClipboard", X, "Copy", "Copier", "Kopiëren", "Kopieren"),

    // ---- Disk window.
    CAP(DISK, "lblDiskInfo", 0, "Volume", "Volume", "Volume", "Menge"),
    CAP(DISK, "lblDiskInfo", 1, "Free", "Vacant", "Vrij", "Frei"),
    CAP(DISK, "lblDiskInfo", 2, "Total", "Total", "Totaal", "Total"),
    CAP(DISK, "lblDiskInfo", 3, "Used", "Pris", "Gebruikt", "Verbraucht"),
    CAP(DISK, "mTransparancy", X, "Transparancy", "Transparance", "Transparantie", "Transparenz"),

    // ---- Update dialog: the choices, in the order the dialog acts on.
    ITEM(UPDATE, "cmbUpdate", 0, "Download and install update", "Téléchargez et installez-le",
         "Download en installeer update", "Download und installiere Update"),
    ITEM(UPDATE, "cmbUpdate", 1, "Download update", "Téléchargez-le", "Download update", "Download Update"),
    ITEM(UPDATE, "cmbUpdate", 2, "Remind me again in 7 days", "Rappelez-moi encore en 7 jours",
         "Herriner me opnieuw binnen 7 dagen", "Erinner mich in 7 tage"),

    // ---- Main window: frames, labels, status-bar panels and buttons (the
    // log button's caption follows the log grid and is set by the binder).
    CAP(MAINW, "fraDetails", X, "Details", "Détails", "Details", "Details"),
    CAP(MAINW, "fraNetwork", X, "Connection", "Raccordement", "Verbinding", "Verbindung"),
    CAP(MAINW, "fraWebSpace", X, "Webspace Statistics", "Statistiques Webspace", "Webspace Statistieken",
        "Webspace Statistik"),
    CAP(MAINW, "fraStatistics", X, "Statistics", "Statistiques", "Statistieken", "Statistik"),
    CAP(MAINW, "lblNetworkSent", X, "Sent:", "Envoyé:", "Uit:", "Gesendet:"),
    CAP(MAINW, "lblNetworkReceived", X, "Received:", "Reçu:", "In:", "Empfangen:"),
    CAP(MAINW, "lblNetworkDownstream", X, "Downstream Speed:", "Vitesse de Réception:", "Ontvang Snelheid:",
        "Downstream Geschwindigkeit:"),
    CAP(MAINW, "lblNetworkUpstream", X, "Upstream Speed:", "Vitesse d'envoi:", "Verzend Snelheid:",
        "Upstream Geschwindigkeit:"),
    TIP(MAINW, "staStatus", 1, "Status", "Status", "Status", "Status"),
    TIP(MAINW, "staStatus", 2, "Statistics up to:", "Statistiques jusqu'au:", "Statistieken tot:", "Statistiken bis:"),
    CAP(MAINW, "cmdExit", X, "Exit", "Fermer", "Sluiten", "Ende"),
    CAP(MAINW, "cmdUpdate", X, "Update", "Mise à Jour", "Vernieuw", "Aktuallisieren"),

    // ---- About box.
    CAP(ABOUT, "", X, "About...", "A propos...", "Over...", "Über..."),
    CAP(ABOUT, "cmdExit", X, "Close", "Fermer", "Sluiten", "Schließen"),

    // ==== Settings dialog.
    CAP(USER, "cmdCancel", X, "Cancel", "Annuler", "Annuleren", "Abbrechen"),
    CAP(USER, "cmdSave", X, "Save", "Sauvegarder", "Opslaan", "Speichern"),

    // Fixed lists; the position of an item is the stored value of its setting.
    ITEM(USER, "cmbTrayIcon", 0, "Vondrel Icon", "Vondrel Icon", "Vondrel Icoon", "Vondrel Icon"),
    ITEM(USER, "cmbTrayIcon", 1, "Percentage Bar", "Percentage Bar", "Percentage Bar", "Prozent Leiste"),
    ITEM(USER, "cmbTrayIcon", 2, "Percentage Text", "Percentage Text", "Percentage Tekst", "Prozent Text"),
    ITEM(USER, "cmbDUTrayIcon", 0, "None", "Aucun", "Geen", "Nichts"),
    ITEM(USER, "cmbDUTrayIcon", 1, "Histogram", "Histogram", "Histogram", "Balkendiagramm"),
    ITEM(USER, "cmbDUTrayIcon", 2, "VU Meter", "VU Métre", "VU Meter", "VU Meter"),
    ITEM(USER, "cmbTrayAction", 0, "Show Vondrel", "Montre Vondrel", "Toon Vondrel", "Zeige Vondrel"),
    ITEM(USER, "cmbTrayAction", 1, "Show Traffic Monitor", "Montre Traffic Monitor", "Toon Traffic Monitor",
         "Zeige Traffic Monitor"),
    ITEM(USER, "cmbTrayAction", 2, "Show News Panel", "Montre News Panel", "Toon Nieuws Paneel",
         "Zeige Nachrichten Fenster"),
    ITEM(USER, "cmbTrayAction", 3, "Show Tray Balloon", "Montre Ballon Tray", "Toon Tray Ballon", "Zeige Tray Ballon"),
    ITEM(USER, "cmbMailIcon", 0, "Start default mail client", "Start default mail client", "Start default mail client",
         "Start default mail client"),
    ITEM(USER, "cmbMailIcon", 1, "Start external program", "Start external program", "Start external program",
         "Start external program"),
    ITEM(USER, "cmbMailIcon", 2, "Open a website", "Open a website", "Open a website", "Open a website"),
    ITEM(USER, "cmbMailIcon", 3, "Remove icon", "Remove icon", "Remove icon", "Remove icon"),
    ITEM(USER, "cmbMailPopup", 0, "Start default mail client", "Start default mail client", "Start default mail client",
         "Start default mail client"),
    ITEM(USER, "cmbMailPopup", 1, "Start external program", "Start external program", "Start external program",
         "Start external program"),
    ITEM(USER, "cmbMailPopup", 2, "Open a website", "Open a website", "Open a website", "Open a website"),
    ITEM(USER, "cmbMailPopup", 3, "Close popup", "Close popup", "Close popup", "Close popup"),
    ITEM(USER, "cmbGraphScale", 0, "Yes", "Oui", "Ja", "Ja"),
    ITEM(USER, "cmbGraphScale", 1, "No", "Non", "Nee", "Nein"),
    ITEM(USER, "cmbGraphStats", 0, "Yes", "Oui", "Ja", "Ja"),
    ITEM(USER, "cmbGraphStats", 1, "No", "Non", "Nee", "Nein"),
    ITEM(USER, "cmbGraphShow", 0, "None", "Aucun", "Geen", "Nichts"),
    ITEM(USER, "cmbGraphShow", 1, "Downstream", "Reçu", "Downstream", "Downstream"),
    ITEM(USER, "cmbGraphShow", 2, "Upstream", "Envoi", "Upstream", "Upstream"),
    ITEM(USER, "cmbGraphShow", 3, "Both", "Tous les deux", "Beide", "Beides"),
    ITEM(USER, "cmbTrayHist", 0, "Downstream", "Reçu", "Downstream", "Downstream"),
    ITEM(USER, "cmbTrayHist", 1, "Upstream", "Envoi", "Upstream", "Upstream"),
    ITEM(USER, "cmbTrayHist", 2, "Both", "Tous les deux", "Beide", "Beides"),
    ITEM(USER, "cmbGraphOverHead", 0, "None", "Aucun", "Geen", "Nichts"),
    ITEM(USER, "cmbGraphOverHead", 1, "10 %", "10 %", "10 %", "10 %"),
    ITEM(USER, "cmbGraphOverHead", 2, "20 %", "20 %", "20 %", "20 %"),
    ITEM(USER, "cmbGraphOverHead", 3, "30 %", "30 %", "30 %", "30 %"),
    ITEM(USER, "cmbDriveTrayIconType", 0, "None", "Aucun", "Geen", "Nichts"),
    ITEM(USER, "cmbDriveTrayIconType", 1, "Volume", "Volume", "Volume", "Menge"),
    ITEM(USER, "cmbDriveTrayIconType", 2, "Activity", "Activity", "Activity", "Activity"),
    ITEM(USER, "cmbDriveTrayIconType", 3, "Volume And Activity", "Volume And Activity", "Volume And Activity",
         "Volume And Activity"),
    ITEM(USER, "cmbColor", 0, "Blue", "Bleu", "Blauw", "Blau"),
    ITEM(USER, "cmbColor", 1, "Green", "Vert", "Groen", "Grün"),
    ITEM(USER, "cmbColor", 2, "Red", "Rouge", "Rood", "Rot"),
    ITEM(USER, "cmbColor", 3, "Yellow", "Jaune", "Geel", "Gelb"),
    ITEM(USER, "cmbGraphScaleSize", 0, "Dynamic", "Dynamique", "Dynamisch", "Dynamisch"),
    ITEM(USER, "cmbGraphScaleSize", 1, "Automatic", "Automatique", "Automatisch", "Automatisch"),
    ITEM(USER, "cmbGraphScaleSize", 2, "14.4 Kbps (Analog Modem)", "14.4 Kbps (Modem Analogue)",
         "14.4 Kbps (Analoge Modem)", "14.4 Kbps (Analoges Modem)"),
    ITEM(USER, "cmbGraphScaleSize", 3, "28.8 Kbps (Analog Modem)", "28.8 Kbps (Modem Analogue)",
         "28.8 Kbps (Analoge Modem)", "28.8 Kbps (Analoges Modem)"),
    ITEM(USER, "cmbGraphScaleSize", 4, "33.6 Kbps (Analog Modem)", "33.6 Kbps (Modem Analogue)",
         "33.6 Kbps (Analoge Modem)", "33.6 Kbps (Analoges Modem)"),
    ITEM(USER, "cmbGraphScaleSize", 5, "48.0 Kbps (Analog Modem)", "48.0 Kbps (Modem Analogue)",
         "48.0 Kbps (Analoge Modem)", "48.0 Kbps (Analoges Modem)"),
    ITEM(USER, "cmbGraphScaleSize", 6, "53.3 Kbps (Analog Modem)", "53.3 Kbps (Modem Analogue)",
         "53.3 Kbps (Analoge Modem)", "53.3 Kbps (Analoges Modem)"),
    ITEM(USER, "cmbGraphScaleSize", 7, "64 Kbps (ISDN)", "64 Kbps (ISDN)", "64 Kbps (ISDN)", "64 Kbps (ISDN)"),
    ITEM(USER, "cmbGraphScaleSize", 8, "128 Kbps (ISDN)", "128 Kbps (ISDN)", "128 Kbps (ISDN)", "128 Kbps (ISDN)"),
    ITEM(USER, "cmbGraphScaleSize", 9, "192 Kbps (DSL)", "192 Kbps (DSL)", "192 Kbps (DSL)", "192 Kbps (DSL)"),
    ITEM(USER, "cmbGraphScaleSize", 10, "256 Kbps (DSL)", "256 Kbps (DSL)", "256 Kbps (DSL)", "256 Kbps (DSL)"),
    ITEM(USER, "cmbGraphScaleSize", 11, "384 Kbps (DSL)", "384 Kbps (DSL)", "384 Kbps (DSL)", "384 Kbps (DSL)"),
    ITEM(USER, "cmbGraphScaleSize", 12, "512 Kbps (DSL)", "512 Kbps (DSL)", "512 Kbps (DSL)", "512 Kbps (DSL)"),
    ITEM(USER, "cmbGraphScaleSize", 13, "768 Kbps (DSL)", "768 Kbps (DSL)", "768 Kbps (DSL)", "768 Kbps (DSL)"),
    ITEM(USER, "cmbGraphScaleSize", 14, "1 Mbps (DSL / Cable)", "1 Mbps (DSL / Câble)", "1 Mbps (DSL / Kabel)",
         "1 Mbps (DSL / Kabel)"),
    ITEM(USER, "cmbGraphScaleSize", 15, "1.1 Mbps (DSL)", "1.1 Mbps (DSL)", "1.1 Mbps (DSL)", "1.1 Mbps (DSL)"),
    ITEM(USER, "cmbGraphScaleSize", 16, "2 Mbps (DSL / Cable)", "2 Mbps (DSL / Câble)", "2 Mbps (DSL / Kabel)",
         "2 Mbps (DSL / Kabel)"),
    ITEM(USER, "cmbGraphScaleSize", 17, "3.3 Mbps (DSL)", "3.3 Mbps (DSL)", "3.3 Mbps (DSL)", "3.3 Mbps (DSL)"),
    ITEM(USER, "cmbGraphScaleSize", 18, "4 Mbps (DSL / Cable)", "4 Mbps (DSL / Câble)", "4 Mbps (DSL / Kabel)",
         "4 Mbps (DSL / Kabel)"),
    ITEM(USER, "cmbGraphScaleSize", 19, "10 Mbps (Network)", "10 Mbps (Réseau)", "10 Mbps (Netwerk)",
         "10 Mbps (Netzwerk)"),
    ITEM(USER, "cmbGraphScaleSize", 20, "20 Mbps (Network)", "20 Mbps (Réseau)", "20 Mbps (Netwerk)",
         "20 Mbps (Netzwerk)"),
    ITEM(USER, "cmbGraphScaleSize", 21, "25 Mbps (Network)", "25 Mbps (Réseau)", "25 Mbps (Netwerk)",
         "25 Mbps (Netzwerk)"),
    ITEM(USER, "cmbGraphScaleSize", 22, "50 Mbps (Network)", "50 Mbps (Réseau)", "50 Mbps (Netwerk)",
         "50 Mbps (Netzwerk)"),
    ITEM(USER, "cmbGraphScaleSize", 23, "100 Mbps (Network)", "100 Mbps (Réseau)", "100 Mbps (Netwerk)",
         "100 Mbps (Netzwerk)"),
    ITEM(USER, "cmbGraphScaleSize", 24, "1 Gbps (Network)", "1 Gbps (Réseau)", "1 Gbps (Netwerk)",
         "1 Gbps (Netzwerk)"),
    ITEM(USER, "cmbWarningWarn", 0, "Once", "Once", "Eenmaal", "Einmalig"),
    ITEM(USER, "cmbWarningWarn", 1, "Once a day", "Once a day", "Eenmaal per dag", "Einmalig am Tag"),
    ITEM(USER, "cmbWarningWarn", 2, "On each check", "On each check", "Bij elke controle", "Bei jeder Prüfung"),

    CAP(USER, "", X, "Settings...", "Préférences...", "Instellingen...", "Einstellungen..."),

    // Account.
    CAP(USER, "lblAccount", X, "Select your Provider and enter your account information here.",
        "Choisissez votre fournisseur et entrez ici les données de votre compte.",
        "Selecteer uw provider en geef hier uw accountgegevens in.",
        "Wählen Sie Ihren Anbieter und geben Sie hier Ihre Kontodaten ein."),
    CAP(USER, "lblProvider", X, "Provider", "Fournisseur", "Provider", "Anbieter"),
    CAP(USER, "lblLogin", 0, "Login", "Nom d'utilisateur", "Gebruikersnaam", "Benutzername"),
    CAP(USER, "lblPassword", 0, "Password", "Mot de passe", "Wachtwoord", "Passwort"),
    CAP(USER, "lblLogin", 1, "Login", "Nom d'utilisateur", "Gebruikersnaam", "Benutzername"),
    CAP(USER, "lblPassword", 1, "Password", "Mot de passe", "Wachtwoord", "Passwort"),
    CAP(USER, "lblWebspaceDomain", X, "Domain", "Domaine", "Domein", "Domäne"),
    CAP(USER, "chkDoubleLimit", X, "Double monthly limit", "Doubler la limite mensuelle", "Dubbele maandlimiet",
        "Doppeltes Monatslimit"),
    CAP(USER, "chkSkynetCompensate", X, "Compensate Power / Gaming Packs", "Compenser les Power / Gaming Packs",
        "Power / Gaming Packs compenseren", "Power / Gaming Packs ausgleichen"),
    CAP(USER, "lblSkynetWebspace", X, "Login, password and domain from your Skynet webspace.",
        "Nom d'utilisateur, mot de passe et domaine de votre webspace Skynet.",
        "Gebruikersnaam, wachtwoord en domein van uw Skynet webspace.",
        "Benutzername, Passwort und Domäne Ihres Skynet Webspace."),
    CAP(USER, "lblSecureUsername", 0,
        "If you have a Scarlet Business subscription you must enter your secure login. For more information on how "
        "to obtain your secure login, visiit our forums.",
        "If you have a Scarlet Business subscription you must enter your secure username. For more information on "
        "how to obtain your secure username, visiit our forums.",
        "Als u een Scarlet Business abonnement heeft moet u uw beveiligde login ingeven. Meer informatie hierover "
        "kan u vinden op onze website.",
        "Wenn Sie ein Scarlet Business Abo haben, müssen Sie ihr Sicheres Login eingeben. Für mehr Informationen "
        "wie Sie ihr Sicheres Login erhalten, besuchen Sie unser Forum."),
    CAP(USER, "lblSecureUsername", 1, "Secure Login", "Secure Username", "Beveiligde Login", "Sicheres Anmelden"),

    // General settings.
    CAP(USER, "lblSettings", X, "These options allow you to control the way Vondrel works.",
        "Ces options vous permettent de régler le fonctionnement de Vondrel.",
        "Met deze opties bepaalt u hoe Vondrel werkt.",
        "Mit diesen Optionen legen Sie fest, wie Vondrel arbeitet."),
    CAP(USER, "chkStartWithWindows", X, "Start with Windows", "Démarrer avec Windows", "Opstarten met Windows",
        "Mit Windows starten"),
    CAP(USER, "chkMinToTray", X, "Start Minimized", "Démarrer réduit", "Geminimaliseerd opstarten",
        "Minimiert starten"),
    CAP(USER, "chkDock", X, "Dock window to screen edges", "Ancrer la fenêtre aux bords de l'écran",
        "Venster aan schermranden vastzetten", "Fenster an Bildschirmrändern andocken"),
    CAP(USER, "chkAutoUpdate", X, "Update on startup", "Mettre à jour au démarrage", "Vernieuwen bij opstarten",
        "Beim Start aktualisieren"),
    CAP(USER, "chkReverseLog", X, "Reverse Log Order", "Inverser l'ordre du journal", "Logvolgorde omkeren",
        "Log-Reihenfolge umkehren"),
    CAP(USER, "chkAutoInstall", X, "Automatically install software updates",
        "Installer automatiquement les mises à jour du logiciel", "Software-updates automatisch installeren",
        "Software-Updates automatisch installieren"),
    CAP(USER, "chkUpdateWebSpace", X, "Update Webspace statistics automatically",
        "Mettre à jour automatiquement les statistiques Webspace", "Webspace statistieken automatisch vernieuwen",
        "Webspace Statistiken automatisch aktualisieren"),
    CAP(USER, "chkProgramTaskbar", X, "Show on taskbar when active", "Afficher dans la barre des tâches si actif",
        "Tonen op taakbalk indien actief", "In der Taskleiste anzeigen, wenn aktiv"),
    CAP(USER, "chkTrayBalloon", X, "Show tray balloon on new stats",
        "Afficher une bulle pour les nouvelles statistiques", "Tray ballon tonen bij nieuwe statistieken",
        "Sprechblase bei neuen Statistiken anzeigen"),
    CAP(USER, "chkCloseButtonMinimize", X, "Close button minimizes the window", "Le bouton Fermer réduit la fenêtre",
        "Sluitknop minimaliseert het venster", "Schließen-Schaltfläche minimiert das Fenster"),

    // Network adaptor.
    CAP(USER, "lblNetworkproblems", X,
        "Here you can change your network connection settings and select the appropriate adaptor if needed.",
        "Ici, vous pouvez modifier les paramètres de votre connexion réseau et choisir la carte réseau adéquate si "
        "nécessaire.",
        "Hier kunt u de instellingen van uw netwerkverbinding wijzigen en zo nodig de juiste netwerkadapter "
        "selecteren.",
        "Hier können Sie die Einstellungen Ihrer Netzwerkverbindung ändern und bei Bedarf den passenden "
        "Netzwerkadapter auswählen."),
    CAP(USER, "lblAdaptorTag", 1, "Speed:", "Vitesse:", "Snelheid:", "Geschwindigkeit:"),

    // mIRC.
    CAP(USER, "lblmIRC", X,
        "Scripts for mIRC are available at our website. The following DDE values are available:",
        "Des scripts pour mIRC sont disponibles sur notre site web. Les valeurs DDE suivantes sont disponibles:",
        "Scripts voor mIRC zijn beschikbaar op onze website. De volgende DDE-waarden zijn beschikbaar:",
        "Scripte für mIRC finden Sie auf unserer Webseite. Folgende DDE-Werte stehen zur Verfügung:"),
    CAP(USER, "hypmIRC", X, "click here to download our mIRC script", "Cliquez ici pour télécharger notre script mIRC",
        "klik hier om ons mIRC script te downloaden", "Klicken Sie hier um unsere mIRC Scripte herunterzuladen."),

    // Visual.
    CAP(USER, "lblVisual", X,
        "Control in which format all the data is shown. These settings only apply to what you see in the main "
        "window.",
        "Choisissez le format d'affichage des données. Ces réglages ne s'appliquent qu'à la fenêtre principale.",
        "Bepaal in welk formaat alle gegevens getoond worden. Deze instellingen gelden enkel voor wat u in het "
        "hoofdvenster ziet.",
        "Legen Sie fest, in welchem Format alle Daten angezeigt werden. Diese Einstellungen gelten nur für das "
        "Hauptfenster."),
    CAP(USER, "lblVisualDetails", X, "Show details size in", "Afficher la taille des détails en",
        "Grootte van details tonen in", "Größe der Details anzeigen in"),
    CAP(USER, "lblVisualNetworkSpeed", X, "Show network speed in", "Afficher la vitesse du réseau en",
        "Netwerksnelheid tonen in", "Netzwerkgeschwindigkeit anzeigen in"),
    CAP(USER, "lblVisualNetworkTotals", X, "Show network totals in", "Afficher les totaux du réseau en",
        "Netwerktotalen tonen in", "Netzwerksummen anzeigen in"),
    CAP(USER, "lblVisualLog", X, "Show log statistics in", "Afficher les statistiques du journal en",
        "Logstatistieken tonen in", "Log-Statistiken anzeigen in"),
    CAP(USER, "lblShowLogTotal", X,
        "Enable this option to show your total for the complete month instead of the total from your basic volume.",
        "Activez cette option pour afficher le total du mois complet au lieu du total de votre volume de base.",
        "Schakel deze optie in om het totaal van de volledige maand te tonen in plaats van het totaal van uw "
        "basisvolume.",
        "Aktivieren Sie diese Option, um die Summe des ganzen Monats statt der Summe Ihres Grundvolumens "
        "anzuzeigen."),
    CAP(USER, "chkShowLogTotal", X, "Show Total from Log", "Afficher le total du journal", "Totaal uit log tonen",
        "Summe aus dem Log anzeigen"),

    // Command line.
    CAP(USER, "lblCommandLine", X,
        "The command-line can be used to monitor multiple accounts from different providers.",
        "La ligne de commande permet de surveiller plusieurs comptes de différents fournisseurs.",
        "Met de opdrachtregel kunt u meerdere accounts van verschillende providers opvolgen.",
        "Über die Befehlszeile können Sie mehrere Konten verschiedener Provider überwachen."),
    CAP(USER, "lblCommandLineUsage", X, "Usage:", "Mode d'emploi:", "Gebruik:", "Auslastung:"),
    CAP(USER, "lblCommandLineNote", X,
        "It is not possible to change any settings when working in command-line mode.",
        "Il n'est pas possible de modifier les réglages en mode ligne de commande.",
        "In opdrachtregelmodus kunnen geen instellingen gewijzigd worden.",
        "Im Befehlszeilenmodus können keine Einstellungen geändert werden."),
    CAP(USER, "lblCommandLineProvider", X,
        "provider: telenet, skynet, scarlet, tiscali, adsl2fit, net4all, cistron, solcon, speedlinq, filternet, "
        "caiway, zeelandnet, hetnet, tiscalinl, Tele2 or xs4allnl.",
        "provider: telenet, skynet, scarlet, tiscali, adsl2fit, net4all, cistron, solcon, speedlinq, caiway, "
        "filternet, zeelandnet, hetnet, tiscalinl, tele2 ou xs4allnl",
        "provider: telenet, skynet, scarlet, tiscali, adsl2fit, net4all, cistron, solcon, speedlinq, caiway, "
        "filternet, zeelandnet, hetnet, tiscalinl, tele2 of xs4allnl.",
        "provider: telenet, skynet, scarlet, tiscali, adsl2fit, net4all, cistron, solcon, speedlinq, filternet, "
        "caiway, zeelandnet, hetnet, tiscalinl, Tele2 oder xs4allnl."),
    CAP(USER, "lblCommandLineLogin", X, "your login.", "login: votre nom d'utilisateur", "uw login.",
        "Ihr Benutzername"),
    CAP(USER, "lblCommandLinePassword", X, "your password.", "password: votre mot de passe", "uw wachtwoord.",
        "Ihr Passwort"),

    // Update.
    CAP(USER, "lblUpdate", X, "The following options allow you to customize the automatic update process.",
        "Les options suivantes vous permettent de personnaliser la mise à jour automatique.",
        "Met de volgende opties kunt u het automatisch vernieuwen aanpassen.",
        "Mit den folgenden Optionen können Sie die automatische Aktualisierung anpassen."),
    CAP(USER, "lblUpdateAnd", X, "and", "et", "en", "und"),
    CAP(USER, "lblUpdateHours", 0, "minutes", "minuts", "minuten", "minuten"),
    CAP(USER, "lblUpdateHours", 1, "hours", "heures", "uur", "Stunden"),
    CAP(USER, "lblUpdateRetry", X, "The following options allow you to customize the update process itself.",
        "Les options suivantes vous permettent de personnaliser le déroulement de la mise à jour.",
        "Met de volgende opties kunt u het vernieuwen zelf aanpassen.",
        "Mit den folgenden Optionen können Sie den Aktualisierungsvorgang selbst anpassen."),
    CAP(USER, "lblUpdateTimes", X, "times", "fois", "keren", "Zeiten"),
    CAP(USER, "chkUpdate", X, "Update statistics every", "Mise à jour toute les", "Stats vernieuwen elke",
        "Statisiken aktuallisieren alle"),
    CAP(USER, "chkUpdateRetry", X, "If update fails retry", "Lors d'un échec, réessayer", "Proberen gedurende",
        "Wen aktuallisierung fehlschlägt"),
    CAP(USER, "chkTimeLimit", X, "Only between", "Que entre", "Enkel tussen", "Nur Zwischen"),
    CAP(USER, "lblTelenet", X,
        "Statistics for Telenet will only be updated automatically once a day. This will happen in the interval you "
        "have selected, until the update is succesfull. You can always update statistics manually if this would be "
        "needed.",
        "Des stats pour Telenet seulement seront mises à jour automatiquement une fois par jour. Ceci se produira "
        "dans l'intervalle que vous avez choisi, jusqu'à ce que la mise à jour soit un succes. Vous pouvez toujours "
        "mettre à jour des stats manuellement si ce serait nécessaire.",
        "Statistieken voor Telenet zullen slechts 1 maal per dag automatisch vernieuwd worden. Dit gebeurt binnen "
        "het interval dat u hierboven kan instellen, tot het vernieuwen succesvol is. U kunt echter steeds manueel "
        "de statistieken vernieuwen indien dit nodig zou zijn.",
        "Die Statistiken für Telenet werden nur einaml am Tag automatisch Aktuallisiert. Dies wird im ausgewählten "
        "Intervall passieren. Sie können zu jedem Zeitpunkt die Aktuallisierung von Hand starten."),

    // Tray icon.
    CAP(USER, "lblTray", X, "With these options you can customize the tray icon.",
        "Ces options vous permettent de personnaliser l'icône de notification.",
        "Met deze opties kunt u het tray icoon aanpassen.",
        "Mit diesen Optionen können Sie das Taskleistensymbol anpassen."),
    CAP(USER, "lblTrayAction", X, "Mouse Click", "Clic de souris", "Muisklik", "Mausklick"),
    CAP(USER, "chkTrayUpload", X, "Show Upstream instead of Downstream", "Afficher l'envoi au lieu de la réception",
        "Upstream tonen in plaats van Downstream", "Upstream statt Downstream anzeigen"),
    CAP(USER, "lblTrayIcon", X, "Icon", "Icône", "Icoon", "Symbol"),
    CAP(USER, "lblIconTextColor", X, "Icon text color", "Couleur du texte de l'icône", "Tekstkleur icoon",
        "Textfarbe des Symbols"),
    CAP(USER, "chkTrayDouble", X, "Show double bar", "Afficher une double barre", "Dubbele balk tonen",
        "Doppelten Balken anzeigen"),
    TIP(USER, "chkTrayDouble", X, "This option will show an icon with 2 bars in it, eg. Total and Upstream",
        "Cette option montrera une icône avec 2 barres dans elle, par exemple. Total et Upstream",
        "Deze optie toont een icoon met 2 bars, bv. Totaal en Upstream",
        "Diese Option zeigt ihnen ein Icon mit 2 Leisten, z.b. Gesammt und Upstream"),

    // Mail accounts.
    CAP(USER, "lblPOP", X,
        "Here you can manage your email accounts. All accounts will automatically be checked for new mails.",
        "Ici, vous pouvez gérer vos comptes e-mail. Les nouveaux messages de tous les comptes sont vérifiés "
        "automatiquement.",
        "Hier kunt u uw e-mailaccounts beheren. Alle accounts worden automatisch op nieuwe mails gecontroleerd.",
        "Hier können Sie Ihre E-Mail-Konten verwalten. Alle Konten werden automatisch auf neue Mails geprüft."),
    CAP(USER, "lblMailAdd", X, "Enter or edit the information from your e-mail account.",
        "Entrez ou modifiez les données de votre compte e-mail.",
        "Geef de gegevens van uw e-mailaccount in of pas ze aan.",
        "Geben Sie die Daten Ihres E-Mail-Kontos ein oder bearbeiten Sie sie."),
    CAP(USER, "lblMailName", X, "Name", "Nom", "Naam", "Bezeichnung"),
    CAP(USER, "lblMailServer", X, "Server", "Serveur", "Mailserver", "Mailserver"),
    CAP(USER, "lblMailPort", X, "Port", "Port", "Poort", "Port"),
    CAP(USER, "lblMailLogin", X, "Login", "Nom d'utilisateur", "Gebruikersnaam", "Benutzername"),
    CAP(USER, "lblMailPassword", X, "Password", "Mot de passe", "Wachtwoord", "Passwort"),
    CAP(USER, "cmdMailCancel", X, "Cancel", "Annuler", "Annuleren", "Abbrechen"),
    CAP(USER, "cmdMailDelete", X, "Delete", "Effacer", "Verwijderen", "Löschen"),
    CAP(USER, "cmdMailEdit", X, "Edit", "Editer", "Aanpassen", "Editieren"),
    CAP(USER, "cmdMailNew", X, "New", "Nouveau", "Nieuw", "Neu"),
    CAP(USER, "cmdMailSave", X, "Save", "Sauvegarder", "Opslaan", "Speichern"),
    CAP(USER, "cmdMailTest", X, "Test", "Test", "Test", "Testen"),

    // Mail checker.
    CAP(USER, "lblMail", X, "Here you can configure if and when Vondrel will check for new mail.",
        "Ici, vous pouvez définir si et quand Vondrel vérifie l'arrivée de nouveaux messages.",
        "Hier kunt u instellen of en wanneer Vondrel op nieuwe mail controleert.",
        "Hier können Sie einstellen, ob und wann Vondrel nach neuen Mails sucht."),
    CAP(USER, "lblMailAction", X, "Select the actions to be taken when new mail is detected.",
        "Choisissez les actions à effectuer à l'arrivée d'un nouveau message.",
        "Selecteer de acties die uitgevoerd worden wanneer er nieuwe mail is.",
        "Wählen Sie die Aktionen, die bei neuen Mails ausgeführt werden."),
    CAP(USER, "chkMailCheck", X, "Check mail every", "Contrôle mail chaque", "Mail controleren elke",
        "Prüfe Mails alle"),
    CAP(USER, "chkMailShowPopup", X, "Show popup for", "Montre popup pour", "Popup tonen gedurende",
        "Zeige Popup für"),
    CAP(USER, "lblUpdateMinutes", 0, "minutes", "minutes", "minuten", "minuten"),
    CAP(USER, "lblUpdateMinutes", 1, "minutes", "minutes", "minuten", "minuten"),
    CAP(USER, "lblUpdateSeconds", X, "seconds", "secondes", "seconden", "sekunden"),
    CAP(USER, "chkMailIcon", X, "Show mail icon in tray", "Afficher l'icône de courrier dans la zone de notification",
        "Mailicoon in tray tonen", "Mail-Symbol in der Taskleiste anzeigen"),
    CAP(USER, "chkMailSound", X, "Play a sound", "Jouer un son", "Een geluid afspelen", "Einen Ton abspielen"),
    CAP(USER, "chkMailIdle", X, "Only if idle less then", "Quand idle moins de", "Indien idle minder dan",
        "Nur wenn im ruhezustand weniger als"),
    CAP(USER, "chkMailFullScreen", X, "Only when active window is not fullscreen",
        "Seulement si la fenêtre active n'est pas en plein écran",
        "Enkel als het actieve venster niet schermvullend is", "Nur wenn das aktive Fenster nicht im Vollbild ist"),
    CAP(USER, "lblMailActions", X, "Here you can select what to do when you click on a popup or the tray icon.",
        "Ici, vous pouvez choisir ce que fait Vondrel quand vous cliquez sur un popup ou sur l'icône de "
        "notification.",
        "Hier kunt u kiezen wat er gebeurt wanneer u op een popup of het tray icoon klikt.",
        "Hier können Sie wählen, was beim Klick auf ein Popup oder das Taskleistensymbol passiert."),
    CAP(USER, "lblMailProgram", X, "Program", "Programme", "Programma", "Programm"),
    CAP(USER, "lblMailSite", X, "Site", "Site web", "Website", "Webseite"),
    CAP(USER, "lblMailIcon", X, "Icon", "Icône", "Icoon", "Symbol"),
    CAP(USER, "lblMailPopup", X, "Popup", "Fenêtre popup", "Popupvenster", "Popup-Fenster"),

    // News.
    CAP(USER, "lblNews", 0,
        "Vondrel has the ability to show you the latest news headlines, keeping you up-to-date all the time.",
        "Vondrel peut vous afficher les derniers titres de l'actualité, pour que vous soyez toujours au courant.",
        "Vondrel kan u de laatste nieuwskoppen tonen, zodat u altijd op de hoogte blijft.",
        "Vondrel kann Ihnen die neuesten Schlagzeilen anzeigen, damit Sie immer auf dem Laufenden sind."),
    CAP(USER, "lblNews", 1, "Here you can change the news panel settings.",
        "Ici, vous pouvez modifier les réglages du panneau d'actualités.",
        "Hier kunt u de instellingen van het nieuwspaneel wijzigen.",
        "Hier können Sie die Einstellungen des Nachrichtenfensters ändern."),
    CAP(USER, "lblShow", X, "Show", "Afficher", "Toon", "Zeige"),
    CAP(USER, "lblNewsHeadlines", X, "Headlines per site.", "Titres par site.", "Koppen per site.",
        "Schlagzeilen pro Seite."),
    CAP(USER, "chkNews", X, "Check news every", "Contrôle journal chaque", "Nieuws controleren elke",
        "Prüfe auf neue Nachrichten alle"),
    CAP(USER, "lblNewsSites", X,
        "Here you can configure the newsfeeds that Vondrel will show. Unselected sites will automatically be moved "
        "to the bottom when saving and not automatically synchronized.",
        "Ici, vous pouvez configurer les fils d'actualités que Vondrel affiche. Les sites non sélectionnés sont "
        "déplacés automatiquement en bas de la liste lors de l'enregistrement et ne sont pas synchronisés "
        "automatiquement.",
        "Hier kunt u de nieuwsfeeds instellen die Vondrel toont. Niet geselecteerde sites worden bij het opslaan "
        "automatisch onderaan geplaatst en niet automatisch gesynchroniseerd.",
        "Hier können Sie die Newsfeeds einstellen, die Vondrel anzeigt. Nicht ausgewählte Seiten werden beim "
        "Speichern automatisch nach unten verschoben und nicht automatisch synchronisiert."),
    CAP(USER, "lblShowPopup", X, "Show popup for", "Montre popup pour", "Popup tonen gedurende", "Zeige Popup für"),
    CAP(USER, "lblMinutes", 0, "minutes", "minutes", "minuten", "Minuten"),
    CAP(USER, "lblMinutes", 1, "minutes", "minutes", "minuten", "Minuten"),
    CAP(USER, "lblSeconds", X, "seconds", "secondes", "seconden", "Sekunden"),
    CAP(USER, "chkNewsIdle", X, "Only if idle less then", "Quand idle moins de", "Indien idle minder dan",
        "Nur wenn ruhezustand kleiner ist als"),
    CAP(USER, "chkNewsFullScreen", X, "Only when active window is not fullscreen",
        "Seulement si la fenêtre active n'est pas en plein écran",
        "Enkel als het actieve venster niet schermvullend is", "Nur wenn das aktive Fenster nicht im Vollbild ist"),
    CAP(USER, "cmdFeeds", 0, "New", "New", "Nieuw", "Neu"),
    CAP(USER, "cmdFeeds", 1, "Edit", "Edit", "Bewerken", "Bearbeiten"),
    CAP(USER, "cmdFeeds", 2, "Delete", "Delete", "Verwijderen", "Löschen"),

    // Traffic monitor.
    CAP(USER, "lblNetwork", X,
        "The Traffic Monitor will keep a daily record of the statistics from your network connection. It will also "
        "allow you to monitor your network traffic in real-time.",
        "Le Traffic Monitor enregistre chaque jour les statistiques de votre connexion réseau. Il vous permet aussi "
        "de suivre votre trafic réseau en temps réel.",
        "De Traffic Monitor houdt dagelijks de statistieken van uw netwerkverbinding bij. U kunt er ook uw "
        "netwerkverkeer in real time mee volgen.",
        "Der Traffic Monitor zeichnet täglich die Statistiken Ihrer Netzwerkverbindung auf. Außerdem können Sie "
        "damit Ihren Netzwerkverkehr in Echtzeit überwachen."),
    CAP(USER, "chkTrafficMonitor", X, "Enable Traffic Monitor", "Activer le Traffic Monitor",
        "Traffic Monitor inschakelen", "Traffic Monitor aktivieren"),
    CAP(USER, "lblNetworkType", X, "Connection type", "Type de connexion", "Verbindingstype", "Verbindungstyp"),
    CAP(USER, "chkReduceNetwork", X, "Reduce statistics to", "Réduisez statistiques a", "Reduceer statistieken tot",
        "Reduziere Statistiken bis"),
    CAP(USER, "lblBetween", X, "Between", "Entre", "Tussen", "Zwischen"),
    CAP(USER, "lblAnd", X, "and", "et", "en", "und"),
    CAP(USER, "lblHours", X, "hour", "heure", "uur", "Stunde"),
    CAP(USER, "chkInternetIP", X, "Only monitor internet IP's", "Surveillez seulement les IP d'internet",
        "Enkel tellen op internet IP's", "Nur interne IP's überwachen"),

    // Traffic monitor window.
    CAP(USER, "lblGraph", 0, "The following options allow you to configure the Traffic Monitor window.",
        "Les options suivantes vous permettent de configurer la fenêtre de Traffic Monitor.",
        "The following options allow you to configure the Traffic Monitor window.",
        "Die folgenden Optionen erlauben ihnen das Traffic Monitor fenster zu konfigurieren."),
    CAP(USER, "lblGraph", 1, "Show", "Afficher", "Toon", "Zeige"),
    CAP(USER, "lblGraph", 2, "Show statistics", "Afficher les statistiques", "Statistieken tonen",
        "Statistiken anzeigen"),
    CAP(USER, "lblGraph", 3, "Show scale", "Afficher l'échelle", "Schaal tonen", "Skala anzeigen"),
    CAP(USER, "lblGraph", 4, "Graph style", "Style du graphique", "Grafiekstijl", "Diagrammstil"),
    CAP(USER, "lblGraph", 5, "Upstream color", "Couleur d'envoi", "Kleur upstream", "Farbe Upstream"),
    CAP(USER, "lblGraph", 6, "Downstream color", "Couleur de réception", "Kleur downstream", "Farbe Downstream"),
    CAP(USER, "lblGraph", 7, "Transparent", "Transparence", "Transparant", "Transparenz"),
    CAP(USER, "lblGraph", 8, "Upstream Scale", "Échelle d'envoi", "Schaal upstream", "Skala Upstream"),
    CAP(USER, "lblGraph", 9, "Downstream Scale", "Échelle de réception", "Schaal downstream", "Skala Downstream"),
    CAP(USER, "lblGraph", 10, "Up/Down color", "Couleur envoi/réception", "Kleur up/down", "Farbe Up/Down"),
    CAP(USER, "chkActivateMouseOver", X, "No transparancy when mouse is over window",
        "Pas de transparence quand la souris est sur la fenêtre",
        "Geen transparantie wanneer de muis boven het venster is",
        "Keine Transparenz, wenn die Maus über dem Fenster ist"),

    // Warning.
    CAP(USER, "lblWarning", X, "Vondrel can warn you when you reach the limit of your account.",
        "Vondrel peut vous avertir lorsque vous atteignez la limite de votre compte.",
        "Vondrel kan u waarschuwen wanneer u de limiet van uw account bereikt.",
        "Vondrel kann Sie warnen, wenn Sie das Limit Ihres Kontos erreichen."),
    CAP(USER, "lblWarningWhen", X, "Warn when...", "Avertir quand...", "Waarschuwen wanneer...", "Warnen wenn..."),
    CAP(USER, "lblWarningActions", X, "Take the following actions:", "Effectuer les actions suivantes:",
        "De volgende acties uitvoeren:", "Folgende Aktionen ausführen:"),
    CAP(USER, "lblWarningWarn", X, "Warn", "Avertir", "Waarschuwen", "Warnen"),
    CAP(USER, "lblSMTPServer", X, "SMTP Server", "Serveur SMTP", "SMTP-server", "SMTP-Server"),
    CAP(USER, "lblSMTPPort", X, "Port", "Port", "Poort", "Port"),
    CAP(USER, "lblSMTPEmail", X, "Email", "E-mail", "E-mail", "E-Mail"),
    CAP(USER, "chkWarningTotal", X, "Total is more then", "Le total dépasse", "Totaal is meer dan",
        "Gesamt ist mehr als"),
    CAP(USER, "chkWarningUpstream", X, "Upstream is more then", "L'envoi dépasse", "Upstream is meer dan",
        "Upstream ist mehr als"),
    CAP(USER, "chkWarningNetwork", X, "Network Total is more then", "Le total réseau dépasse",
        "Netwerktotaal is meer dan", "Netzwerk gesamt ist mehr als"),
    CAP(USER, "chkWarningMail", X, "Send a mail", "Envoyer un e-mail", "Een mail versturen", "Eine Mail senden"),
    CAP(USER, "lblWarningSMTP", X, "Here you can configure your SMTP Server settings.",
        "Ici, vous pouvez configurer les réglages de votre serveur SMTP.",
        "Hier kunt u de instellingen van uw SMTP-server configureren.",
        "Hier können Sie die Einstellungen Ihres SMTP-Servers konfigurieren."),
    CAP(USER, "chkWarningDisconnect", X, "Disconnect the connection", "Couper la connexion",
        "De verbinding verbreken", "Die Verbindung trennen"),
    CAP(USER, "chkShowWarning", X, "Show warning before disconnecting", "Avertir avant de couper la connexion",
        "Waarschuwing tonen voor het verbreken", "Vor dem Trennen eine Warnung anzeigen"),
    CAP(USER, "cmdSMTPConfigure", X, "Configure...", "Configurer...", "Configureer...", "Konfigurieren.."),
    CAP(USER, "cmdSMTPSave", X, "Save", "Sauvegarder", "Opslaan", "Speichern"),
    CAP(USER, "cmdSMTPCancel", X, "Cancel", "Annuler", "Annuleren", "Abbrechen"),

    // Premium account.
    CAP(USER, "lblPremium", 0, "Create a free account on our website and keep your Vondrel statistics online.",
        "Le Vondrel Premium Membership vous permet de stocker vos données de compte sur notre serveur. De cette "
        "façon que vous pouvez accéder et surveiller à vos statistiques.",
        "Maak een gratis account aan op onze website en bekijk uw Vondrel statistieken online.",
        "Erstelle einen kostenlosen Account auf unserter Webseite und speicher deine Statistiken Online."),
    CAP(USER, "lblPremium", 1, "Here you can enter your username and password.",
        "Voici que vous pouvez entrer votre login et mot de passe pour la service Vondrel Premium.",
        "Hier kunt U uw gebruikersnaam en wachtwoord ingeven.",
        "Hier können sie ihren Benutzername und Passwort eingeben."),
    CAP(USER, "lblPreLogin", X, "Login", "Nom d'utilisateur", "Gebruikersnaam", "Benutzername"),
    CAP(USER, "lblPrePassword", X, "Password", "Mot de passe", "Wachtwoord", "Passwort"),

    // Signature bars.
    ENTRY(USER, "lstSignature", 0, "Vondrel", "Vondrel", "Vondrel", "Vondrel"),
    ENTRY(USER, "lstSignature", 1, "Hard Disk", "Hard Disk", "Harde Schijven", "Festplatten"),
    ENTRY(USER, "lstSignature", 2, "Uptime", "Uptime", "Uptime", "Uptime"),
    ENTRY(USER, "lstSignature", 3, "WinAmp", "WinAmp", "WinAmp", "WinAmp"),
    ENTRY(USER, "lstSignature", 4, "iTunes", "iTunes", "iTunes", "iTunes"),
    ENTRY(USER, "lstSignature", 5, "NewsLeecher", "NewsLeecher", "NewsLeecher", "NewsLeecher"),
    ENTRY(USER, "lstSignature", 6, "NewsBin", "NewsBin", "NewsBin", "NewsBin"),
    ENTRY(USER, "lstSignature", 7, "FlashFXP", "FlashFXP", "FlashFXP", "FlashFXP"),
    CAP(USER, "chkPremium", X, "Include date / time", "Inclure la date / l'heure", "Datum / tijd toevoegen",
        "Datum / Uhrzeit einfügen"),
    CAP(USER, "chkPremiumSync", X, "Synchronize Traffic Monitor log", "Synchroniser le journal du Traffic Monitor",
        "Traffic Monitor log synchroniseren", "Traffic Monitor Log synchronisieren"),
    CAP(USER, "lblPath", 0, "FlashFxp Path", "Chemin de FlashFxp", "Pad naar FlashFxp", "Pfad zu FlashFxp"),
    CAP(USER, "lblPath", 1, "NewsLeecher Path", "Chemin de NewsLeecher", "Pad naar NewsLeecher",
        "Pfad zu NewsLeecher"),
    CAP(USER, "hypPremium", X, "Click here to learn more about Vondrel Premium Membership.",
        "Cliquetez ici pour apprendre plus au sujet de l'Vondrel Premium Membership.",
        "Klik hier voor meer informatie over het Vondrel Premium Membership.",
        "Klicken Sie hier um mehr über die Vondrel Premium Mitglidschaft zu erfahren."),

    // Traffic monitor tray icon.
    CAP(USER, "lblDUTrayColor", 0, "Download Color", "Couleur de réception", "Kleur download", "Farbe Download"),
    CAP(USER, "lblDUTrayColor", 1, "Upstream Color", "Couleur d'envoi", "Kleur upstream", "Farbe Upstream"),
    CAP(USER, "lblDUTrayColor", 2, "Background Color", "Couleur de fond", "Achtergrondkleur", "Hintergrundfarbe"),
    CAP(USER, "lblDUTrayColor", 3, "Frame Color", "Couleur du cadre", "Kaderkleur", "Rahmenfarbe"),
    CAP(USER, "lblDUTray", 0, "With these options you can configure a seperate Traffic Monitor tray icon.",
        "Ces options vous permettent de configurer une icône de notification séparée pour le Traffic Monitor.",
        "Met deze opties kunt u een apart Traffic Monitor tray icoon instellen.",
        "Mit diesen Optionen können Sie ein eigenes Taskleistensymbol für den Traffic Monitor einrichten."),
    CAP(USER, "lblDUTray", 1, "These options only apply when Histogram is selected.",
        "Ces options s'appliquent seulement quand l'histogramme est choisi.",
        "Deze opties zijn enkel van toepassing als Histogram is geslecteerd.",
        "Diese Optionen grreifen nur wenn \"Histogramm\" ausgewählt ist."),
    CAP(USER, "lblDUTrayIcon", X, "Tray Icon", "Icône de notification", "Tray Icoon", "Taskleistensymbol"),
    CAP(USER, "lblTrayHist", X, "Show", "Afficher", "Toon", "Zeige"),

    // Disk monitor.
    CAP(USER, "lblDiskMon", X, "The following disk drives will be show in the tray and the Disk Monitor window.",
        "Les lecteurs suivants seront affichés dans la zone de notification et dans la fenêtre Disk Monitor.",
        "De volgende schijven worden getoond in de tray en in het Disk Monitor venster.",
        "Die folgenden Laufwerke werden in der Taskleiste und im Disk Monitor Fenster angezeigt."),
    CAP(USER, "chkDiskShowAll", X, "Show all disks in the Disk Monitor window",
        "Afficher tous les disques dans la fenêtre Disk Monitor", "Alle schijven tonen in het Disk Monitor venster",
        "Alle Laufwerke im Disk Monitor Fenster anzeigen"),
    CAP(USER, "lblDriveTrayIconType", X, "Tray Icon", "Icône de notification", "Tray Icoon", "Taskleistensymbol"),

    // Colours.
    CAP(USER, "lblColors", X, "Select the colors for the Traffic Monitor window.",
        "Choisissez les couleurs de la fenêtre du Traffic Monitor.",
        "Selecteer de kleuren voor het Traffic Monitor venster.",
        "Wählen Sie die Farben für das Traffic Monitor Fenster."),
    CAP(USER, "lblDUColor", 0, "Background Color", "Couleur de fond", "Achtergrondkleur", "Hintergrundfarbe"),
    CAP(USER, "lblDUColor", 1, "Scale Color", "Couleur de l'échelle", "Schaalkleur", "Skalenfarbe"),

    // Speed test: three paragraphs with an empty line between them.
    CAP(USER, "lblSpeedTest", X,
        "The Speed Test module of Vondrel allows you to automatically run one speed test each day." CRLF CRLF
        "The results are collected and processed by us to give an overview of the providers in your region." CRLF CRLF
        "No personal information is collected during this test. The speed test will be performed when your computer "
        "has been idle for at least 30 minutes and when there is no internet traffic.",
        "Le module d'essai de vitesse du Vondrel vous permet d'exécuter automatiquement un essai de vitesse chaque "
        "jour." CRLF CRLF
        "Les résultats sont rassemblés et traités par nous pour donner une vue d'ensemble des fournisseurs dans "
        "votre région." CRLF CRLF
        "Aucune information personnelle n'est rassemblé pendant cet essai.  L'essai de vitesse sera réalisé quand "
        "votre ordinateur a été à vide pendant au moins 30 minutes et quand il n'y a aucun trafic d'Internet.",
        "De ingebouwde Speed Test van Vondrel biedt de mogelijkheid om automatisch één snelheidsmeting per dag uit "
        "te voeren." CRLF CRLF
        "Deze gegevens worden door ons verzameld en verwerkt om een beeld weer te geven van de providers in uw "
        "regio." CRLF CRLF
        "Er worden geen persoonlijke gegevens verzonden bij het uitvoeren van deze test. De test zal uitgevoerd "
        "worden zodra uw computer minstens 30 minuten inactief is en er geen internet-verkeer is.",
        "Das \"Geschwindigkeits Test\" Modul von Vondrel erlaubt ihnen einen Geschwindigkeitstest pro Tag "
        "automatisch zu starten." CRLF CRLF
        "Die von uns zusammengestellten Ergebnisse geben ihnen einen Überblick über die Provider ihrer Region." CRLF
        CRLF
        "Keine Persöhnlichen Daten werden von uns abgefragt und/oder gesammelt bei diesem Test. Der "
        "Geschwindigkeitstest wird automatisiert durchgeführt wenn ihre Computer für 30 Minuten nicht benutzt wurde "
        "und wenn es kein Internet Traffic gibt."),
    CAP(USER, "chkAutoSpeedTest", X, "Run one automatic speed test each day",
        "Effectuer automatiquement un test de vitesse par jour", "Elke dag automatisch één snelheidstest uitvoeren",
        "Jeden Tag automatisch einen Geschwindigkeitstest durchführen"),
    CAP(USER, "lblSpeedTestSubscription", X,
        "Select your internet subscription or the subscription with the same specifications as yours. If your "
        "subscription is not listed, please select \"Other\".",
        "Choisissez votre abonnement d'Internet ou l'abonnement avec les mêmes caractéristiques que le vôtre. Si "
        "votre abonnement n'est pas énuméré, sélecte \"Autre\".",
        "Selecteer uw internet abonnement of het abonnement met dezelfde specificaties. Als uw abonnement niet in de "
        "lijst voorkomt, selecteer dan \"Andere\".",
        "Wählen Sie ihren Internet Vertrag oder ein ähnlichen. Wenn ihr Vertrag nicht gelistet ist, wählen Sie "
        "bitee \"Anders\"."),
    CAP(USER, "cmdSubscriptionChange", X, "Change", "Changé", "Wijzig", "Wechseln"),

    // News-feed editor.
    CAP(USER, "lblNewsFeed", 0, "Here you can configure a newsfeed.", "Here you can configure a newsfeed.",
        "Hier kunt u een nieuwsfeed instellen.", "Hier können Sie einen Newsfeed einrichten."),
    CAP(USER, "lblNewsFeed", 1, "Name", "Name", "Naam", "Bezeichnung"),
    CAP(USER, "lblNewsFeed", 2, "RSS Link", "RSS Link", "RSS-link", "RSS-Link"),
    CAP(USER, "lblNewsFeed", 3, "Start tag", "Start tag", "Starttag", "Start-Tag"),
    CAP(USER, "lblNewsFeed", 4, "Title tags", "Title tags", "Titeltags", "Titel-Tags"),
    CAP(USER, "lblNewsFeed", 5, "Link tags", "Link tags", "Linktags", "Link-Tags"),
    TIP(USER, "txtNewsFeed", 0,
        "The name for this feed. You can choose this yourself. This name will also appear in the list and popups.",
        "The name for this feed. You can choose this yourself. This name will also appear in the list and popups.",
        "De naam van deze feed. Deze kunt u zelf kiezen en verschijnt ook in de lijst en popups.",
        "Name des Feeds. Sie können den Namen frei wählen. Er wird in den Listen und Popups erscheinen."),
    TIP(USER, "txtNewsFeed", 1, "The link to the RSS feed on the internet.", "The link to the RSS feed on the internet.",
        "De link naar de RSS feed op internet.", "Der Link zum RSS Feed im Internet."),
    TIP(USER, "txtNewsFeed", 2,
        "The first tag of the fields you want to show. All fields before this tag will be ignored.",
        "The first tag of the fields you want to show. All fields before this tag will be ignored.",
        "De eerste tag van de velden die u wilt uitlezen. Alle velden voor deze tag zullen genegeerd worden.",
        "Er erste Tag des Feldes welches Sie zeigen möchten. Alle Felder vor diesem Tag werden ignoriert."),
    TIP(USER, "txtNewsFeed", 3, "The tags surrounding the title.", "The tags surrounding the title.",
        "De tags waartussen de titel zich bevindt.", "Tags um den Titel."),
    TIP(USER, "txtNewsFeed", 4, "The tags surrounding the title.", "The tags surrounding the title.",
        "De tags waartussen de titel zich bevindt.", "Tags um den Titel."),
    TIP(USER, "txtNewsFeed", 5, "The tags surrounding the link.", "The tags surrounding the link.",
        "De tags waartussen de link zich bevindt.", "Tags um den Link."),
    TIP(USER, "txtNewsFeed", 6, "The tags surrounding the link.", "The tags surrounding the link.",
        "De tags waartussen de link zich bevindt.", "Tags um den Link."),
    CAP(USER, "cmdFeedCancel", X, "Cancel", "Annuler", "Annuleren", "Abbrechen"),
    CAP(USER, "cmdFeedSave", X, "Save", "Sauvegarder", "Opslaan", "Speichern"),
});

// Both controls named here have Item rows above, where index is already used up for the position
// in the list. Such a row has no place left to say which element of a control array it means, so
// that has to be told apart from the table. The third value is not the number of items: cmbColor
// has four rows, 0 to 3, and cmbGraphScaleSize has twenty-five, 0 to 24. Window and control must
// be spelled as in the rows they belong to, and a control renamed in the table has to be renamed
// here as well.
constexpr ListArray kListArrays[] = {
    {USER, "cmbColor", 3},
    {USER, "cmbGraphScaleSize", 2},
};

#undef CAP
#undef PCAP
#undef TIP
#undef TAG
#undef ITEM
#undef ENTRY
#undef CRLF

// The captions built: their texts in one block, the rows holding offsets.
constexpr auto kCaptionConvert = [](const CaptionSource &row, auto put) {
    // Turns a row of literals into a row of offsets: put takes a string and gives back what the
    // row keeps in its place, while index and prop are copied unchanged. The same lambda serves
    // the counting pass and the building pass, so it must do the same puts in the same order each
    // time. The braces see to that, since a braced list is evaluated from left to right: window,
    // control, then the texts. A field added to CaptionSource reaches the callers only if it is
    // also passed on here.
    return CaptionRow{put(row.window), put(row.control), row.index, row.prop, PutTexts(row.texts, put)};
};
// The first of two passes over the table, which only finds out how large the text block must be.
// The size is a template argument of the second pass and so has to be a constant before any text
// is stored. Both passes get the same table and the same lambda; with different ones the size
// would not fit what is then written. It counts char elements and not letters: in UTF-8, for
// instance, "Über" has four letters but takes five chars before its terminator.
constexpr std::size_t kCaptionChars = base::TextTableChars<TextBlocks>(kCaptionSource, kCaptionConvert);
// Offsets into the caption block are smaller than its size, so a size below the mark keeps the
// offsets below it too, and with a mark made of one bit that means the bit is clear. If the mark
// were 0x100, offsets up to 0xFF would be fine, but a caption at 0x105 would be taken by
// TextBlocks::At for position 5 of the variables' block and show a wrong text without any error.
// The check turns that into a failed build once the table grows too far.
static_assert(kCaptionChars < kVariableMark, "the captions' offsets carry no mark");
// The second pass, which writes the texts and the rows that point into them. Both end up in one
// constant object, so offsets and block cannot come from different builds. As a constexpr object
// at namespace scope it exists before any run-time initialisation and stays until the program
// ends, so other static objects may use the captions in their constructors, and pointers into it
// do not go stale. The work is done by the compiler: a much longer table costs build time and
// counts towards the compiler's limit on constant evaluation, but adds no start-up time.
constexpr auto kCaptionsBuilt = base::BuildTextTable<TextBlocks, kCaptionChars>(kCaptionSource, kCaptionConvert);

} // namespace

// The start of the whole caption block and not of one particular caption; a text is reached by
// adding its offset, as TextBlocks::At does. Use At for the offsets found in a row, because adding
// them here directly skips the test for the mark and goes wrong for an offset that belongs to the
// variables. The block is constant data owned by this file: callers must not free or change it,
// and may keep the pointer as long as they like.
const char *CaptionChars() { return kCaptionsBuilt.block.chars; }

// Finds the text for an offset taken from a built row. Texts live in two blocks, the captions of
// this file and the shared variables behind VariableChars(), and one bit pattern in the offset
// tells which one is meant, so a row needs no second field for it. Nothing is checked against the
// size of either block: pass only offsets that come out of the tables, never a computed one. The
// result is a pointer into constant data without a length, and the caller does not own it.
const char *TextBlocks::At(std::uint32_t offset) {
    // The mark has to be removed before the offset is added, or the pointer would land far beyond
    // the variables' block. For example, kVariableMark | 40 gives VariableChars() + 40, while a
    // plain 40 gives CaptionChars() + 40. The same number can thus mean two different texts, so
    // offsets should be compared and stored with the mark left in. The static_assert above is what
    // makes the second branch right for the captions, as it keeps their offsets from looking
    // marked.
    return (offset & kVariableMark) != 0 ? VariableChars() + (offset & ~kVariableMark) : CaptionChars() + offset;
}

// A view of the rows inside kCaptionsBuilt; nothing is copied, and the view stays valid for the
// whole run of the program. The rows hold offsets where CaptionSource had pointers, so window,
// control and texts all have to go through TextBlocks::At before they can be read or compared.
// Walk the rows from front to back when filling a list, since its items are added in that order,
// and do not expect the rows of one window to be next to each other.
std::span<const CaptionRow> CaptionRows() { return kCaptionsBuilt.rows; }
// The span takes its length from the array, so an entry added to kListArrays is seen by callers
// without a change here. Unlike the caption rows, these entries are not converted: window and
// control are written straight from the constants and literals of this file. A control that has
// Item rows but no entry in this list is nothing unusual, as cmbTrayIcon shows, so callers have to
// cope with finding no match.
std::span<const ListArray> ListArrays() { return kListArrays; }

} // namespace lang
