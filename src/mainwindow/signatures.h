// Signature texts for the user's online account on the program's own
// server: the request that sends one text, the now-playing line, and the
// player and FlashFXP timers that send theirs when they change.
#pragma once

#include "stats/download_tools.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

namespace platform { class InetControl; }
namespace stats { class clsWinAmp; }

namespace mainwindow {

// The address of one signature request on the role "Server": path
// "/sigs/stats.php" with user, pass, type and text, each value
// percent-encoded in full as UTF-8 (nothing in a value can change the query).
QString SignatureRequestUrl(const QString &login, const QString &password, const QString &kind, const QString &text);

// The now-playing line and the part of it that marks a change of song.
struct NowPlaying {
    QString text;   // "<version>|<title> / <time> / <bit rate>", or "<version>|WinAmp is not running"
    QString key;    // the title while a player runs ("WinAmp" when it plays nothing), else the whole text
};
NowPlaying NowPlayingSummary(stats::clsWinAmp &player);

class Signatures : public QObject {
    Q_OBJECT
public:
    explicit Signatures(QObject *parent = nullptr);
    ~Signatures() override;

    // Sends one text to the server and waits for the request to end (the
    // reply is not read). Nothing is sent in command-line mode or without an
    // online account (login and password of 2 characters at least). A new
    // request ends the one still running.
    void UpdatePremium(const QString &kind, const QString &text);
    // The now-playing line as plain text (UpdatePremium encodes it).
    QString WinAmpSummary();

    // The player timer: "winamp" when the song changed, "itunes" when its
    // text changed, each while its signature is on.
    void tmrWinAmp_Timer();
    // The FlashFXP timer: its text when changed, not while a fetch runs.
    void tmrFlashFxP_Timer();

    // The player link, created on first use on playerBus (the session bus
    // when unset).
    stats::clsWinAmp &PlayerLink();
    std::function<QDBusConnection()> playerBus;

    QString LastWinAmpKey;
    QString LastITunesText;
    stats::FlashFxpSignature flashFxp;

private:
    std::unique_ptr<stats::clsWinAmp> playerLink_;
    QPointer<platform::InetControl> running_;
};

} // namespace mainwindow
