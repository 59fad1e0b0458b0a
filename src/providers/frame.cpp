/*
 * Gives provider entries the controls they fetch with and the steps they share. Frame() returns
 * the installed controls, or makes a standalone set when there are none. ProviderRequest sends a
 * request through them, and the page ends up in the context's PageBuffer, which is where an entry
 * reads it. For Execute requests, CollectReply fills that buffer when the control reports a
 * completed reply, so it must be connected to the control's StateChanged; StandaloneFrame does
 * this for its own control, FrameInstall does not.
 */
#include "providers/frame.h"

#include "core/context.h"
#include "core/debuglog.h"
#include "core/interfaces.h"
#include "core/lang_texts.h"
#include "lang/language.h"
#include "platform/inet.h"
#include "providers/textbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace providers {

namespace {

constexpr int kAttempts = 3;
constexpr int kRequestTimeoutSeconds = 60;
constexpr qsizetype kAcceptedLength = 100;   // a reply must be longer than this
constexpr int kChunkSize = 100;
constexpr int kPumpIntervalMs = 10;

// Not owned: set by FrameInstall and put back by its destructor.
FrameControls *g_installed = nullptr;
std::unique_ptr<StandaloneFrame> g_default;

} // namespace

const QString kUserAgentLine =
    QStringLiteral("User-Agent: Mozilla/4.0 (compatible; MSIE 5.5; Windows 98; .NET CLR 1.1.4322)");
const QString kFormContentType = QStringLiteral("Content-Type: application/x-www-form-urlencoded");

// The default frame is made on first need. Its constructor installs its own controls, so later
// calls find g_installed set.
FrameControls &Frame() {
    if (!g_installed) {
        if (!g_default)
            g_default = std::make_unique<StandaloneFrame>();
        return g_default->controls();
    }
    return *g_installed;
}

// Installs must end in the reverse order of their making, since each destructor puts back the
// pointer saved here.
FrameInstall::FrameInstall(const FrameControls &controls) : controls_(controls), previous_(g_installed) {
    g_installed = &controls_;
    if (controls_.Inet)
        controls_.Inet->MaxReplyBytes = kProviderPageBytes;
}

FrameInstall::~FrameInstall() { g_installed = previous_; }

struct StandaloneFrame::Parts {
    platform::InetControl inet;
    TextBox box;
    // Declared last so that it is destroyed first: the installed pointer is put back before inet
    // and box are gone.
    std::unique_ptr<FrameInstall> install;
};

StandaloneFrame::StandaloneFrame(int waitLimitMs) : d(std::make_unique<Parts>()) {
    QObject::connect(&d->inet, &platform::InetControl::StateChanged, &d->inet,
                     [inet = &d->inet](int state) { CollectReply(*inet, state); });
    d->install = std::make_unique<FrameInstall>(FrameControls{&d->inet, &d->box, waitLimitMs});
}

StandaloneFrame::~StandaloneFrame() = default;

platform::InetControl &StandaloneFrame::Inet() { return d->inet; }
TextBox &StandaloneFrame::txtLog() { return d->box; }
FrameControls &StandaloneFrame::controls() { return d->install->controls(); }

void CollectReply(platform::InetControl &inet, int state) {
    if (state != platform::icResponseCompleted)
        return;
    QString &page = core::ctx().PageBuffer;
    try {
        page.clear();
        QElapsedTimer sincePump;
        sincePump.start();
        for (;;) {
            const QString chunk = inet.GetChunk(kChunkSize);
            if (chunk.isEmpty())
                break;
            page += chunk;
            // Events run between pieces, often enough to keep the windows
            // live without paying for a pass after each 100 characters.
            if (sincePump.elapsed() >= kPumpIntervalMs) {
                QCoreApplication::processEvents();
                sincePump.restart();
            }
        }
    } catch (...) {
        // Replaces a partly read page. At five characters it is below kAcceptedLength, so
        // ProviderRequest tries again.
        core::ctx().PageBuffer = QStringLiteral("error");
    }
}

void ShowStatus(const QString &text) {
    if (core::StatusSink *status = core::ctx().status)
        status->SetStatusText(text);
}

void RunEntry(const std::function<void()> &steps) {
    core::Context &c = core::ctx();
    c.app.Updating = true;
    // Named by the provider chosen now, as the failure texts are (the text
    // as it stands before any language has been applied).
    const QString accessing = lang::StatusAccessingServerText();
    ShowStatus(accessing.isEmpty() ? c.texts.TxtStatusAccessingServer : accessing);
    // Exceptions end here, so Updating is cleared however the steps end.
    try {
        steps();
    } catch (...) {
    }
    core::ctx().app.Updating = false;
}

void LogStep(const QString &debugName, int step) {
    core::WriteDebugLog(debugName + QStringLiteral(" Step ") + QString::number(step), true, true);
}

QString FormHeaders(bool browserIdentity) {
    const QString crlf = QStringLiteral("\r\n");
    // Each header line ends in CRLF, the last one included.
    return browserIdentity ? kUserAgentLine + crlf + kFormContentType + crlf : kFormContentType + crlf;
}

RequestStep RequestStep::Get(const QString &url, const QString &headers) {
    return {Kind::Execute, url, QString(), QString(), headers};
}

RequestStep RequestStep::Post(const QString &url, const QString &body, const QString &headers) {
    return {Kind::Execute, url, QStringLiteral("POST"), body, headers};
}

RequestStep RequestStep::Open(const QString &url) { return {Kind::OpenURL, url, QString(), QString(), QString()}; }

bool WaitForReply(platform::InetControl &inet, int limitMs) {
    // A request that is already over may have sent its Finished signal, and the loop below would
    // then wait for the whole limit.
    if (!inet.StillExecuting())
        return true;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&inet, &platform::InetControl::Finished, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(std::max(0, limitMs));
    loop.exec();
    // The request's own state decides, not which signal ended the loop, so a reply that finishes
    // just at the limit still counts.
    return !inet.StillExecuting();
}

// Makes up to three attempts and returns nothing; the caller judges by PageBuffer. Without an Inet
// control it returns at once and the buffer keeps its earlier content.
void ProviderRequest(const RequestStep &step) {
    FrameControls &frame = Frame();
    if (!frame.Inet)
        return;
    platform::InetControl &inet = *frame.Inet;
    inet.RequestTimeout = kRequestTimeoutSeconds;
    inet.MaxReplyBytes = kProviderPageBytes;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        // Emptied first, so that a request that never completes cannot pass
        // with the previous step's page.
        core::ctx().PageBuffer.clear();
        switch (step.kind) {
        case RequestStep::Kind::Execute:
            inet.Execute(step.url, step.operation, step.data, step.headers);
            // The page arrives while this waits, through StateChanged and CollectReply. A request
            // still running at the limit is cancelled before the next attempt.
            if (!WaitForReply(inet, frame.waitLimitMs))
                inet.Cancel();
            break;
        case RequestStep::Kind::OpenURL:
            // OpenURL hands back the page itself, so there is no separate wait here.
            core::ctx().PageBuffer = inet.OpenURL(step.url);
            break;
        case RequestStep::Kind::None:
            break;
        }
        // 101 characters are accepted, 100 lead to another attempt. After the third attempt the
        // last page stays in the buffer, however short it is.
        if (core::ctx().PageBuffer.size() > kAcceptedLength)
            break;
    }
}

void FetchNotAvailable() {
    // RunEntry shows the accessing text first; this step then replaces it with the failure text.
    RunEntry([] {
        core::ctx().app.FetchOK = false;
        ShowStatus(core::ctx().texts.TxtStatusUpdateFailed);
    });
}

} // namespace providers
