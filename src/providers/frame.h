// The frame every provider module is built on: the controls it borrows from
// the main window, the entry's common shape, the request step with its three
// attempts, and the collection of a reply into the page buffer.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform { class InetControl; }

namespace providers {

class TextBox;

// What the provider modules use of the main window: its transfer control
// `Inet` (whose state changes must reach CollectReply) and its scratch text
// box `txtLog`; and how long a request step waits for its reply.
struct FrameControls {
    platform::InetControl *Inet = nullptr;
    TextBox *txtLog = nullptr;
    int waitLimitMs = 120000;
};

// The most a provider's page may hold, for every read of the modules. The
// largest page a provider sends is a few tens of kilobytes: this leaves
// ample room and keeps a site that never stops sending from taking more.
inline constexpr std::int64_t kProviderPageBytes = 4 * 1024 * 1024;

// The installed controls. Without an installed set, a set of its own
// (StandaloneFrame) is made on first use.
FrameControls &Frame();

// Installs controls for its lifetime, restoring the previous set after; the
// transfer control takes the page limit.
class FrameInstall {
public:
    explicit FrameInstall(const FrameControls &controls);
    ~FrameInstall();
    FrameInstall(const FrameInstall &) = delete;
    FrameInstall &operator=(const FrameInstall &) = delete;
    FrameControls &controls() { return controls_; }

private:
    FrameControls controls_;
    FrameControls *previous_;
};

// A transfer control and a text box of its own, the reply collection
// connected, installed for its lifetime: for fetching without the main
// window.
class StandaloneFrame {
public:
    explicit StandaloneFrame(int waitLimitMs = 120000);
    ~StandaloneFrame();
    platform::InetControl &Inet();
    TextBox &txtLog();
    FrameControls &controls();

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};

// The reply collection of the transfer control's state changes: on
// icResponseCompleted it empties ctx().PageBuffer and appends the reply's
// text read in pieces of 100 characters, letting pending events run between
// pieces, until a piece comes back empty. Other states are ignored.
void CollectReply(platform::InetControl &inet, int state);

// Shows text in the status bar's first panel (nothing without a status bar).
void ShowStatus(const QString &text);

// The common shape of an entry: Updating set, the "accessing server" text
// shown, steps run (an exception ends them and goes no further), Updating
// cleared as the last thing.
void RunEntry(const std::function<void()> &steps);

// The debug-log line after a request step: debugName, " Step ", the step
// number, followed by the page.
void LogStep(const QString &debugName, int step);

// The request headers the modules send: the form content type line, with the
// browser identity line before it when asked; each line ends in CR LF.
QString FormHeaders(bool browserIdentity = false);
extern const QString kUserAgentLine;     // "User-Agent: Mozilla/4.0 (...)"
extern const QString kFormContentType;   // "Content-Type: application/x-www-form-urlencoded"

// One request of a module's request routine.
struct RequestStep {
    enum class Kind { None, Execute, OpenURL };
    Kind kind = Kind::None;
    QString url;
    QString operation;   // empty: GET
    QString data;
    QString headers;

    static RequestStep Get(const QString &url, const QString &headers = QString());
    static RequestStep Post(const QString &url, const QString &body, const QString &headers);
    static RequestStep Open(const QString &url);
};

// Runs a request step on Frame().Inet: request time-out 60 seconds; up to
// three attempts, each emptying the page buffer, issuing the step, waiting
// (events keep running) until the reply is in or the wait limit has passed
// (then the request is cancelled), and ending the loop when the page buffer
// holds more than 100 characters. A step of kind None issues nothing. When
// every attempt fails the page buffer is left as the last attempt left it;
// the entry's own checks notice it.
void ProviderRequest(const RequestStep &step);

// Waits while inet is still executing, at most limitMs; true when the
// request has ended.
bool WaitForReply(platform::InetControl &inet, int limitMs);

// An entry of a module whose site reading is not built: fails the fetch with
// the "update failed" text.
void FetchNotAvailable();

} // namespace providers
