/*
 * Sends signature texts to the online account over HTTP and decides when a player's text is new
 * enough to send. The timer handlers gather text from the players and from FlashFXP, and both hand
 * it to UpdatePremium, which builds the address and waits for the request in a local event loop.
 * Because other events run during that wait, handlers here can be entered again before a send
 * returns, and the order of the state changes allows for it.
 */
#include "providers/page_helpers.h"
#include "mainwindow/signatures.h"

#include "core/context.h"
#include "core/hosts.h"
#include "core/settings_values.h"
#include "platform/inet.h"
#include "stats/player.h"

#include <QEventLoop>
#include <QUrl>

namespace mainwindow {

namespace {


} // namespace

// Each value is encoded on its own, so a "&" or "=" inside a title or password stays part of that
// value and does not start a new parameter.
QString SignatureRequestUrl(const QString &login, const QString &password, const QString &kind, const QString &text) {
    return core::HostUrl(QStringLiteral("Server"), QStringLiteral("/sigs/stats.php?user=") + providers::FormEncode(login) +
                                                       QStringLiteral("&pass=") + providers::FormEncode(password) +
                                                       QStringLiteral("&type=") + providers::FormEncode(kind) +
                                                       QStringLiteral("&text=") + providers::FormEncode(text));
}

// Gives the text to send and a key that tells whether it is worth sending. While the player runs
// the key is the title alone, so a change in time or bit rate does not count as news. With a state
// of 0 or below, the title stays "WinAmp" and the time is empty.
NowPlaying NowPlayingSummary(stats::clsWinAmp &player) {
    NowPlaying out;
    if (player.IsRunning()) {
        const int32_t state = player.status();
        QString title = QStringLiteral("WinAmp");
        QString time;
        if (state > 0) {
            title = player.SongTitle();
            time = player.TrackTimeTotal();
            if (time == QLatin1String("0:-01"))
                time = QStringLiteral("Stream");
        }
        const QString version = player.WinampVersion(state);
        out.text = version + QLatin1Char('|') + title + QStringLiteral(" / ") + time + QStringLiteral(" / ") +
                   player.TrackBitRate();
        out.key = title;
    } else {
        out.text = player.WinampVersion(0) + QStringLiteral("|WinAmp is not running");
        // The whole text serves as key here, so the change from running to not running is sent
        // once.
        out.key = out.text;
    }
    return out;
}

Signatures::Signatures(QObject *parent) : QObject(parent) {}

Signatures::~Signatures() = default;

stats::clsWinAmp &Signatures::PlayerLink() {
    if (!playerLink_)
        playerLink_ = std::make_unique<stats::clsWinAmp>(playerBus);
    return *playerLink_;
}

void Signatures::UpdatePremium(const QString &kind, const QString &text) {
    const core::Context &c = core::ctx();
    if (c.app.CommandLineMode || c.settings.PremiumLogin.size() < 2 || c.settings.PremiumPassword.size() < 2)
        return;
    const QString url = SignatureRequestUrl(c.settings.PremiumLogin, c.settings.PremiumPassword, kind, text);
    // One request at a time: the one still running is given up.
    if (running_)
        running_->Cancel();
    // The control is a child of this object and dies with it; the QPointer then turns null, which
    // the check after the wait relies on.
    QPointer<platform::InetControl> inet = new platform::InetControl(this);
    inet->setObjectName(QStringLiteral("mPremiumInet"));
    // The answer is not read: a short one is all it may be.
    inet->MaxReplyBytes = 1024 * 1024;
    running_ = inet;
    // A request already over when Execute returns must not enter the loop: its Finished signal
    // would have come before the connection, and nothing would end the wait.
    if (inet->Execute(url) && inet->StillExecuting()) {
        QEventLoop loop;
        connect(inet, &platform::InetControl::Finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // The window may have gone while the request ran.
    if (!inet)
        return;
    // A call made during the wait may have put its own request in running_, so it is cleared only
    // if it still points to this one.
    if (running_ == inet)
        running_ = nullptr;
    inet->deleteLater();
}

QString Signatures::WinAmpSummary() { return NowPlayingSummary(PlayerLink()).text; }

void Signatures::tmrWinAmp_Timer() {
    const core::SettingsValues &s = core::ctx().settings;
    if (!s.notZero(core::setting::PremiumWinAmpSignature) && !s.notZero(core::setting::PremiumITunesSignature))
        return;
    if (s.flag(core::setting::PremiumWinAmpSignature)) {
        const NowPlaying now = NowPlayingSummary(PlayerLink());
        if (now.key != LastWinAmpKey) {
            // Stored before the send, as the timer may fire again during the wait and would
            // otherwise send the same title twice.
            LastWinAmpKey = now.key;
            UpdatePremium(QStringLiteral("winamp"), now.text);
        }
    }
    if (core::ctx().settings.flag(core::setting::PremiumITunesSignature)) {
        const QString text = stats::GetITunesInfo(PlayerLink());
        // There is no separate key here: a change anywhere in the text causes a send.
        if (text != LastITunesText) {
            LastITunesText = text;
            UpdatePremium(QStringLiteral("itunes"), text);
        }
    }
}

void Signatures::tmrFlashFxP_Timer() {
    if (core::ctx().app.Updating)
        return;
    flashFxp.UpdateFlashFXPStats([this](const QString &kind, const QString &text) { UpdatePremium(kind, text); });
}

} // namespace mainwindow
