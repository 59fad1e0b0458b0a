// con_HTTP_Download: a control that downloads one address into one file in
// the background, raising an event for each stage, timing the transfer,
// refusing or following redirects and painting its own progress bar.
//
// It goes through the process's transfer layer (platform/http_transfer.h,
// the same as the transfer control's), never a cache. The body streams to a
// new file beside the target, made relative to the folder's descriptor
// without following a link, and replaces the target whole once the last byte
// is in; a transfer that fails removes what it wrote and leaves the old file
// as it was. A reply other than 2xx, a body shorter than its announced length
// and one past the control's byte, time or stall limit are errors (99), never
// saved as the file. Every error is followed by DLComplete(0), so a caller
// waiting for DLComplete always wakes.
#pragma once

#include <QDeadlineTimer>
#include <QFont>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <memory>

namespace platform {
class HttpTransfer;
class StagedFile;
} // namespace platform

namespace ui { class PropertyBag; }

namespace nettools {

class con_HTTP_Download : public QWidget {
    Q_OBJECT
public:
    explicit con_HTTP_Download(QWidget *parent = nullptr);
    ~con_HTTP_Download() override;

    // ---- Persistence (the host's property store) ----
    void InitProperties();
    void ReadProperties(const ui::PropertyBag &bag);
    void WriteProperties(ui::PropertyBag &bag) const;

    // ---- Properties ----
    int64_t BackColor() const { return backColor_; }
    void SetBackColor(int64_t value);
    int64_t ForeColor() const { return foreColor_; }
    void SetForeColor(int64_t value);
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool value);
    QFont Font() const { return font(); }
    void SetFont(const QFont &value);
    int BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(int value);
    QString FileURL() const { return fileUrl_; }
    void SetFileURL(const QString &value);
    QString SaveFilePath() const { return saveFilePath_; }
    void SetSaveFilePath(const QString &value);
    QString SaveFileName() const { return saveFileName_; }
    void SetSaveFileName(const QString &value);
    bool FailOnRedirect() const { return failOnRedirect_; }
    void SetFailOnRedirect(bool value);
    // True only while FailOnRedirect is off and the stored flag is on.
    bool RenameOnRedirect() const { return !failOnRedirect_ && renameOnRedirect_; }
    void SetRenameOnRedirect(bool value);
    bool ShowProgress() const { return showProgress_; }
    void SetShowProgress(bool value);

    int32_t BytesRead() const { return bytesRead_; }
    QString CacheFile() const { return cacheFile_; }
    QString ConnectionAddress() const { return connectionAddress_; }
    QString ConnectionStatus() const { return connectionStatus_; }
    int32_t FileSize() const { return fileSize_; }
    QString MIMEType() const { return mimeType_; }
    QString RedirectFile() const { return redirectFile_; }
    // Seconds the transfer took, from its start (connecting included) to
    // its last byte, as the transfer layer times it: the control's own
    // set-up is not in it. Each hop of a followed redirect counts.
    double TotalDuration() const { return totalDuration_; }
    float Percent() const { return percent_; }
    bool Downloading() const { return downloading_; }
    // Whether the last download ended because no byte came for the stall
    // limit (StallLimitMs).
    bool Stalled() const { return stalled_; }

    // Whether a read that cannot start shows the "Internal Error" box (an
    // automatic speed test turns it off).
    bool ShowErrorBox = true;

    // The limits of a download, read by BeginDownload: the most bytes its
    // body may hold (a reply that announces more is refused at its head),
    // the longest it may take and the longest it may go without a byte
    // (StallLimitMs below), in milliseconds; 0 for none. Past any of them
    // it ends with error 99 and DLComplete(0), nothing of it kept.
    static constexpr qint64 kDefaultMaxBytes = 32 * 1024 * 1024;
    static constexpr int kDefaultTimeLimitMs = 300 * 1000;
    qint64 MaxBytes = kDefaultMaxBytes;
    int TimeLimitMs = kDefaultTimeLimitMs;
    // The longest a download may go without a byte arriving, in
    // milliseconds (connecting and the wait for the reply's head included;
    // 0 for no limit): a peer that stops sending ends it with error 99
    // however long TimeLimitMs would let it run, while a slow line that
    // keeps sending goes on to the end.
    static constexpr int kDefaultStallLimitMs = 30 * 1000;
    int StallLimitMs = kDefaultStallLimitMs;
    // What one read from the socket takes at most: the body goes from there
    // to the file as it comes, so the memory a download takes does not grow
    // with the file.
    static constexpr int kReceiveBufferBytes = 256 * 1024;

    // Starts downloading FileURL into SaveFileName. False, and nothing else,
    // while a download runs or FileURL or SaveFilePath is empty. With wait,
    // serves events until the download ends and returns whether it was
    // written; without, returns True at once.
    bool BeginDownload(bool wait);
    // Ends a running download (DLCanceled); nothing when idle.
    void CancelDownload();
    void Refresh() { update(); }

    // The folder joined with a name, and the last segment of an address.
    static QString JoinPath(const QString &folder, const QString &name);
    static QString LastSegment(const QString &address);

signals:
    void DLProgress(float Percent, qint64 BytesRead, qint64 TotalBytes);
    void DLCanceled();
    void DLError(int Error, const QString &Text);
    void DLComplete(qint64 Bytes);
    void DLConnected(const QString &ConnAddr);
    void DLRedirect(const QString &ConnAddr);
    void DLCacheFile(const QString &FileName);
    void DLMIMEType(const QString &MIMEType);
    void DLFileSize(qint64 Bytes);
    void DLBeginDownload();
    void Click();
    void DblClick();
    void MouseDown(int Button, int Shift, float X, float Y);
    void MouseMove(int Button, int Shift, float X, float Y);
    void MouseUp(int Button, int Shift, float X, float Y);
    // A stored property changed (the host's property-changed notice).
    void PropertyChanged(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void recomputeSaveFileName();
    void startHop(const QUrl &url);
    bool takeBody(const char *data, qint64 size);
    void onConnected();
    void onHead();
    void onProgress(qint64 received, qint64 total);
    void onFinished();
    void dropTransfer();
    // Ends the transfer: no exchange, no half-written file, the bar cleared.
    void stopTransfer();
    void fail(int code, const QString &text);
    void mouseEvent(QMouseEvent *event, int kind);

    int64_t backColor_ = 0x8000000F;
    int64_t foreColor_ = 0x80000012;
    int borderStyle_ = 1;
    QString fileUrl_;
    QString saveFilePath_;
    bool downloading_ = false;
    float percent_ = 0;
    bool failOnRedirect_ = true;
    QString saveFileName_;
    bool showProgress_ = true;
    QString connectionStatus_;
    bool succeeded_ = false;
    int32_t fileSize_ = 0;
    QString connectionAddress_;
    int32_t bytesRead_ = 0;
    QString cacheFile_;
    QString redirectFile_;
    QString mimeType_;
    bool renameOnRedirect_ = true;
    double totalDuration_ = 0;
    bool stalled_ = false;

    platform::HttpTransfer *transfer_ = nullptr;
    std::unique_ptr<platform::StagedFile> file_;
    QString fileError_;       // why the file refused a piece
    QDeadlineTimer deadline_; // TimeLimitMs over every hop
    qint64 maxBytes_ = 0;
    qint64 announced_ = -1;   // the body length the reply announced, -1 none
    bool hopChecked_ = false; // the hop's head has been looked at
    int redirects_ = 0;
    qint64 written_ = 0;
};

} // namespace nettools
