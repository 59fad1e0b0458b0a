// The media player link: the now-playing line and the player's remote
// control, over MPRIS (org.mpris.MediaPlayer2.* on the session bus). The
// player is the first such name (in name order) that is playing, else the
// first that is paused, else the first; it is looked up again before each
// exchange, so a player started later is found. Every call to a player is
// limited to one second; a player that lets a call run out is passed over
// for the next half minute, so a hung player cannot hold up the windows.
#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>
#include <functional>

namespace stats {

// ---- What is computed from the player's answers ----

// The current track as one line: artists joined by ", ", " - ", title; the
// title alone without artists; the file name of "xesam:url" without a
// title; "Error" when the metadata has neither title nor address. Values of
// another type than MPRIS gives them are ignored (one text for the artist
// list counts as one artist).
QString NowPlayingText(const QVariantMap &metadata);
// The track's artists (xesam:artist), title (xesam:title, else the file
// name of xesam:url) and length in whole seconds (mpris:length; -1 when
// there is none, as for a stream).
QStringList TrackArtists(const QVariantMap &metadata);
QString TrackName(const QVariantMap &metadata);
int64_t TrackLengthSeconds(const QVariantMap &metadata);
// Seconds as m:ss: whole minutes without leading zeros, ":", the rest as two
// digits (-1 gives "0:-01").
QString MinutesSeconds(int64_t seconds);
// The title cleaned of the status markers a player puts before it:
// "[Buffer:45%] " and "[Connecting]".
QString CleanTitle(QString title);

// The player among names with their PlaybackStatus: the first (in name
// order) "Playing", else the first "Paused", else the first; "" for none.
QString ChoosePlayer(const QList<QPair<QString, QString>> &namesAndStatus);

// ---- The link ----

class clsWinAmp {
public:
    using BusSource = std::function<QDBusConnection()>;
    // bus: where players are looked for; the session bus when unset.
    explicit clsWinAmp(BusSource bus = {});

    // The player's Identity; "0." without a player. data is not used.
    QString WinampVersion(int32_t data = 0);
    // The current track as NowPlayingText gives it; "Error" without a player.
    QString ShowFile();
    // The current track cleaned for display; "" without a player.
    QString SongTitle();
    bool IsRunning();
    void Previous();
    void Play();
    void Pause();
    void Stop_();
    void Next_();
    // The track's length and the time played as m:ss; a stream gives "0:-01".
    QString TrackTimeTotal();
    QString TrackTimePlaying();
    // MPRIS gives no bit rate: "0 Kbps".
    QString TrackBitRate();
    // Time played in percent of the length; 0 without a length.
    int32_t TrackTimePercent();
    // The old player's raw messages have no MPRIS form: 0.
    int32_t OtherUser(int32_t id, int32_t data);
    int32_t OtherCommand(int32_t commandId, int32_t param);
    // 1 playing, 3 paused, else 0.
    int32_t status();
    void EndWinamp();
    void VolumeUp();
    void VolumeDown();
    // xesam:trackNumber; 0 without one.
    int16_t TrackNumber();
    // Tracks in the player's track list; 0 without one.
    int16_t TracksInPlaylist();
    // Brings the player's window forward.
    void JumpToFile();
    void ToggleShuffle();
    void FastForward();
    void Rewind();

    // The current track's metadata; empty without a player.
    QVariantMap TrackMetadata();

    // The bus name of the player found last; "" when none.
    QString player() const { return player_; }

private:
    bool FindWinamp();
    QDBusConnection bus() const;
    // A property of the player; invalid on failure or time-out.
    QVariant property(const QString &interface, const QString &name);
    QVariantMap metadata();
    // A call that reports nothing back.
    void command(const QString &interface, const QString &method, const QVariantList &args = {});
    void setProperty(const QString &interface, const QString &name, const QVariant &value);
    // Sets a player property of the given type to what change makes of its value.
    void adjust(const QString &name, int type, const std::function<QVariant(const QVariant &)> &change);

    BusSource busSource_;
    QString player_;
    // Players whose call ran out, and when.
    QHash<QString, QElapsedTimer> unresponsive_;
};

// The player's current track as "Artist - Title / m:ss / 0 Kbps" (artists
// joined by ", ", the prefix left out without one); "" without a player or
// a current track.
QString GetITunesInfo(clsWinAmp &player);
QString GetITunesInfo();

// True when a process of that name runs (/proc/<pid>/comm, under
// $VONDREL_SYSROOT when set; letter case ignored, the name cut to the
// kernel's 15 characters).
bool ProcessIsRunning(const QString &name);

} // namespace stats
