// A media player on a private session bus for tests: fake_mpris_player.py
// (python3-dbus) serving MPRIS under org.mpris.MediaPlayer2.<suffix>, set and
// read back through its control interface.
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

class FakeMprisPlayer {
public:
    FakeMprisPlayer() = default;
    ~FakeMprisPlayer();
    FakeMprisPlayer(const FakeMprisPlayer &) = delete;
    FakeMprisPlayer &operator=(const FakeMprisPlayer &) = delete;

    // Starts the player on the bus at busAddress and waits until it owns its
    // name; false with the reason when python3-dbus is missing or it does
    // not come up.
    bool start(const QString &busAddress, const QString &suffix, const QString &identity, QString *why);
    QString name() const { return QStringLiteral("org.mpris.MediaPlayer2.") + suffix_; }
    QProcess &process() { return process_; }

    // The player's state; true when it accepted the call.
    bool setStatus(const QString &status);
    // Metadata as a JSON object: lists of texts become "as", whole numbers
    // "x", texts "s".
    bool setMetadata(const QByteArray &json);
    bool setPosition(qint64 microseconds);
    bool setTrackCount(int count);
    // The calls the player received ("Play", "Seek 5000000", "Set Volume 0.6" ...).
    QStringList calls();

    // Stops and continues the process (a player that never answers).
    void freeze();
    void thaw();
    // Asks the player to leave the bus and waits for its end; true when it
    // ended normally with status 0.
    bool leave();

    // True when the script and python3-dbus are there.
    static bool available(QString *why);
    static QString scriptPath();

private:
    bool control(const QString &method, const QVariantList &args, QDBusMessage *reply = nullptr);

    QProcess process_;
    QString suffix_;
    QString connectionName_;
    bool frozen_ = false;
};

// True when a client of the bus owns name.
bool NameOwned(const QDBusConnection &bus, const QString &name);

} // namespace testsupport
