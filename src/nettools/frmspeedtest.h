// The speed-test window: measures the line's download and upload speed and
// round-trip time against the program's own server, shows the results,
// keeps them in the speed-test log, shown as a history grid and bar graph,
// and reports them to the server. It also reads the server's subscription
// list for the settings dialog. Closing it only hides it.
#pragma once

#include "nettools/ping.h"
#include "nettools/speedtest_data.h"
#include "ui/log_table.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QScrollBar;
class QTableWidget;
namespace platform { class InetControl; }
namespace ui { class VelnorButton; class LogGraphWidget; class HyperLink; }

namespace nettools {

class con_HTTP_Download;

class frmSpeedTest : public QDialog {
    Q_OBJECT
public:
    explicit frmSpeedTest(QWidget *parent = nullptr);
    ~frmSpeedTest() override;

    // The window kept disabled while this one is shown, enabled again when it
    // closes or a run fails.
    void SetMainWindow(QWidget *mainWindow) { mainWindow_ = mainWindow; }
    QWidget *MainWindow() const { return mainWindow_; }

    // The File menu's command: disables the main window, enables and shows
    // this window, then ActivateForm.
    void OpenFrom(QWidget *mainWindow);

    // Takes the main window's icon, centres the window, puts it on top when
    // AlwaysOnTop is "1", resets the result labels and loads the log. The
    // Start button is usable again (also after a failed run).
    void ActivateForm();

    // One run: set-up document, download with digest check, five uploads,
    // five pings, the log line and the report. automatic: no message box
    // (the daily run). A second call while a run is going is refused.
    void PerformSpeedTest(bool automatic);
    bool Running() const { return running_; }

    // The history grid and graph from the log.
    void ReadSpeedTestLog();
    // A speed in the unit of the setting SpeedTestSize.
    static QString FormatSpeed(const QString &kbps);
    // The provider name shown after "Provider: ".
    static QString LangProviderName(const QString &name) { return name; }
    // Fills cmb from a subscription list and remembers the ids.
    void ParseSubscriptions(QComboBox *cmb, const QString &reply);
    // The id of the list entry at index ("0" for entry 0); "" beyond the list.
    QString GetSubscriptionID(int index) const;

    // Handlers.
    void cmdOK_Click() { PerformSpeedTest(false); }
    void cmdClipboard_Click();
    void cmdClose_Click();
    void mSize_Click(int index);
    void mClear_Click();
    void Grid_MouseDown(int button);
    void DUScroll_Change(int value);

    // State of the last run.
    QString TestTime;
    QString TestProvider = QStringLiteral("Unknown");
    QString DownloadUrl, DownloadDigest, UploadUrl;
    std::array<QString, kPingTargets> PingNames, PingHosts;
    int16_t DownloadsDone = 0;
    std::vector<Subscription> SubscriptionTable{Subscription{0, QStringLiteral("Unknown")}};

    // The history: the log's table and the graph's columns.
    ui::LogTable Table;
    int LogGraphColumn = 2;
    int LogGraphSecondColumn = 3;
    static constexpr int kVisibleBars = 30;

    // How a ping target is measured (tests give their own).
    std::function<PingResult(const QString &)> Ping = PingHost;
    // The longest the test file's download may take, and the longest it may
    // go without a byte, in milliseconds.
    int DownloadTimeLimitMs = kDownloadTimeLimitMs;
    int DownloadStallLimitMs = kDownloadStallLimitMs;

    // Controls.
    ui::VelnorButton *cmdOK = nullptr, *cmdClipboard = nullptr, *cmdClose = nullptr;
    std::array<QLabel *, 7> lblSpeed{};   // 0 and 6: fixed texts; 1 status; 2-4 results; 5 provider
    QProgressBar *prgSpeedTest = nullptr;
    QTableWidget *Grid = nullptr;
    ui::LogGraphWidget *picDUMeter = nullptr;
    QScrollBar *DUScroll = nullptr;
    QMenu *mSpeedTest = nullptr;
    QAction *mClear = nullptr, *mDash = nullptr;
    std::array<QAction *, 4> mSize{};
    platform::InetControl *SpeedTest = nullptr;
    std::array<con_HTTP_Download *, 2> httpTest{};
    ui::HyperLink *hypNotCorrect = nullptr;
    QComboBox *cmbSubscription = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void failRun(bool automatic, const QString &title, const QString &text);
    bool upload(double &seconds);
    void giveBackMainWindow();

    QPointer<QWidget> mainWindow_;
    bool running_ = false;
};

// The speed-test grid's context menu: mSize checked by SpeedTestSize (its
// leading number, 0 without one), then mSpeedTest pops up at the cursor.
// Only the right button (2) opens it.
void ShowSpeedTestGridMenu(frmSpeedTest &form, int button);

} // namespace nettools
