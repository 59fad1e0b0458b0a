/*
 * Runs a line speed test and shows the history of its results in a grid and a graph.
 * PerformSpeedTest does the work in one long call: it reads a set-up document from the server,
 * times a download and several uploads, pings some hosts, then logs and reports the figures. Its
 * waits serve events, so a second call can arrive during a run, and running_ turns it away. The
 * display is built from the log file: ReadSpeedTestLog refills grid, scroll bar and graph after a
 * run, a change of unit or a clearing. Closing merely hides the window, and OpenFrom brings it
 * back.
 */
#include "nettools/frmspeedtest.h"

#include "nettools/text_or.h"
#include "base/colors.h"
#include "base/values.h"
#include "core/context.h"
#include "core/debuglog.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_catalogue.h"
#include "core/settings_values.h"
#include "core/timeutils.h"
#include "lang/binder.h"
#include "lang/window_stack.h"
#include "nettools/httpdownload.h"
#include "nettools/md5.h"
#include "platform/inet.h"
#include "platform/registry.h"
#include "providers/page_helpers.h"
#include "ui/appearance.h"
#include "ui/heading_fit.h"
#include "ui/hyperlink.h"
#include "ui/log_graph_widget.h"
#include "ui/velnorbutton.h"
#include "ui/fonts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace nettools {

namespace {

const QString kSection = QStringLiteral("SpeedTest");


void saveSpeedTestSetting(const QString &name, const QString &value) {
    core::SaveSetting(name, value, QString(), kSection, platform::HKEY_CURRENT_USER);
}

// Serves events until done() holds; wake is a signal that may change it.
// False when the program is ending: its loops serve no more events, so
// waiting on would spin without end.
template <typename Sender, typename Signal>
bool waitUntil(Sender *sender, Signal signal, const std::function<bool()> &done) {
    while (!done()) {
        QEventLoop loop;
        // Connected before done() is tested again, so a change just before the loop starts is not
        // missed. The signal merely ends this loop; the while test then decides whether to wait
        // for another.
        const auto c = QObject::connect(sender, signal, &loop, [&loop] { loop.quit(); });
        const int result = done() ? 0 : loop.exec();
        QObject::disconnect(c);
        // QEventLoop::exec() returns -1 without waiting once the thread has been told to quit,
        // whereas loop.quit() gives 0.
        if (result < 0)
            return false;
    }
    return true;
}

} // namespace

frmSpeedTest::frmSpeedTest(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSpeedTest"));
    ui::UseWindowFont(this);
    setWindowTitle(QStringLiteral("Vondrel Speedtest"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    for (size_t i = 0; i < lblSpeed.size(); ++i) {
        lblSpeed[i] = new QLabel(this);
        lblSpeed[i]->setObjectName(QStringLiteral("lblSpeed_%1").arg(i));
        lblSpeed[i]->setWordWrap(true);
    }
    prgSpeedTest = new QProgressBar(this);
    prgSpeedTest->setObjectName(QStringLiteral("prgSpeedTest"));
    // Positions 0 to 10 belong to the download; the uploads and pings then move the bar on one
    // step at a time.
    prgSpeedTest->setRange(0, 20);
    prgSpeedTest->setTextVisible(false);

    cmdOK = new ui::VelnorButton(this, QStringLiteral("cmdOK"));
    cmdClipboard = new ui::VelnorButton(this, QStringLiteral("cmdClipboard"));
    cmdClose = new ui::VelnorButton(this, QStringLiteral("cmdClose"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdClipboard->setObjectName(QStringLiteral("cmdClipboard"));
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    for (ui::VelnorButton *b : {cmdOK, cmdClipboard, cmdClose}) {
        b->ApplyWindowDesign();
        b->setMinimumSize(90, 25);
    }
    cmdOK->SetCaption(QStringLiteral("Test"));
    cmdClipboard->SetCaption(QStringLiteral("Copy"));
    cmdClose->SetCaption(QStringLiteral("Close"));

    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    Grid->setMinimumHeight(120);
    // A table's mouse presses go to its viewport, not to the table itself, so the filter sits
    // there.
    Grid->viewport()->installEventFilter(this);
    picDUMeter = new ui::LogGraphWidget(this);
    picDUMeter->setMinimumSize(picDUMeter->sizeHint());
    DUScroll = new QScrollBar(Qt::Horizontal, this);
    DUScroll->setObjectName(QStringLiteral("DUScroll"));
    DUScroll->setRange(1, 1);

    mSpeedTest = new QMenu(this);
    mSpeedTest->setObjectName(QStringLiteral("mSpeedTest"));
    mClear = mSpeedTest->addAction(QStringLiteral("Clear"));
    mClear->setObjectName(QStringLiteral("mClear"));
    mDash = mSpeedTest->addSeparator();
    mDash->setObjectName(QStringLiteral("mDash"));
    const char *units[] = {"Kbps", "Mbps", "KB/s", "MB/s"};
    // The index is also the number stored in the SpeedTestSize setting, so reordering the units
    // would change the meaning of a saved choice.
    for (int i = 0; i < 4; ++i) {
        mSize[i] = mSpeedTest->addAction(QString::fromLatin1(units[i]));
        mSize[i]->setObjectName(QStringLiteral("mSize_%1").arg(i));
        mSize[i]->setCheckable(true);
        connect(mSize[i], &QAction::triggered, this, [this, i] { mSize_Click(i); });
    }
    connect(mClear, &QAction::triggered, this, &frmSpeedTest::mClear_Click);

    SpeedTest = new platform::InetControl(this);
    SpeedTest->setObjectName(QStringLiteral("SpeedTest"));
    SpeedTest->MaxReplyBytes = kPageByteLimit;
    for (size_t i = 0; i < httpTest.size(); ++i) {
        httpTest[i] = new con_HTTP_Download(this);
        httpTest[i]->setObjectName(QStringLiteral("httpTest_%1").arg(i));
        httpTest[i]->setVisible(false);
    }
    // Both outcomes bring DownloadsDone to at least 1, the value PerformSpeedTest tests for. They
    // are not told apart there: the digest of the file decides whether the download worked.
    connect(httpTest[0], &con_HTTP_Download::DLComplete, this, [this](qint64) { ++DownloadsDone; });
    connect(httpTest[0], &con_HTTP_Download::DLError, this, [this](int, const QString &) { DownloadsDone = 999; });
    connect(httpTest[0], &con_HTTP_Download::DLProgress, this,
            [this](float percent, qint64, qint64) { prgSpeedTest->setValue(static_cast<int>(percent * 10)); });
    hypNotCorrect = new ui::HyperLink(this);
    hypNotCorrect->setObjectName(QStringLiteral("hypNotCorrect"));
    hypNotCorrect->hide();
    cmbSubscription = new QComboBox(this);
    cmbSubscription->setObjectName(QStringLiteral("cmbSubscription"));
    cmbSubscription->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdClipboard);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblSpeed[0]);
    for (int i : {5, 1})
        layout->addWidget(lblSpeed[i]);
    layout->addWidget(prgSpeedTest);
    for (int i : {2, 3, 4, 6})
        layout->addWidget(lblSpeed[i]);
    layout->addWidget(Grid);
    layout->addWidget(picDUMeter);
    layout->addWidget(DUScroll);
    layout->addLayout(buttons);
    ui::HoldLayoutSize(this);

    connect(cmdOK, &ui::VelnorButton::Click, this, &frmSpeedTest::cmdOK_Click);
    connect(cmdClipboard, &ui::VelnorButton::Click, this, &frmSpeedTest::cmdClipboard_Click);
    connect(cmdClose, &ui::VelnorButton::Click, this, &frmSpeedTest::cmdClose_Click);
    connect(DUScroll, &QScrollBar::valueChanged, this, &frmSpeedTest::DUScroll_Change);
    lang::BindWindow(this);
}

frmSpeedTest::~frmSpeedTest() { lang::UnbindWindow(this); }

// Acts much like a modal window: the main window is disabled here and enabled again when this one
// is closed or a run fails. A null mainWindow keeps the one given earlier. setEnabled(true) undoes
// cmdClose_Click, which leaves this window disabled.
void frmSpeedTest::OpenFrom(QWidget *mainWindow) {
    if (mainWindow)
        mainWindow_ = mainWindow;
    if (mainWindow_)
        mainWindow_->setEnabled(false);
    setEnabled(true);
    setVisible(true);
    ActivateForm();
}

// Brings a window that may have been used before back to its starting state. OpenFrom calls it
// after setVisible, so that frameGeometry() can take in the title bar and borders for the
// centring.
void frmSpeedTest::ActivateForm() {
    const core::LangTexts &t = core::ctx().texts;
    setWindowIcon(mainWindow_ ? mainWindow_->windowIcon() : QApplication::windowIcon());
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        const QSize size = frameGeometry().size();
        move(s.x() + (s.width() - size.width()) / 2, s.y() + (s.height() - size.height()) / 2);
    }
    if (core::StoredExactFlag(core::setting::AlwaysOnTop).value_or(false))
        lang::SetTopMost(this, true, true);
    cmdClipboard->SetEnabled(false);
    // A failed run left the Start button disabled.
    cmdOK->SetEnabled(!running_);
    prgSpeedTest->setValue(0);
    prgSpeedTest->show();
    for (int i = 2; i <= 5; ++i)
        lblSpeed[i]->hide();
    lblSpeed[1]->setText(textOr(t.TxtSpeedPressTest, "Press Test to begin"));
    ReadSpeedTestLog();
}

void frmSpeedTest::giveBackMainWindow() {
    if (mainWindow_) {
        mainWindow_->setEnabled(true);
        mainWindow_->activateWindow();
    }
}

// Ends a run that cannot go on. The box, shown for a run that is not automatic, blocks until it is
// closed, and then the window hides. running_ stays true meanwhile and is cleared when
// PerformSpeedTest returns; cmdOK stays disabled until ActivateForm.
void frmSpeedTest::failRun(bool automatic, const QString &title, const QString &text) {
    if (!automatic) {
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, this);
        box.exec();
    }
    hide();
    if (mainWindow_)
        mainWindow_->setEnabled(true);
}

// One upload of the body, timed around the whole request. False when it
// could not be sent or was not answered with a whole 2xx reply (a reply
// cut short or broken off past its limit has no status).
bool frmSpeedTest::upload(double &seconds) {
    static const QByteArray body(kUploadBodyBytes, ' ');
    QElapsedTimer clock;
    clock.start();
    // The address comes from the server's set-up document, so its form is checked before a request
    // goes out. A refusal at either test returns before any time is added.
    if (!IsWebAddress(UploadUrl) || !SpeedTest->ExecuteBytes(UploadUrl, QStringLiteral("POST"), body))
        return false;
    if (!waitUntil(SpeedTest, &platform::InetControl::Finished, [this] { return !SpeedTest->StillExecuting(); })) {
        SpeedTest->Cancel();
        return false;
    }
    // Added to the caller's total, so the uploads build one sum: 250,000,000 ns adds 0.25. The
    // time of an answer with a bad status is added too, which has no effect because the caller
    // then ends the run.
    seconds += static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const int status = SpeedTest->ResponseCode();
    return status >= 200 && status <= 299;
}

void frmSpeedTest::PerformSpeedTest(bool automatic) {
    if (running_)
        return;
    running_ = true;
    // A local guard whose destructor clears running_, so the early returns below need no clean-up
    // of their own.
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{running_};
    core::Context &c = core::ctx();
    const core::LangTexts &t = c.texts;

    // 1.
    TestTime = SpeedTestTimeStamp(c.clock->now());
    cmdOK->SetEnabled(false);
    cmdClipboard->SetEnabled(false);
    for (int i = 2; i <= 4; ++i)
        lblSpeed[i]->hide();
    prgSpeedTest->setValue(0);
    prgSpeedTest->show();
    lblSpeed[1]->setText(textOr(t.TxtSpeedGathering, "Gathering information..."));

    // 2. The set-up document.
    const std::optional<SpeedTestSetup> setup =
        ReadSpeedTestSetup(SpeedTest->OpenURL(SpeedTestPageUrl(QStringLiteral("data.php"))));
    if (!setup) {
        failRun(automatic, QStringLiteral("Error 221"), t.TxtErrorFileList);
        return;
    }
    // 3.
    TestProvider = setup->TestProvider;
    lblSpeed[5]->setText(QStringLiteral("Provider: ") + LangProviderName(TestProvider));
    lblSpeed[5]->show();
    DownloadUrl = setup->DownloadUrl;
    DownloadDigest = setup->DownloadDigest;
    UploadUrl = setup->UploadUrl;
    PingNames = setup->PingNames;
    PingHosts = setup->PingHosts;

    // 4. The download, into the program's private cache folder.
    lblSpeed[1]->setText(textOr(t.TxtSpeedTestingDown, "Testing downstream...") + QStringLiteral(" (1000 KB ") +
                         textOr(t.TxtSpeedFile, "file") + QLatin1Char(')'));
    const QString folder = SpeedTestCacheFolder();
    const QString target = folder.isEmpty() ? QString() : folder + QStringLiteral("/1024_0.dat");
    // An old file must go first: left in place, it could match the digest although the new
    // download failed.
    if (!target.isEmpty())
        QFile::remove(target);
    con_HTTP_Download *dl = httpTest[0];
    dl->CancelDownload();
    dl->SetFileURL(DownloadUrl);
    dl->SetSaveFilePath(folder);
    dl->SetSaveFileName(target);
    dl->SetShowProgress(false);
    dl->setVisible(false);
    dl->ShowErrorBox = !automatic;
    // What the test asked for, with a clear margin: past either limit the
    // download ends with its error, nothing kept.
    dl->MaxBytes = kDownloadByteLimit;
    dl->TimeLimitMs = DownloadTimeLimitMs;
    dl->StallLimitMs = DownloadStallLimitMs;
    // Reset before BeginDownload, since the handlers change it once the transfer reports back.
    // With no target or a refused start the wait is skipped and the digest test below deals with
    // the run.
    DownloadsDone = 0;
    if (!target.isEmpty() && dl->BeginDownload(false) &&
        !waitUntil(dl, &con_HTTP_Download::DLComplete, [this] { return DownloadsDone >= 1; })) {
        // The program is ending.
        dl->CancelDownload();
        return;
    }

    // 5. The file must carry the digest the server gave; one that does not
    // is no test file and is not kept. A server that stopped sending is
    // told as such: no data came, the file is not corrupt.
    if (target.isEmpty() || FileMD5(target) != DownloadDigest) {
        if (!target.isEmpty())
            QFile::remove(target);
        failRun(automatic, QStringLiteral("Error 223"), dl->Stalled() ? t.TxtErrorNoData : t.TxtErrorCrc);
        return;
    }
    // 6.
    const double downKbps = KbpsFrom(kTestFileBytes, dl->TotalDuration());
    prgSpeedTest->setValue(10);
    lblSpeed[2]->setText(SpeedLabel(QStringLiteral("Downstream: "), downKbps));
    const int64_t DownKbps = static_cast<int64_t>(vb::Round(downKbps));

    // 7. Five uploads, each timed from a steady clock; one that is refused
    // or not answered with 2xx ends the run.
    lblSpeed[1]->setText(textOr(t.TxtSpeedTestingUp, "Testing upstream...") + QStringLiteral(" (200 KB ") +
                         textOr(t.TxtSpeedFile, "file") + QLatin1Char(')'));
    double upSeconds = 0;
    // upSeconds collects the time of the whole series, and the rate is worked out once from that
    // sum rather than as a mean of separate rates.
    for (int i = 0; i < kUploadCount; ++i) {
        if (!upload(upSeconds)) {
            SpeedTest->Cancel();
            failRun(automatic, QStringLiteral("Error 222"), t.TxtErrorFileTransfer);
            return;
        }
        prgSpeedTest->setValue(prgSpeedTest->value() + 1);
    }
    SpeedTest->Cancel();
    const double upKbps = KbpsFrom(kUploadBytes, upSeconds);
    lblSpeed[3]->setText(SpeedLabel(QStringLiteral("Upstream: "), upKbps));
    const int64_t UpKbps = static_cast<int64_t>(vb::Round(upKbps));

    // 8. The pings.
    std::array<PingResult, kPingTargets> PingResults{};
    // Each round moves the bar, waits a second and then pings. Result i belongs to PingNames[i]
    // and PingHosts[i], so the two lists must stay in the same order.
    for (int i = 0; i < kPingTargets; ++i) {
        prgSpeedTest->setValue(prgSpeedTest->value() + 1);
        core::WaitSeconds(1);
        lblSpeed[1]->setText(textOr(t.TxtSpeedPinging, "Pinging ") + PingNames[i] + QStringLiteral("..."));
        PingResults[i] = Ping(PingHosts[i]);
    }
    // 9.
    const PingResult average = AveragePings(PingResults);
    lblSpeed[4]->setText(QStringLiteral("Ping: %1 ms (%2% Packet Loss)").arg(average.ms).arg(average.loss));

    // 10.
    lblSpeed[1]->setText(textOr(t.TxtSpeedDone, "All tests run succesfully"));
    prgSpeedTest->setValue(10);
    prgSpeedTest->hide();
    for (int i = 2; i <= 4; ++i)
        lblSpeed[i]->show();
    lblSpeed[5]->hide();
    cmdOK->SetEnabled(true);
    cmdClipboard->SetEnabled(true);

    // 11. The log.
    AppendSpeedTestLog(SpeedTestLogPath(), SpeedTestLogLine(TestTime, DownKbps, UpKbps, average.ms));
    // The new line comes back through the file, so the grid shows what was really stored. The log
    // is written before the report is sent, so the local history does not depend on the server's
    // answer.
    ReadSpeedTestLog();

    // 12. The report.
    const QString report = SpeedTestPageUrl(QStringLiteral("result.php")) +
                           SpeedTestReportQuery(DownKbps, UpKbps, average.ms, average.loss,
                                                c.settings.SpeedTestSubscriptionID, c.settings.PremiumLogin,
                                                c.settings.PremiumPassword);
    core::WriteDebugLog(QStringLiteral("Speed test report: ") + report, false, false);
    const QString answer = SpeedTest->OpenURL(report);

    // 13. The subscription the server knows the line by, taken once.
    const QString id = providers::GetBetween(answer, QStringLiteral("<idSubscription>"), QStringLiteral("</idSubscription>"));
    const QString name = providers::GetBetween(answer, QStringLiteral("<subscription>"), QStringLiteral("</subscription>"));
    // An id is taken only while the setting is "999"; another value is left alone. With the answer
    // "12" both the setting and the registry get 12. An id text without a number makes Val give 0:
    // the setting in memory becomes "0", while "999" is what gets stored, so the stored value
    // still allows a later attempt.
    if (c.settings.SpeedTestSubscriptionID == QLatin1String("999") && id != QLatin1String("Error")) {
        c.settings.SpeedTestSubscriptionID = vb::InvariantText(vb::Val(id));
        c.settings.SpeedTestSubscriptionName = name;
        saveSpeedTestSetting(QStringLiteral("SpeedTestSubscriptionID"),
                             c.settings.number(core::setting::SpeedTestSubscriptionID) == 0 ? QStringLiteral("999")
                                                                                      : c.settings.SpeedTestSubscriptionID);
        saveSpeedTestSetting(QStringLiteral("SpeedTestSubscriptionName"), name);
    }
}

QString frmSpeedTest::FormatSpeed(const QString &kbps) {
    // The nettools:: prefix is needed, because the member of the same name hides the free
    // function. A setting that holds no valid choice is passed on as -1.
    return nettools::FormatSpeed(kbps, core::ctx().settings.choice(core::setting::SpeedTestSize).value_or(-1));
}

// Rebuilds the whole display from the log file and the current settings. The column count must be
// set before the headings and widths, and Table must be filled before the grid and the graph read
// it.
void frmSpeedTest::ReadSpeedTestLog() {
    const core::LangTexts &t = core::ctx().texts;
    Grid->clear();
    Grid->setRowCount(0);
    Grid->setColumnCount(4);
    Grid->setHorizontalHeaderLabels({textOr(t.TxtColDateTime, "Date / Time"), textOr(t.TxtDownload, "Download"),
                                     textOr(t.TxtUpload, "Upload"), QStringLiteral("Ping")});
    QFont bold = Grid->horizontalHeader()->font();
    bold.setBold(true);
    Grid->horizontalHeader()->setFont(bold);
    const int w = static_cast<int>(vb::PixelsToTwips(Grid->width()));
    // Worked out in twips: a grid 6000 wide gives columns of 1850, 1350, 1350 and 1100, together
    // 5650, which leaves some room at the right. The max below keeps a very narrow grid from
    // giving a negative width.
    const int widths[] = {w / 3 - 150, w / 4 - 150, w / 4 - 150, w / 4 - 400};
    for (int col = 0; col < 4; ++col)
        Grid->setColumnWidth(col, static_cast<int>(vb::TwipsToPixels(std::max(widths[col], 0))));
    // A heading too long for its column ("Téléchargement") is squeezed into it.
    for (int col = 0; col < 4; ++col)
        if (QTableWidgetItem *item = Grid->horizontalHeaderItem(col))
            item->setFont(ui::HeadingFont(Grid->horizontalHeader(), col, item->text(), bold));
    LogGraphColumn = 2;
    LogGraphSecondColumn = 3;

    Table = ReadSpeedTestLogFile(SpeedTestLogPath());
    const int rows = Table.UpperBound(1).value_or(0);
    Grid->setRowCount(rows);
    for (int r = 1; r <= rows; ++r) {
        // Table rows count from 1 and grid rows from 0: of 5 rows, row 5 lands in grid row 0 and
        // row 1 in grid row 4.
        const int gridRow = rows - r;   // newest first
        auto cell = [&](int column) { return Table.Cell(column, r).value_or(QString()); };
        const QString texts[] = {cell(1), FormatSpeed(cell(2)), FormatSpeed(cell(3)), cell(4) + QStringLiteral(" ms")};
        for (int col = 0; col < 4; ++col)
            Grid->setItem(gridRow, col, new QTableWidgetItem(texts[col]));
    }
    // Without the blocker, setRange and setValue could call DUScroll_Change and draw the graph an
    // extra time before the call below.
    const QSignalBlocker block(DUScroll);
    // With three rows more than kVisibleBars the range is 1 to 4; with no more rows than bars it
    // shrinks to 1 to 1, so there is nothing to scroll.
    DUScroll->setRange(1, std::max(1, rows - kVisibleBars + 1));
    DUScroll->setValue(1);
    picDUMeter->DrawLogGraph(Table, LogGraphColumn, LogGraphSecondColumn, 1, kVisibleBars);
}

void frmSpeedTest::DUScroll_Change(int value) {
    picDUMeter->DrawLogGraph(Table, LogGraphColumn, LogGraphSecondColumn, value, kVisibleBars);
}

// Fills the table and the box in step, so that an index in the box can be given to
// GetSubscriptionID. Entry 0 is "Unknown" with id 0 in the table and "Other" in the box. Without a
// box the table keeps that first entry alone, as the return comes before the items are added.
void frmSpeedTest::ParseSubscriptions(QComboBox *cmb, const QString &reply) {
    const std::vector<Subscription> items = ParseSubscriptionList(reply);
    SubscriptionTable.assign(1, Subscription{0, QStringLiteral("Unknown")});
    if (!cmb)
        return;
    cmb->clear();
    cmb->addItem(textOr(core::ctx().texts.TxtSubscriptionOther, "Other"));
    const int saved = core::ctx().settings.number(core::setting::SpeedTestSubscriptionID);
    int selected = 0;
    for (const Subscription &s : items) {
        SubscriptionTable.push_back(s);
        cmb->addItem(s.Name);
        // The item was just pushed, so its index is the size minus 1: the first one makes the size
        // 2 and gets index 1. With no match, entry 0 stays selected.
        if (s.Id == saved)
            selected = static_cast<int>(SubscriptionTable.size()) - 1;
    }
    if (cmb->count() > 1)
        cmb->setCurrentIndex(selected);
}

QString frmSpeedTest::GetSubscriptionID(int index) const {
    // A combo box with no selection has index -1, which gives an empty text here, whereas index 0
    // gives "0".
    if (index < 0 || index >= static_cast<int>(SubscriptionTable.size()))
        return QString();
    return QString::number(SubscriptionTable[static_cast<size_t>(index)].Id);
}

// Takes the results from the labels' texts rather than from stored numbers, so the labels must
// still hold the last run. The button is enabled at the end of a complete run, and ActivateForm
// disables it again.
void frmSpeedTest::cmdClipboard_Click() {
    QString text = QStringLiteral("Vondrel Speedtest (") + TestTime + QLatin1Char(')');
    if (TestProvider != QLatin1String("Unknown"))
        text += QStringLiteral(" / Provider: ") + TestProvider;
    for (int i = 2; i <= 4; ++i)
        text += QStringLiteral("\r\n") + lblSpeed[i]->text();
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

void frmSpeedTest::cmdClose_Click() {
    setEnabled(false);
    hide();
    if (mainWindow_)
        mainWindow_->setEnabled(true);
}

void frmSpeedTest::closeEvent(QCloseEvent *event) {
    // The window stays loaded: its members and the subscription ids live on.
    event->ignore();
    hide();
    giveBackMainWindow();
}

// Escape lands here. A run in progress is not stopped by hiding the window: PerformSpeedTest goes
// on, and running_ stays true until it returns.
void frmSpeedTest::reject() {
    hide();
    giveBackMainWindow();
}

// The log keeps its figures in kbps whatever the unit; ReadSpeedTestLog formats them anew, so old
// rows change to the new unit as well.
void frmSpeedTest::mSize_Click(int index) {
    core::SaveNumber(core::setting::SpeedTestSize, index);
    ReadSpeedTestLog();
}

void frmSpeedTest::mClear_Click() {
    ClearSpeedTestLog(SpeedTestLogPath());
    ReadSpeedTestLog();
}

void frmSpeedTest::Grid_MouseDown(int button) { ShowSpeedTestGridMenu(*this, button); }

bool frmSpeedTest::eventFilter(QObject *watched, QEvent *event) {
    // The press is watched, not consumed: the base class is called in either case, so the grid
    // still handles it.
    if (watched == Grid->viewport() && event->type() == QEvent::MouseButtonPress)
        Grid_MouseDown(ui::MouseButtonCode(static_cast<QMouseEvent *>(event)->button()));
    return QDialog::eventFilter(watched, event);
}

void ShowSpeedTestGridMenu(frmSpeedTest &form, int button) {
    if (button != 2)
        return;
    // setChecked() does not emit triggered, so moving the tick does not run mSize_Click. A stored
    // number outside the array leaves the menu without a tick.
    for (QAction *a : form.mSize)
        a->setChecked(false);
    const int index = core::ctx().settings.number(core::setting::SpeedTestSize);
    if (index >= 0 && index < static_cast<int>(form.mSize.size()))
        form.mSize[static_cast<size_t>(index)]->setChecked(true);
    // popup() returns at once; the choice arrives later through the actions' triggered signals.
    form.mSpeedTest->popup(QCursor::pos());
}

} // namespace nettools
