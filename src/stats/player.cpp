/*
 * Finds a media player on the D-Bus session bus, reads its state and sends it commands. FindWinamp
 * stores the chosen bus name in player_, and property and metadata then talk to that name without
 * a new look-up, so public methods call FindWinamp first. Commands go through command, which does
 * its own look-up and does not wait for a reply. The free functions turn the answers into texts
 * and numbers without touching the bus. unresponsive_ carries time-outs from one look-up to the
 * next. ProcessIsRunning stands apart and reads /proc.
 */
#include "stats/player.h"

#include "base/values.h"
#include "stats/disk_sources.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QMetaType>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <optional>

namespace stats {

namespace {

const QString kBus = QStringLiteral("org.freedesktop.DBus");
const QString kPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kTrackList = QStringLiteral("org.mpris.MediaPlayer2.TrackList");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int kCallLimitMs = 1000;
// Counted from the moment FindWinamp saw the call run out, with one timer for each bus name.
constexpr qint64 kPassOverMs = 30000;
// Seek takes a relative offset in microseconds, so this is a step of five seconds.
constexpr qint64 kSeekMicroseconds = 5000000;

// A whole number of any of D-Bus's integer types (and a double), not a text.
std::optional<int64_t> wholeNumber(const QVariant &v) {
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return v.toLongLong();
    case QMetaType::ULongLong:
        // Values above INT64_MAX are held at it; a plain cast would turn them negative.
        return static_cast<int64_t>(std::min<qulonglong>(v.toULongLong(), INT64_MAX));
    case QMetaType::Double: {
        const double d = v.toDouble();
        // 9e18 lies just under the largest int64_t, so the cast below stays in range. Infinity and
        // NaN have no whole number and give nullopt.
        if (!std::isfinite(d) || std::fabs(d) > 9e18)
            return std::nullopt;
        return static_cast<int64_t>(d);
    }
    default:
        return std::nullopt;
    }
}

// A D-Bus value can arrive wrapped in a variant, even several deep; the loop peels until the plain
// value is left, so the type checks elsewhere see the real type.
QVariant unwrap(QVariant v) {
    while (v.canConvert<QDBusVariant>() && v.metaType() == QMetaType::fromType<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

QString text(const QVariantMap &metadata, const char *key) {
    const QVariant v = unwrap(metadata.value(QString::fromLatin1(key)));
    // The type is checked because toString would also turn a number into text.
    return v.metaType().id() == QMetaType::QString ? v.toString() : QString();
}

int32_t toInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

} // namespace

// ---- What is computed from the player's answers ----

QStringList TrackArtists(const QVariantMap &metadata) {
    const QVariant v = unwrap(metadata.value(QStringLiteral("xesam:artist")));
    QStringList out;
    if (v.metaType().id() == QMetaType::QStringList)
        out = v.toStringList();
    else if (v.metaType().id() == QMetaType::QString)
        out = QStringList{v.toString()};
    // Empty entries would leave stray ", " separators in the joined line.
    out.removeAll(QString());
    return out;
}

QString TrackName(const QVariantMap &metadata) {
    const QString title = text(metadata, "xesam:title");
    if (!title.isEmpty())
        return title;
    const QString url = text(metadata, "xesam:url");
    if (url.isEmpty())
        return QString();
    const QUrl address(url);
    const QString path = address.isValid() ? address.path() : url;
    return QFileInfo(path).fileName();
}

int64_t TrackLengthSeconds(const QVariantMap &metadata) {
    // Zero is a valid length; a missing, non-numeric or negative one gives -1. Part seconds are
    // cut: 215999999 gives 215.
    const auto micro = wholeNumber(unwrap(metadata.value(QStringLiteral("mpris:length"))));
    if (!micro || *micro < 0)
        return -1;
    return *micro / 1000000;
}

QString NowPlayingText(const QVariantMap &metadata) {
    const QString name = TrackName(metadata);
    if (name.isEmpty())
        return QStringLiteral("Error");
    const QStringList artists = TrackArtists(metadata);
    // Artists go only before a real title. A name taken from the address stands alone, even when
    // artists are known.
    if (artists.isEmpty() || text(metadata, "xesam:title").isEmpty())
        return name;
    return artists.join(QStringLiteral(", ")) + QStringLiteral(" - ") + name;
}

QString MinutesSeconds(int64_t seconds) {
    // Both parts carry the sign of the input: 245 gives "4:05" and -61 gives "-1:-01".
    const int64_t minutes = seconds / 60;   // toward zero
    const int64_t rest = seconds % 60;
    const QString restText = rest < 0 ? QStringLiteral("-%1").arg(-rest, 2, 10, QLatin1Char('0'))
                                      : QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
    return QString::number(minutes) + QLatin1Char(':') + restText;
}

QString CleanTitle(QString s) {
    if (s.startsWith(QLatin1String("[Buffer:"))) {
        // InStr counts from 1. In "[Buffer:45%] Song" the "%]" is at 11, so mid(12) skips the
        // twelve marker characters and leaves " Song". Without a closing "%]" the title stays as
        // it is.
        const int p = vb::InStr(s, QStringLiteral("%]"));
        if (p > 1) {
            s = s.mid(p + 1);
            // Only the blank that parts the marker from the title goes with it.
            if (s.startsWith(QLatin1Char(' ')))
                s.remove(0, 1);
        }
    }
    // Tested after the buffer marker is gone, so a title carrying both in that order loses both. A
    // blank after this marker stays.
    if (s.startsWith(QLatin1String("[Connecting]")))
        s = vb::ReplaceCI(s, QStringLiteral("[Connecting]"), QString());
    return s;
}

QString ChoosePlayer(const QList<QPair<QString, QString>> &namesAndStatus) {
    QList<QPair<QString, QString>> sorted = namesAndStatus;
    // Sorting makes the choice independent of the order in which the bus lists its names.
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // Status is the outer loop, so a playing player late in the order still beats a paused one at
    // its start.
    for (const char *wanted : {"Playing", "Paused"})
        for (const auto &p : sorted)
            if (p.second == QLatin1String(wanted))
                return p.first;
    return sorted.isEmpty() ? QString() : sorted.first().first;
}

// ---- The link ----

clsWinAmp::clsWinAmp(BusSource bus) : busSource_(std::move(bus)) { FindWinamp(); }

QDBusConnection clsWinAmp::bus() const { return busSource_ ? busSource_() : QDBusConnection::sessionBus(); }

bool clsWinAmp::FindWinamp() {
    // Cleared first, so that every early return leaves no stale player behind.
    player_.clear();
    QDBusConnection c = bus();
    if (!c.isConnected())
        return false;
    const QDBusMessage list = c.call(QDBusMessage::createMethodCall(kBus, QStringLiteral("/org/freedesktop/DBus"), kBus,
                                                                    QStringLiteral("ListNames")),
                                     QDBus::Block, kCallLimitMs);
    QStringList names;
    for (const QString &name : list.arguments().value(0).toStringList()) {
        // The bare prefix with nothing after it names no player.
        if (!name.startsWith(kPrefix) || name.size() == kPrefix.size())
            continue;
        // A player that timed out is left out until its half minute is over, then asked again like
        // the others.
        const auto skipped = unresponsive_.constFind(name);
        if (skipped != unresponsive_.cend() && !skipped->hasExpired(kPassOverMs))
            continue;
        names.append(name);
    }
    // Every player is asked at once, so the whole look-up takes one limit at most.
    QList<QDBusPendingCall> pending;
    for (const QString &name : names) {
        QDBusMessage get = QDBusMessage::createMethodCall(name, kPath, kProperties, QStringLiteral("Get"));
        get << kPlayer << QStringLiteral("PlaybackStatus");
        pending.append(c.asyncCall(get, kCallLimitMs));
    }
    QList<QPair<QString, QString>> found;
    for (qsizetype i = 0; i < names.size(); ++i) {
        QDBusPendingCall &call = pending[i];
        // The calls were all sent before the first wait, so their time limits run side by side:
        // three hung players cost about one second, not three.
        call.waitForFinished();
        const QDBusMessage reply = call.reply();
        if (reply.type() == QDBusMessage::ReplyMessage) {
            // An answer clears the earlier time-out, so the player counts as responsive again.
            unresponsive_.remove(names[i]);
            found.append({names[i], unwrap(reply.arguments().value(0)).toString()});
        } else if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
                   reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout")) {
            // Creates the entry or restarts its timer, which begins a new half minute. The player
            // is also left out of this look-up.
            unresponsive_[names[i]].start();
        } else if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") &&
                   reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            // A player without a status is still a player.
            found.append({names[i], QString()});
        }
    }
    player_ = ChoosePlayer(found);
    return !player_.isEmpty();
}

// Uses player_ as the last look-up left it; callers run FindWinamp beforehand. The call blocks for
// up to kCallLimitMs.
QVariant clsWinAmp::property(const QString &interface, const QString &name) {
    if (player_.isEmpty())
        return QVariant();
    QDBusMessage get = QDBusMessage::createMethodCall(player_, kPath, kProperties, QStringLiteral("Get"));
    get << interface << name;
    const QDBusMessage reply = bus().call(get, QDBus::Block, kCallLimitMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return QVariant();
    return unwrap(reply.arguments().value(0));
}

QVariantMap clsWinAmp::TrackMetadata() {
    if (!FindWinamp())
        return {};
    return metadata();
}

QVariantMap clsWinAmp::metadata() {
    const QVariant v = property(kPlayer, QStringLiteral("Metadata"));
    // A map inside a variant arrives still marshalled as a QDBusArgument and must be cast. The
    // check of its type comes first, since the cast fits only a map; anything else counts as no
    // metadata.
    if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const QDBusArgument arg = v.value<QDBusArgument>();
        if (arg.currentType() == QDBusArgument::MapType)
            return qdbus_cast<QVariantMap>(arg);
        return {};
    }
    return v.toMap();
}

void clsWinAmp::command(const QString &interface, const QString &method, const QVariantList &args) {
    if (!FindWinamp())
        return;
    // Auto start is turned off below so that a command to a player that has just quit does not
    // make the bus launch it again.
    QDBusMessage call = QDBusMessage::createMethodCall(player_, kPath, interface, method);
    call.setArguments(args);
    // Like a posted message: sent, not waited for.
    call.setAutoStartService(false);
    bus().send(call);
}

void clsWinAmp::setProperty(const QString &interface, const QString &name, const QVariant &value) {
    // Set expects its value as a D-Bus variant, hence the QDBusVariant around it. Going through
    // command means the player is looked up again before the value is sent.
    command(kProperties, QStringLiteral("Set"), {interface, name, QVariant::fromValue(QDBusVariant(value))});
}

QString clsWinAmp::WinampVersion(int32_t) {
    if (!FindWinamp())
        return QStringLiteral("0.");
    // A player that does not answer with an Identity gives an empty text, not "0.".
    return property(kRoot, QStringLiteral("Identity")).toString();
}

QString clsWinAmp::ShowFile() {
    if (!FindWinamp())
        return QStringLiteral("Error");
    return NowPlayingText(metadata());
}

QString clsWinAmp::SongTitle() {
    // This check is what gives "" without a player, as ShowFile would answer "Error". With a
    // player but no track name, "Error" still comes through.
    if (!FindWinamp())
        return QString();
    return CleanTitle(ShowFile());
}

bool clsWinAmp::IsRunning() { return FindWinamp(); }

void clsWinAmp::Previous() { command(kPlayer, QStringLiteral("Previous")); }
void clsWinAmp::Play() { command(kPlayer, QStringLiteral("Play")); }
void clsWinAmp::Pause() { command(kPlayer, QStringLiteral("Pause")); }
void clsWinAmp::Stop_() { command(kPlayer, QStringLiteral("Stop")); }
void clsWinAmp::Next_() { command(kPlayer, QStringLiteral("Next")); }

QString clsWinAmp::TrackTimeTotal() {
    if (!FindWinamp())
        return MinutesSeconds(0);
    // No player gives "0:00", whereas a player whose track has no length gives "0:-01".
    return MinutesSeconds(TrackLengthSeconds(metadata()));
}

QString clsWinAmp::TrackTimePlaying() {
    if (!FindWinamp())
        return MinutesSeconds(0);
    const auto micro = wholeNumber(property(kPlayer, QStringLiteral("Position")));
    // Position is in microseconds: 83600000 is 83.6 seconds, rounds to 84 and gives "1:24". A
    // position that cannot be read counts as 0.
    return MinutesSeconds(static_cast<int64_t>(vb::Round(static_cast<double>(micro.value_or(0)) / 1e6)));
}

QString clsWinAmp::TrackBitRate() {
    // The look-up does not affect the text; it refreshes what player() returns.
    FindWinamp();
    return QStringLiteral("0 Kbps");
}

int32_t clsWinAmp::TrackTimePercent() {
    if (!FindWinamp())
        return 0;
    const int64_t length = TrackLengthSeconds(metadata());
    // Keeps the division below from meeting a zero length or the -1 of a stream.
    if (length <= 0)
        return 0;
    const auto micro = wholeNumber(property(kPlayer, QStringLiteral("Position")));
    // 30000000 microseconds of a 120 second track give 30 / 120 * 100 = 25. The result is not
    // capped at 100, only held within 32 bits.
    return toInt32(static_cast<int64_t>(
        vb::Round(static_cast<double>(micro.value_or(0)) / 1e6 / static_cast<double>(length) * 100)));
}

int32_t clsWinAmp::OtherUser(int32_t, int32_t) {
    // As in TrackBitRate, the look-up only refreshes player().
    FindWinamp();
    return 0;
}

int32_t clsWinAmp::OtherCommand(int32_t, int32_t) {
    FindWinamp();
    return 0;
}

int32_t clsWinAmp::status() {
    if (!FindWinamp())
        return 0;
    const QString state = property(kPlayer, QStringLiteral("PlaybackStatus")).toString();
    if (state == QLatin1String("Playing"))
        return 1;
    if (state == QLatin1String("Paused"))
        return 3;
    // Covers a stopped player as well as a status that could not be read.
    return 0;
}

void clsWinAmp::EndWinamp() { command(kRoot, QStringLiteral("Quit")); }

void clsWinAmp::adjust(const QString &name, int type, const std::function<QVariant(const QVariant &)> &change) {
    if (!FindWinamp())
        return;
    const QVariant now = property(kPlayer, name);
    // A failed read gives an invalid value whose type does not match, so nothing is written. A
    // property of an unexpected type is left alone too.
    if (now.metaType().id() == type)
        setProperty(kPlayer, name, change(now));
}

void clsWinAmp::VolumeUp() {
    // A step up ends at 1.0, so 0.95 becomes 1.0. A volume already above that, such as 1.3, keeps
    // its value instead of being pulled down.
    adjust(QStringLiteral("Volume"), QMetaType::Double,
           [](const QVariant &v) { return std::min(v.toDouble() + 0.1, std::max(v.toDouble(), 1.0)); });
}

void clsWinAmp::VolumeDown() {
    // The floor stops at silence: 0.05 becomes 0.0, not a negative volume.
    adjust(QStringLiteral("Volume"), QMetaType::Double, [](const QVariant &v) { return std::max(v.toDouble() - 0.1, 0.0); });
}

int16_t clsWinAmp::TrackNumber() {
    if (!FindWinamp())
        return 0;
    const auto n = wholeNumber(unwrap(metadata().value(QStringLiteral("xesam:trackNumber"))));
    // A number too large for 16 bits gives 0 instead of wrapping round to a wrong one.
    if (!n || *n < 0 || *n > INT16_MAX)
        return 0;
    return static_cast<int16_t>(*n);
}

int16_t clsWinAmp::TracksInPlaylist() {
    if (!FindWinamp())
        return 0;
    const QVariant v = property(kTrackList, QStringLiteral("Tracks"));
    // The list arrives still marshalled, like the metadata map. A player without the track list
    // interface yields an invalid value and so 0.
    if (v.metaType() != QMetaType::fromType<QDBusArgument>())
        return 0;
    const QDBusArgument arg = v.value<QDBusArgument>();
    if (arg.currentType() != QDBusArgument::ArrayType)
        return 0;
    const QList<QDBusObjectPath> tracks = qdbus_cast<QList<QDBusObjectPath>>(arg);
    // Counts above 32767 are held at that value.
    return static_cast<int16_t>(std::min<qsizetype>(tracks.size(), INT16_MAX));
}

void clsWinAmp::JumpToFile() { command(kRoot, QStringLiteral("Raise")); }

void clsWinAmp::ToggleShuffle() {
    adjust(QStringLiteral("Shuffle"), QMetaType::Bool, [](const QVariant &v) { return !v.toBool(); });
}

// The offset is cast to qlonglong because Seek takes a signed 64-bit argument, and D-Bus matches
// argument types exactly.
void clsWinAmp::FastForward() { command(kPlayer, QStringLiteral("Seek"), {QVariant::fromValue(qlonglong(kSeekMicroseconds))}); }
void clsWinAmp::Rewind() { command(kPlayer, QStringLiteral("Seek"), {QVariant::fromValue(qlonglong(-kSeekMicroseconds))}); }

QString GetITunesInfo(clsWinAmp &player) {
    if (!player.IsRunning())
        return QString();
    // Fetched once, so that the name and the length below come from the same track.
    const QVariantMap track = player.TrackMetadata();
    const QString line = NowPlayingText(track);
    if (line == QLatin1String("Error"))
        return QString();
    return line + QStringLiteral(" / ") + MinutesSeconds(TrackLengthSeconds(track)) + QStringLiteral(" / 0 Kbps");
}

QString GetITunesInfo() {
    // A new link for this one call: its constructor looks for a player, and its record of
    // unresponsive players starts empty.
    clsWinAmp player;
    return GetITunesInfo(player);
}

bool ProcessIsRunning(const QString &name) {
    // The kernel cuts comm in the same way, so "gnome-software-service" has to be compared as
    // "gnome-software-".
    const QString wanted = name.left(15);
    const QDir proc(sys::SysPath(QStringLiteral("/proc")));
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Only directories with a numeric name are processes; /proc holds others, such as
        // /proc/sys.
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        const auto comm = sys::ReadSysFile(proc.filePath(entry) + QStringLiteral("/comm"));
        // A process may end between the listing and the read; it then has no comm to compare and
        // is passed over. trimmed drops the line feed that ends comm.
        if (comm && QString::fromUtf8(*comm).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace stats
