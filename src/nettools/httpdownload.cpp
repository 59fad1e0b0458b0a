#include "nettools/httpdownload.h"

#include "base/colors.h"
#include "platform/inet.h"
#include "platform/nofollow.h"
#include "platform/read_watch.h"
#include "ui/propertybag.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace nettools {

namespace {

constexpr int kMaxRedirects = 10;

// The error of a body that went past its limit as it came.
QString tooLargeText(qint64 limit) { return QStringLiteral("Reply too large: more than %1 bytes").arg(limit); }

bool isWebAddress(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

int shiftState(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

int buttonCode(Qt::MouseButtons b) {
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

} // namespace

con_HTTP_Download::con_HTTP_Download(QWidget *parent)
    : QWidget(parent), limit_(new QTimer(this)), stall_(new QTimer(this)) {
    limit_->setSingleShot(true);
    connect(limit_, &QTimer::timeout, this, &con_HTTP_Download::onTimeLimit);
    stall_->setSingleShot(true);
    connect(stall_, &QTimer::timeout, this, &con_HTTP_Download::onStall);
    InitProperties();
}

con_HTTP_Download::~con_HTTP_Download() { dropReply(); }

// ---- Persistence --------------------------------------------------------------

void con_HTTP_Download::InitProperties() {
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

void con_HTTP_Download::ReadProperties(const ui::PropertyBag &bag) {
    backColor_ = ui::ReadColourProperty(bag, "BackColor", 0x8000000F);
    foreColor_ = ui::ReadColourProperty(bag, "ForeColor", 0x80000012);
    QWidget::setEnabled(ui::ReadBoolProperty(bag, "Enabled", true));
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
    recomputeSaveFileName();
    emit PropertyChanged(QStringLiteral("FileURL"));
}

void con_HTTP_Download::SetSaveFilePath(const QString &value) {
    saveFilePath_ = value;
    recomputeSaveFileName();
    emit PropertyChanged(QStringLiteral("SaveFilePath"));
}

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

void con_HTTP_Download::recomputeSaveFileName() {
    if (fileUrl_.isEmpty() || saveFilePath_.isEmpty())
        saveFileName_.clear();
    else if (saveFileName_.isEmpty())
        saveFileName_ = JoinPath(saveFilePath_, LastSegment(fileUrl_));
}

QString con_HTTP_Download::JoinPath(const QString &folder, const QString &name) {
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString con_HTTP_Download::LastSegment(const QString &address) {
    QString text = address;
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return text.mid(text.lastIndexOf(QLatin1Char('\\')) + 1);
}

// ---- Downloading -----------------------------------------------------------------

bool con_HTTP_Download::BeginDownload(bool wait) {
    start_.start();
    if (downloading_ || fileUrl_.isEmpty() || saveFilePath_.isEmpty())
        return false;
    fileSize_ = 0;
    bytesRead_ = 0;
    connectionAddress_.clear();
    cacheFile_.clear();
    redirectFile_.clear();
    mimeType_.clear();
    succeeded_ = false;
    totalDuration_ = 0;
    redirects_ = 0;
    written_ = 0;
    announced_ = -1;
    maxBytes_ = std::max<qint64>(0, MaxBytes);

    const QUrl url(fileUrl_, QUrl::StrictMode);
    if (!isWebAddress(url)) {
        const QString description = QStringLiteral("Not an http or https address: ") + fileUrl_;
        downloading_ = true;
        fail(1, description);
        if (ShowErrorBox) {
            QMessageBox box(QMessageBox::Critical, QStringLiteral("Internal Error: 1"),
                            QStringLiteral("1Error: \r\n") + description, QMessageBox::Ok, this);
            box.exec();
        }
        return false;
    }
    downloading_ = true;
    if (TimeLimitMs > 0)
        limit_->start(TimeLimitMs);
    restartStallWatch();
    startHop(url);
    if (!wait)
        return true;
    QEventLoop loop;
    auto quit = [&loop] { loop.quit(); };
    const auto done = connect(this, &con_HTTP_Download::DLComplete, &loop, quit);
    const auto canceled = connect(this, &con_HTTP_Download::DLCanceled, &loop, quit);
    if (downloading_)
        loop.exec();
    disconnect(done);
    disconnect(canceled);
    return succeeded_;
}

void con_HTTP_Download::startHop(const QUrl &url) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setSslConfiguration(platform::TlsConfiguration());
    if (maxBytes_ > 0)
        request.setAttribute(platform::kReplyLimitAttribute, maxBytes_);
    hopChecked_ = false;
    hopConnected_ = false;
    announced_ = -1;
    QNetworkReply *reply = platform::SharedNetworkManager()->get(request);
    // The socket is read only as fast as the file takes the body.
    reply->setReadBufferSize(kReadBufferBytes);
    reply_ = reply;
    connect(reply, &QNetworkReply::requestSent, this, [this, reply] {
        if (reply != reply_ || hopConnected_)
            return;
        hopConnected_ = true;
        const QUrl u = reply->url();
        connectionAddress_ = u.port() > 0 ? u.host() + QLatin1Char(':') + QString::number(u.port()) : u.host();
        emit DLConnected(connectionAddress_);
        update();
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (reply == reply_)
            onMetaData();
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply == reply_)
            onReadyRead();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if (reply == reply_)
            onProgress(received, total);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply == reply_)
            onFinished();
    });
}

// The head of a reply: a redirect is refused or followed; any status other
// than 2xx ends the download; otherwise the data begins.
void con_HTTP_Download::onMetaData() {
    if (hopChecked_ || !reply_)
        return;
    QNetworkReply *reply = reply_;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0)
        return;
    hopChecked_ = true;
    restartStallWatch();
    const QByteArray location = reply->rawHeader("Location").trimmed();
    const bool redirect = (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
                          !location.isEmpty();
    if (redirect) {
        const QUrl target = reply->url().resolved(QUrl(QString::fromUtf8(location), QUrl::TolerantMode));
        redirectFile_ = target.toString();
        if (failOnRedirect_) {
            connectionStatus_ = redirectFile_;
            fail(2, QStringLiteral("Redirected to ") + redirectFile_);
            return;
        }
        emit DLRedirect(redirectFile_);
        update();
        if (!downloading_ || reply != reply_)
            return;
        if (!isWebAddress(target) || ++redirects_ > kMaxRedirects) {
            fail(99, QStringLiteral("Redirect not followed: ") + redirectFile_);
            return;
        }
        dropReply();
        startHop(target);
        return;
    }
    if (status < 200 || status > 299) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        fail(99, QStringLiteral("HTTP %1 %2").arg(status).arg(reason).trimmed());
        return;
    }
    const QString mime = QString::fromLatin1(reply->rawHeader("Content-Type"));
    if (!mime.isEmpty()) {
        mimeType_ = mime;
        emit DLMIMEType(mimeType_);
        update();
    }
    if (!downloading_ || reply != reply_)
        return;
    bool known = false;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    announced_ = known && announced >= 0 ? announced : -1;
    if (maxBytes_ > 0 && announced_ > maxBytes_) {
        fail(99, QStringLiteral("Reply too large: %1 bytes announced").arg(announced_));
        return;
    }
    fileSize_ = static_cast<int32_t>(std::clamp<qint64>(announced, 0, INT32_MAX));
    emit DLFileSize(fileSize_);
    if (downloading_ && reply == reply_)
        emit DLBeginDownload();
    update();
}

void con_HTTP_Download::onReadyRead() {
    if (!hopChecked_)
        onMetaData();
    if (!downloading_ || !reply_ || !hopChecked_)
        return;
    QNetworkReply *reply = reply_;
    for (;;) {
        // What the reply holds, taken whole (at most its read buffer): when
        // that is the one block the network thread handed over, as it
        // mostly is, the block itself is taken, not a copy of it.
        const QByteArray piece = reply->read(reply->bytesAvailable());
        const qint64 n = piece.size();
        if (n <= 0)
            return;
        if (maxBytes_ > 0 && written_ + n > maxBytes_) {
            fail(99, tooLargeText(maxBytes_));
            return;
        }
        if (!file_) {
            // The name the file takes: after a followed redirect, the
            // target's last segment when that is a plain file name.
            if (!redirectFile_.isEmpty() && renameOnRedirect_) {
                const QString name = LastSegment(QUrl(redirectFile_).path());
                if (!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."))
                    saveFileName_ = JoinPath(saveFilePath_, name);
            }
            file_ = std::make_unique<platform::StagedFile>();
            if (!file_->Open(QDir::fromNativeSeparators(saveFileName_), 0600)) {
                fail(4, file_->ErrorString() + QStringLiteral(" [") + saveFileName_ + QLatin1Char(']'));
                return;
            }
        }
        if (!file_->Write(piece.constData(), n)) {
            fail(4, file_->ErrorString() + QStringLiteral(" [") + saveFileName_ + QLatin1Char(']'));
            return;
        }
        written_ += n;
        restartStallWatch();
        // The reply may have been ended meanwhile.
        if (reply != reply_)
            return;
    }
}

void con_HTTP_Download::onProgress(qint64 received, qint64 total) {
    if (!downloading_ || !hopChecked_)
        return;
    percent_ = total > 0 ? static_cast<float>(received) / static_cast<float>(total) : 0.0f;
    bytesRead_ = static_cast<int32_t>(std::clamp<qint64>(received, 0, INT32_MAX));
    emit DLProgress(percent_, bytesRead_, total);
    update();
}

void con_HTTP_Download::onFinished() {
    QNetworkReply *reply = reply_;
    if (!reply || !downloading_)
        return;
    onReadyRead();
    if (!downloading_ || reply != reply_)
        return;
    totalDuration_ = static_cast<double>(start_.nsecsElapsed()) / 1e9;
    if (platform::CutUnseen(reply)) {
        fail(99, tooLargeText(maxBytes_ > 0 ? maxBytes_ : platform::kDefaultReplyLimit));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(99, reply->errorString());
        return;
    }
    if (!hopChecked_) {
        fail(99, QStringLiteral("No HTTP reply"));
        return;
    }
    // A connection that ends in the middle of the body can reach the reply
    // as its regular end (Qt 6.4 reads a closed socket as the end of a body
    // without a length): a body short of what was announced is an error.
    if (announced_ >= 0 && written_ < announced_) {
        fail(99, QStringLiteral("Reply cut short: %1 of %2 bytes").arg(written_).arg(announced_));
        return;
    }
    if (written_ <= 0) {
        fail(3, QStringLiteral("Zero bytes retrieved"));
        return;
    }
    if (!file_->Commit()) {
        const QString text = file_->ErrorString() + QStringLiteral(" [") + saveFileName_ + QLatin1Char(']');
        file_.reset();
        fail(4, text);
        return;
    }
    file_.reset();
    limit_->stop();
    stall_->stop();
    dropReply();
    bytesRead_ = static_cast<int32_t>(std::min<qint64>(written_, INT32_MAX));
    succeeded_ = true;
    downloading_ = false;
    update();
    emit DLComplete(bytesRead_);
}

void con_HTTP_Download::onTimeLimit() {
    if (downloading_)
        fail(99, QStringLiteral("Download took longer than %1 seconds").arg(TimeLimitMs / 1000.0));
}

void con_HTTP_Download::onStall() {
    if (downloading_)
        fail(99, QStringLiteral("No data for %1 seconds").arg(StallLimitMs / 1000.0));
}

void con_HTTP_Download::restartStallWatch() {
    if (StallLimitMs > 0)
        stall_->start(StallLimitMs);
    else
        stall_->stop();
}

void con_HTTP_Download::dropReply() {
    if (QNetworkReply *reply = reply_) {
        reply_ = nullptr;
        reply->disconnect(this);
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
}

void con_HTTP_Download::stopTransfer() {
    limit_->stop();
    stall_->stop();
    dropReply();
    // What was written goes with it.
    file_.reset();
    written_ = 0;
    percent_ = 0;
    update();
    downloading_ = false;
}

void con_HTTP_Download::fail(int code, const QString &text) {
    totalDuration_ = static_cast<double>(start_.nsecsElapsed()) / 1e9;
    stopTransfer();
    emit DLError(code, text);
    emit DLComplete(0);
}

void con_HTTP_Download::CancelDownload() {
    if (!downloading_)
        return;
    stopTransfer();
    emit DLCanceled();
}

// ---- Surface ------------------------------------------------------------------------

void con_HTTP_Download::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QColor back = vb::ColorFromLong(backColor_, palette());
    const QColor fore = vb::ColorFromLong(foreColor_, palette());
    p.fillRect(rect(), back);
    QRect inner = rect();
    if (borderStyle_ == 1) {
        p.setPen(fore);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        inner = rect().adjusted(1, 1, -1, -1);
    }
    if (showProgress_ && percent_ > 0) {
        const int w = static_cast<int>(static_cast<float>(inner.width()) * std::min(percent_, 1.0f));
        p.fillRect(QRect(inner.topLeft(), QSize(w, inner.height())), fore);
    }
}

void con_HTTP_Download::mouseEvent(QMouseEvent *event, int kind) {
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
    if (rect().contains(event->position().toPoint()))
        emit Click();
}

void con_HTTP_Download::mouseDoubleClickEvent(QMouseEvent *event) {
    mouseEvent(event, 0);
    emit DblClick();
}

} // namespace nettools
