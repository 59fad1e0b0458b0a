// The settings dialog's window: the tree, the 26 pages and their controls,
// laid out in pixels. Captions are the English ones until a language is
// applied; controls are created in the order the Tab key visits them.
#include "settings/frmuserdata.h"

#include "lang/lang_data.h"
#include "settings/controls.h"
#include "settings/tree_layout.h"
#include "ui/appearance.h"
#include "ui/dialog_keys.h"
#include "ui/hyperlink.h"
#include "ui/opensavedialog.h"
#include "ui/velnorbutton.h"
#include "ui/fit_label.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

namespace settings {

namespace {

// With the tree at its designed width of 152 pixels and an 8-pixel gap on each side, the pages
// start here: 8 + 152 + 8 = 168. Only the designed position is fixed here; the position in use is
// shownLeft_, which buildWindow works out from the captions.
constexpr int kPageLeft = frmUserData::kPageLeftTwips / 15; // 168 pixels
constexpr int kPageTop = 8;
// The pages use absolute coordinates inside this 440 by 360 area, with no layout manager. A
// control whose x plus width passes 440, or whose y plus height passes 360, is cut off rather than
// moved, so check both sums when adding or shifting one.
constexpr int kPageWidth = 440;
constexpr int kPageHeight = 360;
// Check boxes and colour swatches take exactly this height, edits and combo boxes two pixels more,
// one-line labels 20. That is why a box usually sits two pixels above its label: a label at y 40
// and a box at y 38 both have their middle at 50.
constexpr int kRowHeight = 22;

// A negative index means a single control, which gets its plain name; otherwise lang::ElementName
// builds the name of an array element, so index 0 is an element and not the plain name. Names go
// through here so that control() can find array elements by the same spelling.
QString Name(const char *name, int index = -1) {
    return index < 0 ? QString::fromLatin1(name) : lang::ElementName(QString::fromLatin1(name), index);
}

// The height decides the style: above 24 pixels the label wraps and starts at the top, otherwise
// it stays on one line, centred vertically. The default of 20 therefore gives a field caption,
// while the 32 or 48 passed for explanations gives a wrapped paragraph.
QLabel *MakeLabel(QWidget *page, const QString &name, const QString &text, int x, int y, int w, int h = 20) {
    auto *l = new ui::FitLabel(text, page);
    l->setObjectName(name);
    // Without this Qt guesses the format from the text, and a caption that looks like markup would
    // be drawn as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(h > 24);
    l->setAlignment(Qt::AlignLeft | (h > 24 ? Qt::AlignTop : Qt::AlignVCenter));
    l->setGeometry(x, y, w, h);
    return l;
}

FlagCheckBox *MakeCheck(QWidget *page, const QString &name, const QString &text, int x, int y, int w) {
    auto *c = new FlagCheckBox(page);
    c->setObjectName(name);
    c->setText(text);
    c->setGeometry(x, y, w, kRowHeight);
    return c;
}

// Creates a combo box with nothing chosen, whether or not items are given. Lists without items
// here have to be filled before an index can be selected in them.
QComboBox *MakeCombo(QWidget *page, const QString &name, int x, int y, int w, const QStringList &items = {},
                     bool editable = false) {
    auto *c = new QComboBox(page);
    c->setObjectName(name);
    c->setEditable(editable);
    c->addItems(items);
    // Adding items to an empty combo box makes Qt select the first one. Going back to -1 keeps an
    // unfilled box from showing a choice that did not come from the settings; it has to come after
    // addItems.
    c->setCurrentIndex(-1);
    c->setGeometry(x, y, w, kRowHeight + 2);
    return c;
}

// The template parameter lets one helper make both plain line edits and NumberBox fields while
// returning the exact type, so the result can be stored in a NumberBox member without a cast. The
// type needs a constructor that takes the parent widget.
template <typename Edit = QLineEdit>
Edit *MakeEdit(QWidget *page, const QString &name, int x, int y, int w) {
    auto *e = new Edit(page);
    e->setObjectName(name);
    e->setGeometry(x, y, w, kRowHeight + 2);
    return e;
}

// The default height of 26 is also the amount buildWindow reserves for the button row under the
// pages, so a change here has to be matched in its height sum.
ui::VelnorButton *MakeButton(QWidget *parent, const QString &name, const QString &caption, int x, int y, int w,
                             int h = 26) {
    auto *b = new ui::VelnorButton(parent, name);
    b->ApplyWindowDesign();
    b->SetCaption(caption);
    b->setGeometry(x, y, w, h);
    return b;
}

// A swatch only has a fixed size and a name here; its colour is set elsewhere. Each one is paired
// with a "..." button placed 48 pixels to the right of its left edge, which leaves a gap of 8.
ColorBox *MakeSwatch(QWidget *page, const QString &name, int x, int y) {
    auto *s = new ColorBox(page);
    s->setObjectName(name);
    s->setGeometry(x, y, 40, kRowHeight);
    return s;
}

// The link items a chat script can read, with what each holds.
const char *const kLinkItemHelp[][2] = {
    {"DDEPath", "Program folder"},
    {"DDESpeedUp", "Upload speed"},
    {"DDESpeedDown", "Download speed"},
    {"DDEDUUp", "Upload speed in bytes per second"},
    {"DDEDUDown", "Download speed in bytes per second"},
    {"DDEProvider", "Provider"},
    {"DDEAccount", "Account"},
    {"DDEUsedTotal", "Total used (MB)"},
    {"DDEUsedUpstream", "Upstream used (MB)"},
    {"DDEUsedPack", "Extra packs used (MB)"},
    {"DDEMaxTotal", "Total limit (MB)"},
    {"DDEMaxUpstream", "Upstream limit (MB)"},
    {"DDETotal", "Total used (%)"},
    {"DDEUpstream", "Upstream used (%)"},
    {"DDEPacks", "Number of extra packs"},
    {"DDEDate", "Date of the statistics"},
    {"DDELogTotal", "Total of the usage log (MB)"},
    {"DDEVersion", "Program version"},
    {"DDESiteURL", "Web space address"},
    {"DDESiteMax", "Web space limit (MB)"},
    {"DDESiteUsed", "Web space used (MB)"},
    {"DDESiteDate", "Date of the web space statistics"},
    {"DDELogLine", "First line of the usage log"},
    {"DDENetType", "Connection type"},
    {"DDENetSpeed", "Connection speed"},
    {"DDENetIP", "Connection address"},
    {"DDENetName", "Connection name"},
};

} // namespace

// Builds from the outside in: the tree is measured first because its width sets the left of the
// pages and the size of the window, then the empty pages are made, then their controls, and last
// the Save and Cancel buttons. Widgets are children of the dialog or of a page, so Qt deletes them
// with the dialog.
void frmUserData::buildWindow() {
    setObjectName(QStringLiteral("frmUserData"));
    setWindowTitle(QStringLiteral("Settings..."));
    ui::OfferNoMaximize(this, false);
    // The lambda calls the handler and not the button, so it can be installed while cmdCancel is
    // still null. It captures this and is valid only as long as the dialog lives.
    ui::InstallDialogKeys(this, [this] { cmdCancel_Click(); });

    Tree = new QTreeWidget(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setHeaderHidden(true);
    Tree->setRootIsDecorated(true);
    // As wide as the longest caption of any language needs; the pages move
    // right of it when it is wider than designed.
    TreeChrome chrome;
    // The chrome is the width a row needs besides its text. It is read from the live tree because
    // indentation, frame and scroll bar differ between styles, so the tree has to exist and have
    // its decoration set before this point.
    chrome.indentation = Tree->indentation();
    // Qt's common style puts the focus frame margin plus one pixel on each side of an item's text,
    // hence the doubling: a margin of 2 gives 2 * (2 + 1) = 6 pixels.
    chrome.itemMargins = 2 * (Tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Tree) + 1);
    chrome.frame = 2 * Tree->frameWidth();
    // Room for the vertical scroll bar is counted even when it is not showing, so that its
    // appearance does not cover the end of a caption.
    chrome.scrollBar = Tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Tree);
    // The captions of all languages are measured at once because the window gets a fixed size
    // below and FillNodes can change the captions later. The last argument is the designed tree
    // width, 168 - 16 = 152.
    const int treeWidth = TreeWidthFor(nodeCaptions(), Tree->fontMetrics(), chrome, kPageLeft - 16);
    // A tree of 152 pixels gives the designed left of 168; one of 200 gives 216 and moves the
    // pages 48 pixels to the right. The pages keep their width, so the window grows by the same
    // amount.
    shownLeft_ = 8 + treeWidth + 8;
    Tree->setGeometry(8, kPageTop, treeWidth, kPageHeight);
    // At the designed tree width this gives 168 + 440 + 8 = 616 by 8 + 360 + 8 + 26 + 8 = 410
    // pixels. It must run before the buttons are placed, since they are positioned from width().
    setFixedSize(shownLeft_ + kPageWidth + 8, kPageTop + kPageHeight + 8 + 26 + 8);

    for (int i = 0; i < kPageCount; ++i) {
        // The pages are stacked on the same rectangle and start hidden, so changing page means
        // changing which one is visible. The filled background makes a page opaque where it lies
        // over another.
        auto *page = new QWidget(this);
        page->setObjectName(Name("picSettings", i));
        page->setAutoFillBackground(true);
        page->setGeometry(shownLeft_, kPageTop, kPageWidth, kPageHeight);
        page->hide();
        // This array must be complete before buildPages and buildLeftoverPages run, because both
        // take their parent widgets from it by page number.
        picSettings[i] = page;
    }
    buildPages();
    buildLeftoverPages();

    const int buttonsTop = kPageTop + kPageHeight + 8;
    // Both buttons are measured from the right edge of the window. At a width of 616 Save covers
    // 408 to 504 and Cancel 512 to 608, so Cancel ends level with the right edge of the pages.
    // Made after the page controls, they also come after them in the Tab order.
    cmdSave = MakeButton(this, QStringLiteral("cmdSave"), QStringLiteral("Save"), width() - 8 - 2 * 96 - 8, buttonsTop, 96);
    cmdCancel = MakeButton(this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), width() - 8 - 96, buttonsTop, 96);

    Dialog = new ui::OpenSaveDialog(this);
    Dialog->setObjectName(QStringLiteral("Dialog"));
    Dialog->hide();
}

// Fills the pages one after another, with p pointing at the page being built. Statement order
// matters twice: it fixes the Tab order, and a label can be given its buddy only after the buddy
// exists. Pages 9 to 13 and 17 are filled by buildLeftoverPages, and 24 and 25 get no controls in
// either method.
void frmUserData::buildPages() {
    QWidget *p = nullptr;
    const int W = kPageWidth;

    // 0 account.
    p = picSettings[0];
    lblAccount = MakeLabel(p, Name("lblAccount"), "Select your Provider and enter your account information here.", 0, 0, W, 32);
    lblProvider = MakeLabel(p, Name("lblProvider"), "Provider", 0, 40, 120);
    cmbProviders = MakeCombo(p, Name("cmbProviders"), 128, 38, 200);
    lblType = MakeLabel(p, Name("lblType"), "Subscription", 0, 68, 120);
    cmbType = MakeCombo(p, Name("cmbType"), 128, 66, 200);
    // Element 0 of the login and password labels belongs to the provider account and element 1 to
    // the web space further down the page. The edits are separate members and not arrays, so only
    // the labels carry an index.
    lblLogin[0] = MakeLabel(p, Name("lblLogin", 0), "Login", 0, 96, 120);
    txtLogin = MakeEdit(p, Name("txtLogin"), 128, 94, 185);
    // The suffix starts at 128 + 89 + 4 = 221, inside the login box, which at its full width of
    // 185 runs from 128 to 313. It has to stay hidden until the box is narrowed to about 89
    // pixels, otherwise it would lie on top of what the user types.
    lblSuffix = MakeLabel(p, Name("lblSuffix"), QString(), 128 + 89 + 4, 96, 120);
    lblSuffix->hide();
    lblPassword[0] = MakeLabel(p, Name("lblPassword", 0), "Password", 0, 124, 120);
    txtPassword = MakeEdit(p, Name("txtPassword"), 128, 122, 185);
    txtPassword->setEchoMode(QLineEdit::Password);
    // Element 0 is the explanation above the field and element 1 the caption beside it, so only
    // element 1 is given a buddy.
    lblSecureUsername[0] = MakeLabel(p, Name("lblSecureUsername", 0),
                                     "If you have a Scarlet Business subscription you must enter your secure login.",
                                     0, 150, W, 32);
    lblSecureUsername[1] = MakeLabel(p, Name("lblSecureUsername", 1), "Secure Login", 0, 186, 120);
    txtSecureUsername = MakeEdit(p, Name("txtSecureUsername"), 128, 184, 185);
    lblSkynetWebspace = MakeLabel(p, Name("lblSkynetWebspace"), "Login, password and domain from your Skynet webspace.", 0, 214, W);
    lblLogin[1] = MakeLabel(p, Name("lblLogin", 1), "Login", 0, 240, 120);
    txtWebspaceLogin = MakeEdit(p, Name("txtWebspaceLogin"), 128, 238, 185);
    lblPassword[1] = MakeLabel(p, Name("lblPassword", 1), "Password", 0, 266, 120);
    txtWebspacePassword = MakeEdit(p, Name("txtWebspacePassword"), 128, 264, 185);
    txtWebspacePassword->setEchoMode(QLineEdit::Password);
    lblWebspaceDomain = MakeLabel(p, Name("lblWebspaceDomain"), "Domain", 0, 292, 120);
    // This is the one editable combo box of the dialog: the user can type a domain that the list
    // does not offer, so its value has to be read as text and not only as an index.
    cmbWebspaceDomain = MakeCombo(p, Name("cmbWebspaceDomain"), 128, 290, 185, {}, true);
    chkDoubleLimit = MakeCheck(p, Name("chkDoubleLimit"), "Double monthly limit", 0, 324, 200);
    chkSkynetCompensate = MakeCheck(p, Name("chkSkynetCompensate"), "Compensate Power / Gaming Packs", 208, 324, 232);
    // A buddy makes the access key in a label's caption move the focus to the field. The calls
    // stand at the end of the page because the labels are created before their fields, whose
    // pointers are still null until then.
    lblProvider->setBuddy(cmbProviders);
    lblType->setBuddy(cmbType);
    lblLogin[0]->setBuddy(txtLogin);
    lblPassword[0]->setBuddy(txtPassword);
    lblSecureUsername[1]->setBuddy(txtSecureUsername);
    lblLogin[1]->setBuddy(txtWebspaceLogin);
    lblPassword[1]->setBuddy(txtWebspacePassword);
    lblWebspaceDomain->setBuddy(cmbWebspaceDomain);

    // 1 general.
    p = picSettings[1];
    lblSettings = MakeLabel(p, Name("lblSettings"), "These options allow you to control the way Vondrel works.", 0, 0, W, 32);
    {
        // The three arrays run in parallel: position n gives the member to set, its object name
        // and its caption. Insert or remove an entry at the same place in all three and adjust the
        // loop count, or captions end up on the wrong boxes. Pointers to the members are needed
        // because the loop assigns them.
        FlagCheckBox **boxes[] = {&chkMinToTray,          &chkAutoUpdate,  &chkStartWithWindows, &chkReverseLog,
                                  &chkProgramTaskbar,     &chkTrayBalloon, &chkCloseButtonMinimize,
                                  &chkUpdateWebSpace,     &chkAutoInstall, &chkDock};
        const char *names[] = {"chkMinToTray",      "chkAutoUpdate",  "chkStartWithWindows", "chkReverseLog",
                               "chkProgramTaskbar", "chkTrayBalloon", "chkCloseButtonMinimize",
                               "chkUpdateWebSpace", "chkAutoInstall", "chkDock"};
        const char *texts[] = {"Start Minimized",
                               "Update on startup",
                               "Start with Windows",
                               "Reverse Log Order",
                               "Show on taskbar when active",
                               "Show tray balloon on new stats",
                               "Close button minimizes the window",
                               "Update Webspace statistics automatically",
                               "Automatically install software updates",
                               "Dock window to screen edges"};
        // Rows are 26 pixels apart, so the first box is at y 40 and the tenth at 40 + 9 * 26 =
        // 274, ending at 296.
        for (int i = 0; i < 10; ++i)
            *boxes[i] = MakeCheck(p, Name(names[i]), texts[i], 0, 40 + i * 26, W);
    }

    // 2 traffic monitor.
    p = picSettings[2];
    lblNetwork = MakeLabel(p, Name("lblNetwork"),
                           "The Traffic Monitor will keep a daily record of the statistics from your network "
                           "connection. It will also allow you to monitor your network traffic in real-time.",
                           0, 0, W, 48);
    chkTrafficMonitor = MakeCheck(p, Name("chkTrafficMonitor"), "Enable Traffic Monitor", 0, 56, 300);
    lblNetworkType = MakeLabel(p, Name("lblNetworkType"), "Connection type", 20, 84, 120);
    cmbNetworkType = MakeCombo(p, Name("cmbNetworkType"), 148, 82, 160);
    // The indent shows what an option belongs to: settings at x 20 sit under the Traffic Monitor
    // box, and the hour range at x 40 sits under this reduction.
    chkReduceNetwork = MakeCheck(p, Name("chkReduceNetwork"), "Reduce statistics to", 20, 112, 170);
    txtReduceNetwork = MakeEdit(p, Name("txtReduceNetwork"), 196, 110, 56);
    lblReduceNetwork = MakeLabel(p, Name("lblReduceNetwork"), "%", 256, 112, 20);
    lblBetween = MakeLabel(p, Name("lblBetween"), "Between", 40, 140, 60);
    txtReduceNetworkStart = MakeEdit(p, Name("txtReduceNetworkStart"), 104, 138, 50);
    lblAnd = MakeLabel(p, Name("lblAnd"), "and", 160, 140, 30);
    txtReduceNetworkStop = MakeEdit(p, Name("txtReduceNetworkStop"), 194, 138, 50);
    lblHours = MakeLabel(p, Name("lblHours"), "hour", 250, 140, 60);
    chkInternetIP = MakeCheck(p, Name("chkInternetIP"), "Only monitor internet IP's", 20, 168, 300);
    lblNetworkType->setBuddy(cmbNetworkType);
    // In this row the caption to the right of a field is its buddy: "and" leads to the start hour
    // and "hour" to the stop hour. "Between" has none, as two labels for the start field would
    // give it two access keys.
    lblAnd->setBuddy(txtReduceNetworkStart);
    lblHours->setBuddy(txtReduceNetworkStop);

    // 3 chat-script link.
    p = picSettings[3];
    lblmIRC = MakeLabel(p, Name("lblmIRC"),
                        "Scripts for mIRC are available at our website. The following DDE values are available:", 0,
                        0, W, 32);
    txtDDE = new QPlainTextEdit(p);
    txtDDE->setObjectName(Name("txtDDE"));
    txtDDE->setReadOnly(true);
    txtDDE->setTabChangesFocus(true);
    txtDDE->setGeometry(0, 40, W, 280);
    {
        QStringList lines;
        // Each table row becomes one line with a tab between item and meaning, for example
        // DDEPath, a tab, then Program folder. A row added to kLinkItemHelp appears here without
        // further changes, and the box scrolls if the list is taller than its 280 pixels.
        for (const auto &item : kLinkItemHelp)
            lines << QString::fromLatin1(item[0]) + QLatin1Char('\t') + QString::fromLatin1(item[1]);
        txtDDE->setPlainText(lines.join(QLatin1Char('\n')));
    }
    lblmIRC->setBuddy(txtDDE);
    hypmIRC = new ui::HyperLink(p);
    hypmIRC->setObjectName(Name("hypmIRC"));
    hypmIRC->SetCaption(QStringLiteral("click here to download our mIRC script"));
    hypmIRC->SetLink(lang::MakerSite());
    hypmIRC->setGeometry(0, 330, W, 20);
    hypmIRC->UseHostColors();

    // 4 display units.
    p = picSettings[4];
    lblVisual = MakeLabel(p, Name("lblVisual"),
                          "Control in which format all the data is shown. These settings only apply to what you see "
                          "in the main window.",
                          0, 0, W, 48);
    lblVisualNetworkSpeed = MakeLabel(p, Name("lblVisualNetworkSpeed"), "Show network speed in", 0, 58, 200);
    // The order of the units in these lists fixes their index, and the index of a unit differs
    // between lists: GB is 2 in cmbTotals, which starts at KB, but 1 in cmbSize and cmbLogSize.
    // Reordering a list changes what a given index selects.
    cmbSpeed = MakeCombo(p, Name("cmbSpeed"), 208, 56, 120, {"KB/s", "Kbps"});
    lblVisualNetworkTotals = MakeLabel(p, Name("lblVisualNetworkTotals"), "Show network totals in", 0, 86, 200);
    cmbTotals = MakeCombo(p, Name("cmbTotals"), 208, 84, 120, {"KB", "MB", "GB"});
    lblVisualDetails = MakeLabel(p, Name("lblVisualDetails"), "Show details size in", 0, 114, 200);
    cmbSize = MakeCombo(p, Name("cmbSize"), 208, 112, 120, {"MB", "GB"});
    lblVisualLog = MakeLabel(p, Name("lblVisualLog"), "Show log statistics in", 0, 142, 200);
    cmbLogSize = MakeCombo(p, Name("cmbLogSize"), 208, 140, 120, {"MB", "GB"});
    lblShowLogTotal = MakeLabel(p, Name("lblShowLogTotal"),
                                "Enable this option to show your total for the complete month instead of the total "
                                "from your basic volume.",
                                0, 176, W, 48);
    chkShowLogTotal = MakeCheck(p, Name("chkShowLogTotal"), "Show Total from Log", 0, 228, 300);
    lblVisualNetworkSpeed->setBuddy(cmbSpeed);
    lblVisualNetworkTotals->setBuddy(cmbTotals);
    lblVisualDetails->setBuddy(cmbSize);
    lblVisualLog->setBuddy(cmbLogSize);

    // 5 command line.
    p = picSettings[5];
    // The labels of this page are not kept in members because they take no input. The page owns
    // them, and their object names remain the way to reach them, for instance through control().
    MakeLabel(p, Name("lblCommandLine"),
              "The command-line can be used to monitor multiple accounts from different providers.", 0, 0, W, 32);
    MakeLabel(p, Name("lblCommandLineUsage"), "Usage:", 0, 40, W);
    MakeLabel(p, Name("lblCommandLineSyntax"), "pellor provider login password", 16, 62, W - 16);
    MakeLabel(p, Name("lblCommandLineProvider"),
              "provider: telenet, skynet, scarlet, tiscali, adsl2fit, net4all, cistron, solcon, speedlinq, "
              "filternet, caiway, zeelandnet, hetnet, tiscalinl, Tele2 or xs4allnl.",
              16, 88, W - 16, 48);
    MakeLabel(p, Name("lblCommandLineLogin"), "your login.", 16, 140, W - 16);
    MakeLabel(p, Name("lblCommandLinePassword"), "your password.", 16, 164, W - 16);
    MakeLabel(p, Name("lblCommandLineNote"),
              "It is not possible to change any settings when working in command-line mode.", 0, 200, W, 32);

    // 6 mail-server panel (shown over the warnings page).
    p = picSettings[6];
    // Page 6 was created before page 16 and covers the same rectangle, so Qt stacks it underneath.
    // Code that shows this panel has to raise it or hide the warnings page.
    lblWarningSMTP = MakeLabel(p, Name("lblWarningSMTP"), "Here you can configure your SMTP Server settings.", 0, 0, W, 32);
    lblSMTPServer = MakeLabel(p, Name("lblSMTPServer"), "SMTP Server", 0, 40, 120);
    txtSMTPServer = MakeEdit(p, Name("txtSMTPServer"), 128, 38, 220);
    lblSMTPPort = MakeLabel(p, Name("lblSMTPPort"), "Port", 0, 68, 120);
    txtSMTPPort = MakeEdit(p, Name("txtSMTPPort"), 128, 66, 60);
    lblSMTPEmail = MakeLabel(p, Name("lblSMTPEmail"), "Email", 0, 96, 120);
    txtSMTPEmail = MakeEdit(p, Name("txtSMTPEmail"), 128, 94, 220);
    lblSMTPError = MakeLabel(p, Name("lblSMTPError"), QString(), 0, 126, W);
    // The panel has its own Save and Cancel, with handlers separate from those of the dialog's
    // buttons, which remain in the window below.
    cmdSMTPSave = MakeButton(p, Name("cmdSMTPSave"), "Save", 128, 154, 96);
    cmdSMTPCancel = MakeButton(p, Name("cmdSMTPCancel"), "Cancel", 232, 154, 96);
    lblSMTPServer->setBuddy(txtSMTPServer);
    lblSMTPPort->setBuddy(txtSMTPPort);
    lblSMTPEmail->setBuddy(txtSMTPEmail);

    // 7 automatic update.
    p = picSettings[7];
    lblUpdate = MakeLabel(p, Name("lblUpdate"),
                          "The following options allow you to customize the automatic update process.", 0, 0, W, 32);
    chkUpdate = MakeCheck(p, Name("chkUpdate"), "Update statistics every", 0, 40, 190);
    // The interval is a NumberBox while the hour and retry fields on this page are plain line
    // edits, so the template argument has to match the type declared for the member.
    txtTime = MakeEdit<NumberBox>(p, Name("txtTime"), 196, 38, 70);
    lblUpdateHours[0] = MakeLabel(p, Name("lblUpdateHours", 0), "minutes", 272, 40, 100);
    chkTimeLimit = MakeCheck(p, Name("chkTimeLimit"), "Only between", 20, 68, 120);
    txtTimeMin = MakeEdit(p, Name("txtTimeMin"), 146, 66, 50);
    lblUpdateAnd = MakeLabel(p, Name("lblUpdateAnd"), "and", 202, 68, 30);
    txtTimeMax = MakeEdit(p, Name("txtTimeMax"), 236, 66, 50);
    lblUpdateHours[1] = MakeLabel(p, Name("lblUpdateHours", 1), "hours", 292, 68, 100);
    lblUpdateRetry = MakeLabel(p, Name("lblUpdateRetry"),
                               "The following options allow you to customize the update process itself.", 0, 104, W, 32);
    chkUpdateRetry = MakeCheck(p, Name("chkUpdateRetry"), "If update fails retry", 0, 144, 190);
    txtRetry = MakeEdit(p, Name("txtRetry"), 196, 142, 50);
    lblUpdateTimes = MakeLabel(p, Name("lblUpdateTimes"), "times", 252, 144, 100);
    lblTelenet = MakeLabel(p, Name("lblTelenet"),
                           "Statistics for Telenet will only be updated automatically once a day.", 0, 180, W, 64);
    // As on the traffic page, the unit to the right of a field acts as its label, so "minutes"
    // leads to the interval and "and" to the first hour. The text on the left belongs to a check
    // box, which has its own access key.
    lblUpdateHours[0]->setBuddy(txtTime);
    lblUpdateAnd->setBuddy(txtTimeMin);
    lblUpdateHours[1]->setBuddy(txtTimeMax);
    lblUpdateTimes->setBuddy(txtRetry);

    // 8 usage tray icon.
    p = picSettings[8];
    lblTray = MakeLabel(p, Name("lblTray"), "With these options you can customize the tray icon.", 0, 0, W, 32);
    lblTrayIcon = MakeLabel(p, Name("lblTrayIcon"), "Icon", 0, 40, 120);
    cmbTrayIcon = MakeCombo(p, Name("cmbTrayIcon"), 128, 38, 180);
    lblTrayAction = MakeLabel(p, Name("lblTrayAction"), "Mouse Click", 0, 68, 120);
    cmbTrayAction = MakeCombo(p, Name("cmbTrayAction"), 128, 66, 180);
    chkTrayUpload = MakeCheck(p, Name("chkTrayUpload"), "Show Upstream instead of Downstream", 0, 100, W);
    chkTrayDouble = MakeCheck(p, Name("chkTrayDouble"), "Show double bar", 0, 126, W);
    lblIconTextColor = MakeLabel(p, Name("lblIconTextColor"), "Icon text color", 0, 158, 120);
    lblColorBox = MakeSwatch(p, Name("lblColorBox"), 128, 158);
    cmdColor = MakeButton(p, Name("cmdColor"), "...", 176, 156, 32);
    lblTrayIcon->setBuddy(cmbTrayIcon);
    lblTrayAction->setBuddy(cmbTrayAction);
    // The buddy is the "..." button and not the swatch, so the access key lands on the control
    // that the user operates to change the colour.
    lblIconTextColor->setBuddy(cmdColor);

    // 14 network adapter.
    p = picSettings[14];
    lblNetworkproblems = MakeLabel(p, Name("lblNetworkproblems"),
                                   "Here you can change your network connection settings and select the appropriate "
                                   "adaptor if needed.",
                                   0, 0, W, 48);
    cmbAdapter = MakeCombo(p, Name("cmbAdapter"), 0, 56, 260);
    // The adapter list has no caption of its own, so the explanation above it serves as its label.
    lblNetworkproblems->setBuddy(cmbAdapter);
    {
        const char *tags[] = {"Type:", "Speed:", "IP:", "Internet IP:"};
        // Tag and value share an index, so lblAdaptorInfo[2] is the text beside "IP:". The values
        // start empty. Rows are 24 pixels apart, from y 92 to 164, which leaves the last one
        // ending above the buttons at 196.
        for (int i = 0; i < 4; ++i) {
            lblAdaptorTag[i] = MakeLabel(p, Name("lblAdaptorTag", i), tags[i], 0, 92 + i * 24, 100);
            lblAdaptorInfo[i] = MakeLabel(p, Name("lblAdaptorInfo", i), QString(), 108, 92 + i * 24, 300);
        }
    }
    cmdRelease = MakeButton(p, Name("cmdRelease"), "Release IP", 0, 196, 110);
    cmdRenew = MakeButton(p, Name("cmdRenew"), "Renew IP", 118, 196, 110);

    // 15 graph window.
    p = picSettings[15];
    lblGraph[0] = MakeLabel(p, Name("lblGraph", 0),
                            "The following options allow you to configure the Traffic Monitor window.", 0, 0, W, 32);
    {
        struct Row {
            // This is the index into lblGraph and not the place of the row on the page. Rows may
            // be reordered freely as long as each keeps its number; 0 is taken by the
            // introduction, and 1 to 11 are each used once.
            int label;
            const char *text;
            // Holds the address of the member, because the combo box does not exist yet when the
            // table is built; the loop stores the new box through it.
            QComboBox **combo;
            const char *name;
            // Passed on to Name, so -1 marks a single control, while 0 and up mark an element of a
            // control array such as cmbColor.
            int index;
            QStringList items;
        };
        // The steps are ten percent apart starting at zero, so the index times ten is the
        // percentage: index 5 is "50 %".
        const QStringList percents{"0 %",  "10 %", "20 %", "30 %", "40 %", "50 %",
                                   "60 %", "70 %", "80 %", "90 %", "100 %"};
        // The rows stand in display order, which is also their Tab order. Only the style and
        // transparency lists get their items here; the others start empty.
        const Row rows[] = {
            {4, "Graph style", &cmbGraphStyle, "cmbGraphStyle", -1, {"2D", "3D", "Histogram"}},
            {1, "Show", &cmbGraphShow, "cmbGraphShow", -1, {}},
            {2, "Show statistics", &cmbGraphStats, "cmbGraphStats", -1, {}},
            {3, "Show scale", &cmbGraphScale, "cmbGraphScale", -1, {}},
            {8, "Upstream Scale", &cmbGraphScaleSize[0], "cmbGraphScaleSize", 0, {}},
            {9, "Downstream Scale", &cmbGraphScaleSize[1], "cmbGraphScaleSize", 1, {}},
            {5, "Upstream color", &cmbColor[0], "cmbColor", 0, {}},
            {6, "Downstream color", &cmbColor[1], "cmbColor", 1, {}},
            {10, "Up/Down color", &cmbColor[2], "cmbColor", 2, {}},
            {11, "Overhead", &cmbGraphOverHead, "cmbGraphOverHead", -1, {}},
            {7, "Transparent", &cmbTrans, "cmbTrans", -1, percents},
        };
        // Each of the eleven rows takes 26 pixels, so the last combo box is at 40 + 10 * 26 = 300
        // and y ends at 326. The check box below then runs from 328 to 350, so one more row of 26
        // would push it past the page height of 360.
        int y = 40;
        for (const Row &r : rows) {
            lblGraph[r.label] = MakeLabel(p, Name("lblGraph", r.label), r.text, 0, y + 2, 170);
            *r.combo = MakeCombo(p, Name(r.name, r.index), 176, y, 200, r.items);
            lblGraph[r.label]->setBuddy(*r.combo);
            y += 26;
        }
        chkActivateMouseOver =
            MakeCheck(p, Name("chkActivateMouseOver"), "No transparancy when mouse is over window", 0, y + 2, W);
    }

    // 16 warnings.
    p = picSettings[16];
    lblWarning = MakeLabel(p, Name("lblWarning"), "Vondrel can warn you when you reach the limit of your account.", 0, 0, W, 32);
    lblWarningWhen = MakeLabel(p, Name("lblWarningWhen"), "Warn when...", 0, 36, W);
    chkWarningTotal = MakeCheck(p, Name("chkWarningTotal"), "Total is more then", 0, 60, 200);
    txtWarningTotal = MakeEdit<NumberBox>(p, Name("txtWarningTotal"), 206, 58, 80);
    lblMB[0] = MakeLabel(p, Name("lblMB", 0), "MB", 292, 60, 40);
    chkWarningUpstream = MakeCheck(p, Name("chkWarningUpstream"), "Upstream is more then", 0, 86, 200);
    txtWarningUpstream = MakeEdit<NumberBox>(p, Name("txtWarningUpstream"), 206, 84, 80);
    // The unit labels are not numbered from top to bottom: element 2 belongs to the upstream row
    // and element 1 to the network row below it. Code that shows, hides or captions them by index
    // has to follow this order.
    lblMB[2] = MakeLabel(p, Name("lblMB", 2), "MB", 292, 86, 40);
    chkWarningNetwork = MakeCheck(p, Name("chkWarningNetwork"), "Network Total is more then", 0, 112, 200);
    txtWarningNetwork = MakeEdit<NumberBox>(p, Name("txtWarningNetwork"), 206, 110, 80);
    lblMB[1] = MakeLabel(p, Name("lblMB", 1), "MB", 292, 112, 40);
    lblWarningActions = MakeLabel(p, Name("lblWarningActions"), "Take the following actions:", 0, 146, W);
    lblWarningWarn = MakeLabel(p, Name("lblWarningWarn"), "Warn", 0, 172, 100);
    cmbWarningWarn = MakeCombo(p, Name("cmbWarningWarn"), 108, 170, 160);
    chkWarningMail = MakeCheck(p, Name("chkWarningMail"), "Send a mail", 0, 200, 200);
    cmdSMTPConfigure = MakeButton(p, Name("cmdSMTPConfigure"), "Configure...", 206, 197, 120);
    chkWarningDisconnect = MakeCheck(p, Name("chkWarningDisconnect"), "Disconnect the connection", 0, 230, 300);
    chkShowWarning = MakeCheck(p, Name("chkShowWarning"), "Show warning before disconnecting", 20, 256, 300);
    lblWarningWarn->setBuddy(cmbWarningWarn);

    // 18 online account.
    p = picSettings[18];
    lblPremium[0] = MakeLabel(p, Name("lblPremium", 0),
                              "Create a free account on our website and keep your Vondrel statistics online.", 0, 0, W, 32);
    lblPremium[1] = MakeLabel(p, Name("lblPremium", 1), "Here you can enter your username and password.", 0, 40, W);
    lblPreLogin = MakeLabel(p, Name("lblPreLogin"), "Login", 0, 68, 120);
    txtPreLogin = MakeEdit(p, Name("txtPreLogin"), 128, 66, 180);
    lblPrePassword = MakeLabel(p, Name("lblPrePassword"), "Password", 0, 96, 120);
    txtPrePassword = MakeEdit(p, Name("txtPrePassword"), 128, 94, 180);
    txtPrePassword->setEchoMode(QLineEdit::Password);
    chkPremiumSync = MakeCheck(p, Name("chkPremiumSync"), "Synchronize Traffic Monitor log", 0, 128, 300);
    // The two elements of cmdPremium are on different pages: 1 is here, while 0 is the "Send now"
    // button on the signature page, 23. Both are served by cmdPremium_Click, which tells them
    // apart by index.
    cmdPremium[1] = MakeButton(p, Name("cmdPremium", 1), "Synchronize now", 0, 158, 160);
    hypPremium = new ui::HyperLink(p);
    hypPremium->setObjectName(Name("hypPremium"));
    hypPremium->SetCaption(QStringLiteral("Click here to learn more about Vondrel Premium Membership."));
    hypPremium->SetLink(lang::MakerSite());
    hypPremium->setGeometry(0, 200, W, 20);
    hypPremium->UseHostColors();
    lblPreLogin->setBuddy(txtPreLogin);
    lblPrePassword->setBuddy(txtPrePassword);

    // 19 traffic-monitor tray icon.
    p = picSettings[19];
    lblDUTray[0] = MakeLabel(p, Name("lblDUTray", 0),
                             "With these options you can configure a seperate Traffic Monitor tray icon.", 0, 0, W, 32);
    lblDUTrayIcon = MakeLabel(p, Name("lblDUTrayIcon"), "Tray Icon", 0, 40, 120);
    cmbDUTrayIcon = MakeCombo(p, Name("cmbDUTrayIcon"), 128, 38, 160);
    lblDUTray[1] = MakeLabel(p, Name("lblDUTray", 1), "These options only apply when Histogram is selected.", 0, 72, W, 32);
    lblTrayHist = MakeLabel(p, Name("lblTrayHist"), "Show", 0, 110, 120);
    cmbTrayHist = MakeCombo(p, Name("cmbTrayHist"), 128, 108, 160);
    lblDUTrayIcon->setBuddy(cmbDUTrayIcon);
    lblTrayHist->setBuddy(cmbTrayHist);
    {
        const char *texts[] = {"Download Color", "Upstream Color", "Background Color", "Frame Color"};
        // Caption, swatch and button of a colour share the index, which is also what
        // cmdDUColor_Click receives: 0 download, 1 upstream, 2 background, 3 frame. The rows are
        // at y 142, 170, 198 and 226.
        for (int i = 0; i < 4; ++i) {
            const int y = 142 + i * 28;
            lblDUTrayColor[i] = MakeLabel(p, Name("lblDUTrayColor", i), texts[i], 0, y, 140);
            lblTrayColor[i] = MakeSwatch(p, Name("lblTrayColor", i), 148, y);
            // The button is 26 pixels high and the swatch 22, so starting two pixels higher puts
            // both middles at y + 11.
            cmdDUColor[i] = MakeButton(p, Name("cmdDUColor", i), "...", 196, y - 2, 32);
            lblDUTrayColor[i]->setBuddy(cmdDUColor[i]);
        }
    }

    // 20 graph colours.
    p = picSettings[20];
    lblColors = MakeLabel(p, Name("lblColors"), "Select the colors for the Traffic Monitor window.", 0, 0, W, 32);
    lblDUColor[0] = MakeLabel(p, Name("lblDUColor", 0), "Background Color", 0, 42, 140);
    lblBackColor = MakeSwatch(p, Name("lblBackColor"), 148, 42);
    cmdBackColor = MakeButton(p, Name("cmdBackColor"), "...", 196, 40, 32);
    lblDUColor[1] = MakeLabel(p, Name("lblDUColor", 1), "Scale Color", 0, 70, 140);
    lblScaleColor = MakeSwatch(p, Name("lblScaleColor"), 148, 70);
    cmdScaleColor = MakeButton(p, Name("cmdScaleColor"), "...", 196, 68, 32);
    lblDUColor[0]->setBuddy(cmdBackColor);
    lblDUColor[1]->setBuddy(cmdScaleColor);

    // 21 disk monitor.
    p = picSettings[21];
    lblDiskMon = MakeLabel(p, Name("lblDiskMon"),
                           "The following disk drives will be show in the tray and the Disk Monitor window.", 0, 0, W, 32);
    lstDrives = new QListWidget(p);
    lstDrives->setObjectName(Name("lstDrives"));
    // In this mode a click toggles one drive and leaves the others as they are, so the selection
    // as a whole is the set of chosen drives. The list is empty until FillDriveList runs.
    lstDrives->setSelectionMode(QAbstractItemView::MultiSelection);
    lstDrives->setGeometry(0, 40, 300, 160);
    lblDiskMon->setBuddy(lstDrives);
    chkDiskShowAll = MakeCheck(p, Name("chkDiskShowAll"), "Show all disks in the Disk Monitor window", 0, 208, W);
    lblDriveTrayIconType = MakeLabel(p, Name("lblDriveTrayIconType"), "Tray Icon", 0, 240, 120);
    cmbDriveTrayIconType = MakeCombo(p, Name("cmbDriveTrayIconType"), 128, 238, 180);
    lblDriveTrayIconType->setBuddy(cmbDriveTrayIconType);

    // 22 speed test.
    p = picSettings[22];
    lblSpeedTest = MakeLabel(p, Name("lblSpeedTest"),
                             "The Speed Test module of Vondrel allows you to automatically run one speed test each day.",
                             0, 0, W, 150);
    chkAutoSpeedTest = MakeCheck(p, Name("chkAutoSpeedTest"), "Run one automatic speed test each day", 0, 158, W);
    lblSpeedTestSubscription = MakeLabel(p, Name("lblSpeedTestSubscription"),
                                         "Select your internet subscription or the subscription with the same "
                                         "specifications as yours.",
                                         0, 186, W, 48);
    lblSubscription = MakeLabel(p, Name("lblSubscription"), QString(), 0, 242, 300);
    // The combo box covers nearly the same area as lblSubscription and was created after it, so it
    // hides the label when shown. It starts hidden, which leaves the label with the current
    // subscription visible beside the "Change" button.
    cmbSubscription = MakeCombo(p, Name("cmbSubscription"), 0, 240, 300);
    cmbSubscription->hide();
    cmdSubscriptionChange = new QPushButton(QStringLiteral("Change"), p);
    cmdSubscriptionChange->setObjectName(Name("cmdSubscriptionChange"));
    cmdSubscriptionChange->setGeometry(308, 238, 100, 26);

    // 23 signature texts.
    p = picSettings[23];
    lstSignature = new QListWidget(p);
    lstSignature->setObjectName(Name("lstSignature"));
    lstSignature->setSelectionMode(QAbstractItemView::MultiSelection);
    // These rows have a fixed order, from 0 for "Vondrel" to 7 for "FlashFXP", and several can be
    // selected at once. Code that refers to an entry by row number depends on this order.
    lstSignature->addItems(
        {"Vondrel", "Hard Disk", "Uptime", "WinAmp", "iTunes", "NewsLeecher", "NewsBin", "FlashFXP"});
    lstSignature->setGeometry(0, 0, 200, 150);
    chkPremium = MakeCheck(p, Name("chkPremium"), "Include date / time", 0, 158, 300);
    {
        const char *texts[] = {"FlashFxp Path", "NewsLeecher Path"};
        // Index 0 is the FlashFXP path and 1 the NewsLeecher path, for the caption, the edit and
        // the browse button alike; cmdBrowse_Click receives the same index. The blocks start at y
        // 188 and 240, and the second edit ends at 284, above the button at 296.
        for (int i = 0; i < 2; ++i) {
            const int y = 188 + i * 52;
            lblPath[i] = MakeLabel(p, Name("lblPath", i), texts[i], 0, y, W);
            txtPath[i] = MakeEdit(p, Name("txtPath", i), 0, y + 20, 400);
            cmdBrowse[i] = MakeButton(p, Name("cmdBrowse", i), "...", 406, y + 19, 32);
            lblPath[i]->setBuddy(txtPath[i]);
        }
    }
    cmdPremium[0] = MakeButton(p, Name("cmdPremium", 0), "Send now", 0, 296, 160);
}

// Creates controls from lists of names instead of single statements. The returned pointers are
// dropped, so these controls have no members: each belongs to its page and can be reached only
// through its object name. Their captions are empty until text is set by that name.
void frmUserData::buildLeftoverPages() {
    // Pages that no tree node leads to: they carry the captions of the mail
    // and news pages and are never shown.
    const struct {
        // Index into picSettings; it must be one that buildPages leaves empty, or the controls
        // would be laid over those already there.
        int page;
        // Complete object names in the order of creation. Array elements are spelled out with
        // their suffix, as in lblNews_0, because these strings do not pass through Name.
        QStringList names;
    } pages[] = {
        {9, {"lblPOP", "lblMailAdd", "lblMailName", "lblMailServer", "lblMailPort", "lblMailLogin", "lblMailPassword",
             "cmdMailNew", "cmdMailEdit", "cmdMailDelete", "cmdMailSave", "cmdMailCancel", "cmdMailTest"}},
        {10, {"lblMail", "chkMailCheck", "lblUpdateMinutes_0", "chkMailShowPopup", "lblUpdateSeconds", "chkMailIdle",
              "lblUpdateMinutes_1", "chkMailFullScreen", "chkMailIcon", "chkMailSound", "lblMailAction"}},
        {11, {"lblMailActions", "lblMailIcon", "cmbMailIcon", "lblMailPopup", "cmbMailPopup", "lblMailProgram",
              "lblMailSite"}},
        {12, {"lblNews_0", "lblNews_1", "chkNews", "lblMinutes_0", "lblShowPopup", "lblSeconds", "chkNewsIdle",
              "lblMinutes_1", "chkNewsFullScreen", "lblShow", "lblNewsHeadlines"}},
        {13, {"lblNewsSites", "cmdFeeds_0", "cmdFeeds_1", "cmdFeeds_2"}},
        {17, {"lblNewsFeed_0", "lblNewsFeed_1", "lblNewsFeed_2", "lblNewsFeed_3", "lblNewsFeed_4", "lblNewsFeed_5",
              "txtNewsFeed_0", "txtNewsFeed_1", "txtNewsFeed_2", "txtNewsFeed_3", "txtNewsFeed_4", "txtNewsFeed_5",
              "txtNewsFeed_6", "cmdFeedSave", "cmdFeedCancel"}},
    };
    for (const auto &page : pages) {
        QWidget *p = picSettings[page.page];
        int y = 0;
        for (const QString &name : page.names) {
            // The first three letters choose the kind of control. There is no test for cmd:
            // whatever matches none of the four prefixes becomes a button, so a mistyped prefix
            // gives a button and no error.
            if (name.startsWith(QLatin1String("lbl")))
                MakeLabel(p, name, QString(), 0, y, kPageWidth);
            else if (name.startsWith(QLatin1String("chk")))
                MakeCheck(p, name, QString(), 0, y, kPageWidth);
            else if (name.startsWith(QLatin1String("cmb")))
                MakeCombo(p, name, 0, y, 200);
            else if (name.startsWith(QLatin1String("txt")))
                MakeEdit(p, name, 0, y, 200);
            else
                MakeButton(p, name, QString(), 0, y, 96);
            // Every control takes one row of 26 pixels whatever its kind, so the eleven names of
            // page 10 run from y 0 to 260.
            y += 26;
        }
    }
}

} // namespace settings
