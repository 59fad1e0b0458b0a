/*
 * Downloads one http or https address into a file and shows the progress as a bar in a small
 * widget. BeginDownload clears the last run's state and starts a hop; each hop is one
 * HttpTransfer, whose signals lead through onConnected, onHead and onProgress to onFinished, while
 * takeBody writes the body to a staged file. A followed redirect drops the current transfer and
 * starts another hop under the same deadline. The file is committed only after a transfer that
 * ended without failure and brought data. A started run ends in onFinished, fail or
 * CancelDownload, which drop the transfer and clear downloading_ before the closing signal, so a
 * listener finds the control idle.
 */
#include "nettools/httpdownload.h"

#include "base/colors.h"
#include "platform/http_transfer.h"
#include "platform/nofollow.h"
#include "ui/propertybag.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <climits>

namespace nettools {

namespace {

// The count goes up before it is compared, so ten redirects are followed and the eleventh (11 >
// 10) ends the download.
constexpr int kMaxRedirects = 10;

// The error of a body that went past its limit as it came.
QString tooLargeText(qint64 limit) { return QStringLiteral("Reply too large: more than %1 bytes").arg(limit); }

// Applied to the first address and to every redirect target, so a redirect cannot lead to another
// scheme. A relative address has no scheme and is refused too.
bool isDownloadAddress(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// Packs the modifiers into bits: Shift 1, Control 2, Alt 4, so Shift with Alt gives 5.
int shiftState(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

// Packs the buttons into bits: left 1, right 2, middle 4. Left and right held together give 3.
int buttonCode(Qt::MouseButtons b) {
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

} // namespace

con_HTTP_Download::con_HTTP_Download(QWidget *parent) : QWidget(parent) { InitProperties(); }

// Disconnects and aborts a running transfer, so none of its signals reaches a half-destroyed
// widget. Neither DLCanceled nor DLComplete is emitted here.
con_HTTP_Download::~con_HTTP_Download() { dropTransfer(); }

// ---- Persistence --------------------------------------------------------------

void con_HTTP_Download::InitProperties() {
    // The defaults here, in ReadProperties and in WriteProperties must stay the same; a change in
    // one belongs in all three.
    backColor_ = 0x8000000F;
    foreColor_ = 0x80000012;
    setFont(parentWidget() ? parentWidget()->font() : QApplication::font());
    fileUrl_.clear();
    saveFilePath_.clear();
    failOnRedirect_ = true;
    renameOnRedirect_ = true;
    showProgress_ = true;
    update();
}

// Sets the fields directly instead of through the setters, so loading raises no PropertyChanged.
void con_HTTP_Download::ReadProperties(const ui::PropertyBag &bag) {
    backColor_ = ui::ReadColourProperty(bag, "BackColor", 0x8000000F);
    foreColor_ = ui::ReadColourProperty(bag, "ForeColor", 0x80000012);
    QWidget::setEnabled(ui::ReadBoolProperty(bag, "Enabled", true));
    // A bag without a real font value gives the parent's font, or the application's when there is
    // no parent.
    const QVariant font = bag.ReadProperty(QStringLiteral("Font"));
    setFont(font.typeId() == QMetaType::QFont ? font.value<QFont>()
                                              : (parentWidget() ? parentWidget()->font() : QApplication::font()));
    borderStyle_ = ui::ReadIntProperty(bag, "BorderStyle", 1, -32768, 32767);
    // Read into the fields as stored: SaveFileName is not worked out again.
    fileUrl_ = ui::ReadTextProperty(bag, "FileURL", QString());
    saveFilePath_ = ui::ReadTextProperty(bag, "SaveFilePath", QString());
    failOnRedirect_ = ui::ReadBoolProperty(bag, "FailOnRedirect", true);
    renameOnRedirect_ = ui::ReadBoolProperty(bag, "RenameOnRedirect", true);
    showProgress_ = ui::ReadBoolProperty(bag, "ShowProgress", true);
    update();
}

// Each value goes out with the default ReadProperties falls back on. For the font that is the
// parent's or application's font at the time of writing. SaveFileName is not stored.
void con_HTTP_Download::WriteProperties(ui::PropertyBag &bag) const {
    const QFont ambient = parentWidget() ? parentWidget()->font() : QApplication::font();
    bag.WriteProperty(QStringLiteral("BackColor"), qlonglong(backColor_), qlonglong(0x8000000F));
    bag.WriteProperty(QStringLiteral("ForeColor"), qlonglong(foreColor_), qlonglong(0x80000012));
    bag.WriteProperty(QStringLiteral("Enabled"), isEnabled(), true);
    bag.WriteProperty(QStringLiteral("Font"), font(), ambient);
    bag.WriteProperty(QStringLiteral("BorderStyle"), borderStyle_, 1);
    bag.WriteProperty(QStringLiteral("FileURL"), fileUrl_, QString());
    bag.WriteProperty(QStringLiteral("SaveFilePath"), saveFilePath_, QString());
    bag.WriteProperty(QStringLiteral("FailOnRedirect"), failOnRedirect_, true);
    bag.WriteProperty(QStringLiteral("RenameOnRedirect"), renameOnRedirect_, true);
    bag.WriteProperty(QStringLiteral("ShowProgress"), showProgress_, true);
}

// ---- Properties -------------------------------------------------------------------

void con_HTTP_Download::SetBackColor(int64_t value) {
    backColor_ = value;
    emit PropertyChanged(QStringLiteral("BackColor"));
    update();
}

void con_HTTP_Download::SetForeColor(int64_t value) {
    foreColor_ = value;
    emit PropertyChanged(QStringLiteral("ForeColor"));
    update();
}

void con_HTTP_Download::SetEnabled(bool value) {
    QWidget::setEnabled(value);
    emit PropertyChanged(QStringLiteral("Enabled"));
}

void con_HTTP_Download::SetFont(const QFont &value) {
    setFont(value);
    emit PropertyChanged(QStringLiteral("Font"));
    update();
}

void con_HTTP_Download::SetBorderStyle(int value) {
    borderStyle_ = value;
    emit PropertyChanged(QStringLiteral("BorderStyle"));
    update();
}

void con_HTTP_Download::SetFileURL(const QString &value) {
    fileUrl_ = value;
    // Worked out before the signal, so a listener that reads the file name already gets the new
    // one. The name's own change raises no signal here.
    recomputeSaveFileName();
    emit PropertyChanged(QStringLiteral("FileURL"));
}

void con_HTTP_Download::SetSaveFilePath(const QString &value) {
    saveFilePath_ = value;
    recomputeSaveFileName();
    emit PropertyChanged(QStringLiteral("SaveFilePath"));
}

// Takes the full path of the file, not just its name. A followed redirect may still replace it in
// takeBody.
void con_HTTP_Download::SetSaveFileName(const QString &value) {
    saveFileName_ = value;
    emit PropertyChanged(QStringLiteral("SaveFileName"));
}

void con_HTTP_Download::SetFailOnRedirect(bool value) {
    failOnRedirect_ = value;
    emit PropertyChanged(QStringLiteral("FailOnRedirect"));
}

void con_HTTP_Download::SetRenameOnRedirect(bool value) {
    renameOnRedirect_ = value;
    emit PropertyChanged(QStringLiteral("RenameOnRedirect"));
}

void con_HTTP_Download::SetShowProgress(bool value) {
    showProgress_ = value;
    emit PropertyChanged(QStringLiteral("ShowProgress"));
    update();
}

// Fills the name only when it is empty, so one set through SetSaveFileName is kept. Folder "/tmp"
// and an address ending in "/a.zip" give "/tmp/a.zip"; if either property is empty, the name is
// cleared.
void con_HTTP_Download::recomputeSaveFileName() {
    if (fileUrl_.isEmpty() || saveFilePath_.isEmpty())
        saveFileName_.clear();
    else if (saveFileName_.isEmpty())
        saveFileName_ = JoinPath(saveFilePath_, LastSegment(fileUrl_));
}

// Accepts either slash as the folder's end: "/tmp" gets a "/" before the name, "/tmp/" does not.
QString con_HTTP_Download::JoinPath(const QString &folder, const QString &name) {
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

// Treats both slashes alike. Without one, lastIndexOf gives -1 and the whole text comes back; an
// address ending in a slash gives an empty name.
QString con_HTTP_Download::LastSegment(const QString &address) {
    QString text = address;
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return text.mid(text.lastIndexOf(QLatin1Char('\\')) + 1);
}

// ---- Downloading -----------------------------------------------------------------

bool con_HTTP_Download::BeginDownload(bool wait) {
    // Refused without any signal, unlike the failures further down, which emit DLError and
    // DLComplete(0).
    if (downloading_ || fileUrl_.isEmpty() || saveFilePath_.isEmpty())
        return false;
    fileSize_ = 0;
    bytesRead_ = 0;
    connectionAddress_.clear();
    cacheFile_.clear();
    redirectFile_.clear();
    mimeType_.clear();
    succeeded_ = false;
    stalled_ = false;
    totalDuration_ = 0;
    redirects_ = 0;
    written_ = 0;
    // -1 stands for a length not yet known, as 0 would be a real one.
    announced_ = -1;
    fileError_.clear();
    // Copied once, so a change of MaxBytes during a run has no effect on it. A negative limit
    // becomes 0, which onFinished takes as no limit.
    maxBytes_ = std::max<qint64>(0, MaxBytes);

    const QUrl url(fileUrl_, QUrl::StrictMode);
    if (!isDownloadAddress(url)) {
        const QString description = QStringLiteral("Not an http or https address: ") + fileUrl_;
        downloading_ = true;
        fail(1, description);
        // The signals have gone out by now; the box only holds up the return to the caller.
        if (ShowErrorBox) {
            QMessageBox box(QMessageBox::Critical, QStringLiteral("Internal Error: 1"),
                            QStringLiteral("1Error: \r\n") + description, QMessageBox::Ok, this);
            box.exec();
        }
        return false;
    }
    downloading_ = true;
    // One deadline for the whole run, redirects included. A limit of 0 or less means none.
    deadline_ = TimeLimitMs > 0 ? QDeadlineTimer(TimeLimitMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    startHop(url);
    if (!wait)
        return true;
    QEventLoop loop;
    auto quit = [&loop] { loop.quit(); };
    // Success and failure both end in DLComplete, a cancel only in DLCanceled, so the loop needs
    // both to end in every case.
    const auto done = connect(this, &con_HTTP_Download::DLComplete, &loop, quit);
    const auto canceled = connect(this, &con_HTTP_Download::DLCanceled, &loop, quit);
    // startHop can fail at once, before these connections exist. Its DLComplete would then be
    // missed and the loop would wait for a signal that has already gone.
    if (downloading_)
        loop.exec();
    disconnect(done);
    disconnect(canceled);
    return succeeded_;
}

void con_HTTP_Download::startHop(const QUrl &url) {
    // A redirect arrives here from inside the old transfer's signal; dropTransfer cuts it off and
    // leaves its deletion for later.
    dropTransfer();
    hopChecked_ = false;
    announced_ = -1;
    platform::TransferRequest request;
    request.url = url;
    request.headers = {{"Cache-Control", "no-cache"}};
    request.maxBodyBytes = maxBytes_;
    request.stallMs = std::max(0, StallLimitMs);
    request.receiveBufferBytes = kReceiveBufferBytes;
    if (!deadline_.isForever()) {
        // A hop gets only what the earlier ones left: with a limit of 60000 ms and 15000 used, the
        // next has 45000. A limit already used up ends the run here.
        const qint64 left = deadline_.remainingTime();
        if (left <= 0) {
            fail(99, QStringLiteral("Download took longer than %1 seconds").arg(TimeLimitMs / 1000.0));
            return;
        }
        request.timeoutMs = int(std::min<qint64>(left, INT_MAX));
    }
    auto *transfer = new platform::HttpTransfer(this);
    transfer_ = transfer;
    connect(transfer, &platform::HttpTransfer::connected, this, &con_HTTP_Download::onConnected);
    connect(transfer, &platform::HttpTransfer::headReceived, this, &con_HTTP_Download::onHead);
    connect(transfer, &platform::HttpTransfer::progress, this, &con_HTTP_Download::onProgress);
    connect(transfer, &platform::HttpTransfer::finished, this, &con_HTTP_Download::onFinished);
    // takeBody returns false when the file cannot be opened or written; onFinished then reports
    // fileError_ for a refused transfer.
    if (!transfer->start(request, [this](const char *data, qint64 size) { return takeBody(data, size); }))
        fail(1, QStringLiteral("The transfer could not start: ") + url.toString());
}

void con_HTTP_Download::onConnected() {
    if (!transfer_ || !downloading_)
        return;
    const QUrl u = transfer_->url();
    // QUrl gives port -1 when the address names none, so the text is "host:8080" or just "host".
    connectionAddress_ = u.port() > 0 ? u.host() + QLatin1Char(':') + QString::number(u.port()) : u.host();
    emit DLConnected(connectionAddress_);
    update();
}

// The head of a reply: a redirect is refused or followed; any status other
// than 2xx ends the download; otherwise the data begins.
void con_HTTP_Download::onHead() {
    // The head is judged once per hop; startHop clears the flag for the next one.
    if (hopChecked_ || !transfer_ || !downloading_)
        return;
    platform::HttpTransfer *transfer = transfer_;
    const int status = transfer->status();
    hopChecked_ = true;
    const QByteArray location = transfer->header("Location").trimmed();
    // A redirect status without a Location is not followed; it falls through to the status check
    // and ends as an HTTP error.
    const bool redirect = (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
                          !location.isEmpty();
    if (redirect) {
        const QUrl target = transfer->url().resolved(QUrl(QString::fromUtf8(location), QUrl::TolerantMode));
        redirectFile_ = target.toString();
        if (failOnRedirect_) {
            connectionStatus_ = redirectFile_;
            fail(2, QStringLiteral("Redirected to ") + redirectFile_);
            return;
        }
        emit DLRedirect(redirectFile_);
        update();
        // A listener may have cancelled, or even begun another download, during the signal. Going
        // on would then act on a transfer that is no longer the current one.
        if (!downloading_ || transfer != transfer_)
            return;
        // Never from https down to http.
        const bool downgrade =
            transfer->url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
            target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
        // The counter comes last, so only a target that passes the other two tests is counted.
        if (!isDownloadAddress(target) || downgrade || ++redirects_ > kMaxRedirects) {
            fail(99, QStringLiteral("Redirect not followed: ") + redirectFile_);
            return;
        }
        // Added before startHop, which drops the transfer that holds the time.
        totalDuration_ += transfer->seconds();
        startHop(target);
        return;
    }
    if (status < 200 || status > 299) {
        // With no reason text the trim leaves just "HTTP 404".
        fail(99, QStringLiteral("HTTP %1 %2").arg(status).arg(QString::fromLatin1(transfer->reason())).trimmed());
        return;
    }
    const QString mime = QString::fromLatin1(transfer->header("Content-Type"));
    if (!mime.isEmpty()) {
        mimeType_ = mime;
        emit DLMIMEType(mimeType_);
        update();
    }
    if (!downloading_ || transfer != transfer_)
        return;
    announced_ = transfer->announcedLength();
    // Clamped to 32 bits for the signal: a 3 GiB file shows as 2147483647, a negative length as 0.
    // announced_ keeps the full value.
    fileSize_ = static_cast<int32_t>(std::clamp<qint64>(announced_, 0, INT32_MAX));
    emit DLFileSize(fileSize_);
    if (downloading_ && transfer == transfer_)
        emit DLBeginDownload();
    update();
}

// A piece of the body as it arrives (called inside the transfer): only a
// 2xx reply's body is the file's; the body of any other (a redirect, an
// error page) is let go, its head ending the hop.
bool con_HTTP_Download::takeBody(const char *data, qint64 size) {
    // True lets the transfer go on, with this piece thrown away.
    if (!transfer_ || transfer_->status() < 200 || transfer_->status() > 299)
        return true;
    // The file is opened with the first piece of data, so a failed reply or an empty one opens
    // none.
    if (!file_) {
        // The name the file takes: after a followed redirect, the target's
        // last segment when that is a plain file name.
        if (!redirectFile_.isEmpty() && renameOnRedirect_) {
            // path() leaves out the query, and LastSegment cuts at both slashes, so the name
            // cannot carry a folder: "/files/b.zip?id=7" gives "b.zip".
            const QString name = LastSegment(QUrl(redirectFile_).path());
            if (!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."))
                saveFileName_ = JoinPath(saveFilePath_, name);
        }
        file_ = std::make_unique<platform::StagedFile>();
        // 0600 lets only the owner read and write the file.
        if (!file_->Open(QDir::fromNativeSeparators(saveFileName_), 0600)) {
            fileError_ = file_->ErrorString();
            return false;
        }
    }
    if (!file_->Write(data, size)) {
        fileError_ = file_->ErrorString();
        return false;
    }
    written_ += size;
    return true;
}

void con_HTTP_Download::onProgress(qint64 received, qint64 total) {
    if (!downloading_ || !hopChecked_)
        return;
    // A fraction, not a percentage: 512 of 2048 bytes give 0.25. An unknown total gives 0, so no
    // bar is drawn.
    percent_ = total > 0 ? static_cast<float>(received) / static_cast<float>(total) : 0.0f;
    bytesRead_ = static_cast<int32_t>(std::clamp<qint64>(received, 0, INT32_MAX));
    emit DLProgress(percent_, bytesRead_, total);
    update();
}

void con_HTTP_Download::onFinished() {
    platform::HttpTransfer *transfer = transfer_;
    if (!transfer || !downloading_)
        return;
    totalDuration_ += transfer->seconds();
    const QString fileText = fileError_ + QStringLiteral(" [") + saveFileName_ + QLatin1Char(']');
    switch (transfer->failure()) {
    case platform::TransferFailure::None:
        break;
    case platform::TransferFailure::TooLarge:
        // Tells which limit was broken. With a limit of 1000, an announced 5000 is reported as
        // announced, and 1001 bytes without such an announcement as a body too large; what is left
        // is an oversized head.
        if (maxBytes_ > 0 && transfer->announcedLength() > maxBytes_)
            fail(99, QStringLiteral("Reply too large: %1 bytes announced").arg(transfer->announcedLength()));
        else if (maxBytes_ > 0 && transfer->bodyBytes() > maxBytes_)
            fail(99, tooLargeText(maxBytes_));
        else
            fail(99, QStringLiteral("Reply too large: a head of more than %1 bytes")
                         .arg(platform::HttpTransfer::kMaxHeadBytes));
        return;
    case platform::TransferFailure::Stalled:
        // Set before fail, so a DLError listener can already tell a stall from the other code 99
        // failures.
        stalled_ = true;
        fail(99, QStringLiteral("No data for %1 seconds").arg(StallLimitMs / 1000.0));
        return;
    case platform::TransferFailure::TimedOut:
        fail(99, QStringLiteral("Download took longer than %1 seconds").arg(TimeLimitMs / 1000.0));
        return;
    case platform::TransferFailure::CutShort:
        fail(99, QStringLiteral("Reply cut short: %1 of %2 bytes").arg(transfer->bodyBytes()).arg(announced_));
        return;
    case platform::TransferFailure::Refused:
        file_.reset();
        fail(4, fileText);
        return;
    case platform::TransferFailure::Failed:
        fail(99, transfer->errorText());
        return;
    }
    if (!hopChecked_) {
        fail(99, QStringLiteral("No HTTP reply"));
        return;
    }
    // Also protects the commit below: file_ exists only once takeBody has had data, and a positive
    // count proves it was opened and written.
    if (written_ <= 0) {
        fail(3, QStringLiteral("Zero bytes retrieved"));
        return;
    }
    if (!file_->Commit()) {
        // The error text must be read before the reset destroys the file object.
        fileError_ = file_->ErrorString();
        const QString text = fileError_ + QStringLiteral(" [") + saveFileName_ + QLatin1Char(']');
        file_.reset();
        fail(4, text);
        return;
    }
    file_.reset();
    dropTransfer();
    bytesRead_ = static_cast<int32_t>(std::min<qint64>(written_, INT32_MAX));
    succeeded_ = true;
    // All state is settled before DLComplete, so a listener may start the next download from it.
    downloading_ = false;
    update();
    emit DLComplete(bytesRead_);
}

void con_HTTP_Download::dropTransfer() {
    if (platform::HttpTransfer *transfer = transfer_) {
        // Cleared and disconnected before the abort, so nothing the abort raises can come back
        // into onFinished and end the run a second time.
        transfer_ = nullptr;
        transfer->disconnect(this);
        transfer->abort();
        // It may be raising the event that ended the download.
        transfer->deleteLater();
    }
}

void con_HTTP_Download::stopTransfer() {
    dropTransfer();
    // What was written goes with it.
    file_.reset();
    written_ = 0;
    percent_ = 0;
    update();
    downloading_ = false;
}

// The codes are 1 for a bad address or a failed start, 2 for a refused redirect, 3 for no data, 4
// for a file error and 99 for the rest. DLComplete(0) follows DLError, so a listener to DLComplete
// alone still learns of the end.
void con_HTTP_Download::fail(int code, const QString &text) {
    stopTransfer();
    emit DLError(code, text);
    emit DLComplete(0);
}

// Emits DLCanceled without DLComplete, and does nothing when no download runs.
void con_HTTP_Download::CancelDownload() {
    if (!downloading_)
        return;
    stopTransfer();
    emit DLCanceled();
}

// ---- Surface ------------------------------------------------------------------------

void con_HTTP_Download::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // Resolved at each paint, so the colours follow the widget's current palette.
    const QColor back = vb::ColorFromLong(backColor_, palette());
    const QColor fore = vb::ColorFromLong(foreColor_, palette());
    p.fillRect(rect(), back);
    QRect inner = rect();
    if (borderStyle_ == 1) {
        p.setPen(fore);
        // A one-pixel outline reaches one pixel past the rectangle's width and height, hence the
        // -1 to keep it inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        inner = rect().adjusted(1, 1, -1, -1);
    }
    if (showProgress_ && percent_ > 0) {
        // An inner width of 200 at 0.25 fills 50 pixels. The cap keeps the bar inside when more
        // arrives than was announced.
        const int w = static_cast<int>(static_cast<float>(inner.width()) * std::min(percent_, 1.0f));
        p.fillRect(QRect(inner.topLeft(), QSize(w, inner.height())), fore);
    }
}

void con_HTTP_Download::mouseEvent(QMouseEvent *event, int kind) {
    // kind is 0 for a press, 1 for a move, 2 for a release. Qt names no single button for a move,
    // so a move reports all buttons held and the others the one that changed.
    const int buttons = kind == 1 ? buttonCode(event->buttons()) : buttonCode(event->button());
    const float x = static_cast<float>(event->position().x());
    const float y = static_cast<float>(event->position().y());
    const int shift = shiftState(event->modifiers());
    if (kind == 0)
        emit MouseDown(buttons, shift, x, y);
    else if (kind == 1)
        emit MouseMove(buttons, shift, x, y);
    else
        emit MouseUp(buttons, shift, x, y);
}

void con_HTTP_Download::mousePressEvent(QMouseEvent *event) { mouseEvent(event, 0); }
void con_HTTP_Download::mouseMoveEvent(QMouseEvent *event) { mouseEvent(event, 1); }

void con_HTTP_Download::mouseReleaseEvent(QMouseEvent *event) {
    mouseEvent(event, 2);
    // Click follows MouseUp, and only when the button is let go over the widget; dragging off
    // first avoids it.
    if (rect().contains(event->position().toPoint()))
        emit Click();
}

void con_HTTP_Download::mouseDoubleClickEvent(QMouseEvent *event) {
    // Qt sends the second press as a double-click event instead of a press, so MouseDown is raised
    // here to keep each MouseUp paired.
    mouseEvent(event, 0);
    emit DblClick();
}

} // namespace nettools
