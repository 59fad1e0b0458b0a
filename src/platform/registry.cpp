#include "platform/registry.h"
#include "base/everysecond.h"
#include "platform/errno_text.h"

#include "platform/livefile.h"
#include "platform/nofollow.h"
#include "platform/notify_events.h"
#include "platform/ownfolder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <QSet>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <vector>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kBusyTimeoutMs = 5000;

// Before the first connection: a connection's page cache grows a page at a
// time as pages are read. SQLite's default is a first allocation of twenty
// cache lines (about 90 kB) for every connection, more than a store of a few
// pages ever holds, kept for the life of the process. (Said once, before
// SQLite starts; a later call changes nothing.)
void configureSqlite() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0); });
}

const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS registry(hive TEXT NOT NULL, key TEXT NOT NULL COLLATE NOCASE, "
    "name TEXT NOT NULL COLLATE NOCASE, data TEXT NOT NULL, PRIMARY KEY(hive, key, name))";

// A value's place (hive, key and name, the key and name in lower case) as
// the set of the values written by this process holds it: a 64-bit digest,
// a few bytes where the texts took a hundred each. Two places that share a
// digest (less than one chance in 10^14 for a store of a few hundred
// values) would only let a value of the old file win over the fresh store's.
quint64 placeDigest(const QByteArray &hive, const QByteArray &key, const QByteArray &name) {
    const QByteArray place = QString::fromUtf8(hive + '\n' + key + '\n' + name).toLower().toUtf8();
    return qHashBits(place.constData(), size_t(place.size()), 0);
}

// The values rewritten more often than once a minute: the traffic
// service's figures every second, and its adapter records, which change with
// every interface that comes or goes (containers, tunnels, tests: some
// machines make one a minute or more).
const struct {
    long root;
    const char *key;
    const char *name;
} kLiveValues[] = {
    {HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service", "NetworkStats"},
    {HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service\\Adapters", "Adapter0"},
    {HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service\\Adapters", "Adapter1"},
    {HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service\\Adapters", "Adapter2"},
    {HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service\\Adapters", "Adapter3"},
    {HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service\\Adapters", "Adapter4"},
    {HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service\\Adapters", "Adapter5"},
    {HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service\\Adapters", "Adapter6"},
    {HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service\\Adapters", "Adapter7"},
    {HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service\\Adapters", "Adapter8"},
    {HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service\\Adapters", "Adapter9"},
};

const char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

const char *hiveName(long root) {
    if (root == HKEY_CURRENT_USER)
        return "HKCU";
    if (root == HKEY_LOCAL_MACHINE)
        return "HKLM";
    return nullptr;
}

// "/" is an ordinary character; empty parts between "\" are dropped.
QString normaliseKey(const QString &keyPath) {
    if (!keyPath.startsWith(QLatin1Char('\\')) && !keyPath.endsWith(QLatin1Char('\\')) &&
        !keyPath.contains(QLatin1String("\\\\")))
        return keyPath;
    return keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

constexpr int kLiveSlots = int(std::size(kLiveValues));

// text equals latin1 but for letter case (as QString::compare without case
// sees it). Plain ASCII, the usual case, is compared here without the
// Unicode tables (the traffic service asks once a second).
bool sameIgnoringCase(const QString &text, const char *latin1) {
    const QLatin1String other(latin1);
    if (text.size() != other.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char16_t o = static_cast<unsigned char>(other[i].toLatin1());
        if (c >= 0x80 || o >= 0x80)
            return text.compare(other, Qt::CaseInsensitive) == 0;
        const auto lower = [](char16_t x) { return x >= u'A' && x <= u'Z' ? char16_t(x + 32) : x; };
        if (lower(c) != lower(o))
            return false;
    }
    return true;
}

// The live value's slot in the live store; -1 for any other value.
int liveSlot(long root, const QString &keyPath, const QString &name) {
    for (int i = 0; i < kLiveSlots; ++i) {
        const auto &v = kLiveValues[i];
        if (v.root == root && sameIgnoringCase(name, v.name) && sameIgnoringCase(normaliseKey(keyPath), v.key))
            return i;
    }
    return -1;
}

// A NUL would end the name at the system's interface and would make two
// names compare equal in the store; such names are refused.
bool usableName(const QString &text) { return !text.contains(QChar(0)); }

QString dataHome() {
    QString dir = qEnvironmentVariable("XDG_DATA_HOME");
    if (dir.isEmpty() || !QDir::isAbsolutePath(dir))
        dir = QDir::homePath() + QStringLiteral("/.local/share");
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}


void report(const QString &message) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.toLocal8Bit().constData());
    std::fflush(stderr);
}

enum class Opened { Ok, Bad, Failed };

Opened classify(int rc) {
    const int primary = rc & 0xff;
    return (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) ? Opened::Bad : Opened::Failed;
}

// Result callback keeping the first column of the last row.
int firstColumn(void *out, int, char **values, char **) {
    *static_cast<QString *>(out) = QString::fromUtf8(values[0] ? values[0] : "");
    return 0;
}

// A file that is not empty must open with the database header; anything else
// is refused before the database engine touches it or its journal.
bool looksLikeDatabase(const QByteArray &path, QString *why) {
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("cannot read it: %1").arg(file.errorString());
        return false;
    }
    if (file.size() == 0)
        return true;
    static const char header[] = "SQLite format 3";
    if (file.read(sizeof header) != QByteArray(header, sizeof header)) {
        *why = QStringLiteral("it is not a database");
        return false;
    }
    return true;
}

} // namespace

struct Registry::Impl {
    QString path;
    // The open file and its journal files as they were at the path when opened.
    dev_t device = 0;
    ino_t inode = 0;
    ino_t walInode = 0;
    ino_t shmInode = 0;
    int checkPeriodMs = 60000;
    std::chrono::steady_clock::time_point lastCheck = std::chrono::steady_clock::now();
    QSet<quint64> written;   // the places of the values set here (placeDigest)
    std::function<void(const QString &)> notice;
    bool readOnly = false;
    // The store's folder is a link that is not followed: not even read.
    bool refused = false;
    // The live store (see isLiveValue).
    bool liveGivenUp = false;
    std::unique_ptr<LiveFile> live;
    std::mutex liveMutex;
    sqlite3 *db = nullptr;
    sqlite3_stmt *get = nullptr;
    sqlite3_stmt *set = nullptr;
    sqlite3_stmt *del = nullptr;
    sqlite3_stmt *names = nullptr;
    sqlite3_stmt *version = nullptr;
    // Counts the files opened, so that a store opened afresh reads as
    // changed, and the changes written here (SQLite's data version counts
    // only those of other connections).
    quint64 generation = 0;
    quint64 ownWrites = 0;
    mutable std::mutex mutex;
    // The watch of the store's folder (storeChangeWatch).
    int storeWatch = -1;
    int storeFolderWatch = -1;

    ~Impl() {
        close();
        if (storeWatch >= 0)
            ::close(storeWatch);
    }

    void close() {
        for (sqlite3_stmt **s : {&get, &set, &del, &names, &version}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        if (db) {
            sqlite3_close(db);
            db = nullptr;
        }
    }

    QString dbError() const { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory"); }

    // Checks the file, opens it and makes sure it is a settings store.
    Opened open(QString *why) {
        refused = false;
        const QString folder = QFileInfo(path).absolutePath();
        if (!MakePrivateFolders(folder, why))
            return Opened::Failed;
        // A folder link is followed only when it is the user's own choice.
        struct stat st;
        if (::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISLNK(st.st_mode) &&
            !OwnFolder::openPath(folder, why, false).isOpen()) {
            refused = true;
            return Opened::Failed;
        }
        const QByteArray p = QFile::encodeName(path);
        // The store is never reached through a link at its place: the link
        // goes aside (its target untouched) and a fresh store takes its place.
        if (::lstat(p.constData(), &st) == 0) {
            if (!S_ISREG(st.st_mode)) {
                *why = S_ISLNK(st.st_mode) ? QStringLiteral("it is a link") : QStringLiteral("it is not a file");
                return Opened::Bad;
            }
            const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            if (fd < 0) {
                const int err = errno;
                *why = QStringLiteral("cannot read it: %1").arg(errnoText(err));
                return (err == EACCES || err == EPERM || err == ELOOP) ? Opened::Bad : Opened::Failed;
            }
            // Readable by its owner only; a file made read-only stays read-only.
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0 && st.st_uid == ::geteuid())
                ::fchmod(fd, st.st_mode & 0700);
            ::close(fd);
        } else if (errno == ENOENT) {
            const int fd = ::open(p.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST) {
                *why = QStringLiteral("cannot create it: %1").arg(errnoText(errno));
                return Opened::Failed;
            }
            if (fd >= 0) {
                ::fchmod(fd, 0600);
                ::close(fd);
            }
        } else {
            *why = QStringLiteral("cannot reach it: %1").arg(errnoText(errno));
            return Opened::Failed;
        }

        if (!looksLikeDatabase(p, why))
            return Opened::Bad;

        configureSqlite();
        int rc = sqlite3_open_v2(p.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            *why = dbError();
            return classify(rc);
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        if (sqlite3_db_readonly(db, "main") != 0) {
            *why = QStringLiteral("it can only be read");
            return Opened::Failed;
        }

        // Everything is checked before the file is changed in any way.
        QString check;
        rc = sqlite3_exec(db, "PRAGMA quick_check(1)", firstColumn, &check, nullptr);
        if (rc != SQLITE_OK) {
            *why = dbError();
            return classify(rc);
        }
        if (check != QLatin1String("ok")) {
            *why = QStringLiteral("it is damaged: %1").arg(check);
            return Opened::Bad;
        }
        QString tables;
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema WHERE name='registry'", firstColumn, &tables,
                          nullptr);
        if (rc != SQLITE_OK) {
            *why = dbError();
            return classify(rc);
        }
        if (tables != QLatin1String("0")) {
            const Opened prepared = prepare(why);
            if (prepared != Opened::Ok)
                return prepared;
        }

        rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            *why = dbError();
            return classify(rc);
        }
        const Opened prepared = get ? Opened::Ok : prepare(why);
        if (prepared == Opened::Ok)
            remember();
        return prepared;
    }

    static ino_t inodeAt(const QString &file) {
        struct stat st;
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : 0;
    }

    void remember() {
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
            device = st.st_dev;
            inode = st.st_ino;
        }
        walInode = inodeAt(path + QStringLiteral("-wal"));
        shmInode = inodeAt(path + QStringLiteral("-shm"));
        written.clear();
        lastCheck = std::chrono::steady_clock::now();
    }

    // True when the file at the path is no longer the open one.
    bool replaced() {
        if (!db || readOnly || inode == 0)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastCheck < std::chrono::milliseconds(checkPeriodMs))
            return false;
        lastCheck = now;
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) != 0 || st.st_dev != device || st.st_ino != inode;
    }

    // Opens a fresh store at the path and writes back what the old file
    // holds; the text to report.
    QString reopen() {
        struct Row {
            QByteArray hive, key, name, data;
        };
        std::vector<Row> rows;
        sqlite3_stmt *all = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT hive, key, name, data FROM registry", -1, &all, nullptr) == SQLITE_OK) {
            auto column = [&](int i) {
                return QByteArray(reinterpret_cast<const char *>(sqlite3_column_blob(all, i)), sqlite3_column_bytes(all, i));
            };
            while (sqlite3_step(all) == SQLITE_ROW)
                rows.push_back({column(0), column(1), column(2), column(3)});
        }
        sqlite3_finalize(all);
        // The old file's journal files still at the path go with it (whoever
        // has them open keeps them); the old file is closed without removing
        // any file by name, since those names may already be the fresh store's.
        for (const auto &[suffix, oldInode] : {std::pair{"-wal", walInode}, std::pair{"-shm", shmInode}}) {
            const QString file = path + QLatin1String(suffix);
            if (oldInode != 0 && inodeAt(file) == oldInode)
                ::unlink(QFile::encodeName(file).constData());
        }
        int persist = 1;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        const QSet<quint64> mine = written;
        close();

        QString why;
        if (open(&why) != Opened::Ok) {
            close();
            return QStringLiteral("the settings store \"%1\" was deleted or replaced while in use and no fresh store "
                                  "can be made there (%2); changes will not be kept")
                .arg(path, why);
        }
        sqlite3_stmt *keep = nullptr;
        sqlite3_stmt *fill = nullptr;
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO registry(hive, key, name, data) VALUES(?1, ?2, ?3, ?4)", -1,
                           &keep, nullptr);
        sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO registry(hive, key, name, data) VALUES(?1, ?2, ?3, ?4)", -1,
                           &fill, nullptr);
        int restored = 0;
        for (const Row &r : rows) {
            sqlite3_stmt *stmt = mine.contains(placeDigest(r.hive, r.key, r.name)) ? keep : fill;
            if (!stmt)
                continue;
            sqlite3_bind_text(stmt, 1, r.hive.constData(), int(r.hive.size()), SQLITE_STATIC);
            sqlite3_bind_text(stmt, 2, r.key.constData(), int(r.key.size()), SQLITE_STATIC);
            sqlite3_bind_text(stmt, 3, r.name.constData(), int(r.name.size()), SQLITE_STATIC);
            sqlite3_bind_text(stmt, 4, r.data.constData(), int(r.data.size()), SQLITE_STATIC);
            if (sqlite3_step(stmt) == SQLITE_DONE)
                ++restored;
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
        sqlite3_finalize(keep);
        sqlite3_finalize(fill);
        const bool committed = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!committed)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        written = mine;
        return QStringLiteral("the settings store \"%1\" was deleted or replaced while in use; a fresh store was made "
                              "there and the %2 values held were written back%3")
            .arg(path)
            .arg(restored)
            .arg(committed ? QString() : QStringLiteral(" (failed: %1)").arg(dbError()));
    }

    Opened prepare(QString *why) {
        const struct {
            sqlite3_stmt **stmt;
            const char *sql;
        } statements[] = {
            {&get, "SELECT data FROM registry WHERE hive=?1 AND key=?2 AND name=?3"},
            {&set, "INSERT INTO registry(hive, key, name, data) VALUES(?1, ?2, ?3, ?4) "
                   "ON CONFLICT(hive, key, name) DO UPDATE SET data=excluded.data"},
            {&del, "DELETE FROM registry WHERE hive=?1 AND key=?2 AND name=?3"},
            {&names, "SELECT name FROM registry WHERE hive=?1 AND key=?2 ORDER BY rowid"},
            {&version, "PRAGMA data_version"},
        };
        for (const auto &s : statements) {
            const int rc = sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
            if (rc != SQLITE_OK) {
                *why = QStringLiteral("it is not a settings store: %1").arg(dbError());
                // A table of another shape under our name: keep the file aside.
                return (rc & 0xff) == SQLITE_ERROR ? Opened::Bad : classify(rc);
            }
        }
        ++generation;
        return Opened::Ok;
    }

    // Opens an existing store that cannot be written (a read-only file or
    // folder) for reading only.
    bool openReadOnly(QString *why) {
        const QByteArray uri = "file:" + QUrl::toPercentEncoding(path, "/");
        for (const char *options : {"?mode=ro", "?immutable=1"}) {
            close();
            const QByteArray name = uri + options;
            configureSqlite();
            if (sqlite3_open_v2(name.constData(), &db,
                                SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                nullptr) != SQLITE_OK)
                continue;
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            QString check;
            if (sqlite3_exec(db, "PRAGMA quick_check(1)", firstColumn, &check, nullptr) == SQLITE_OK &&
                check == QLatin1String("ok") && prepare(why) == Opened::Ok) {
                readOnly = true;
                return true;
            }
        }
        if (why->isEmpty())
            *why = dbError();
        close();
        return false;
    }

    // Renames the store and its journal files to "<path>.corrupt-<time>".
    bool moveAside(QString *aside, QString *why) {
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString target = path + QStringLiteral(".corrupt-") + stamp;
        for (int n = 2; QFileInfo::exists(target) || QFileInfo::exists(target + QStringLiteral("-wal")); ++n)
            target = path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0) {
            *why = errnoText(errno);
            return false;
        }
        for (const char *suffix : {"-wal", "-shm", "-journal"}) {
            const QByteArray from = QFile::encodeName(path + QLatin1String(suffix));
            if (::access(from.constData(), F_OK) == 0)
                ::rename(from.constData(), QFile::encodeName(target + QLatin1String(suffix)).constData());
        }
        *aside = target;
        return true;
    }
};

namespace {

// Binds hive, key and name; false when the arguments cannot name a value.
bool bindValue(sqlite3_stmt *stmt, const char *hive, const QByteArray &key, const QByteArray &name) {
    return sqlite3_bind_text(stmt, 1, hive, -1, SQLITE_STATIC) == SQLITE_OK &&
           sqlite3_bind_text(stmt, 2, key.constData(), int(key.size()), SQLITE_STATIC) == SQLITE_OK &&
           sqlite3_bind_text(stmt, 3, name.constData(), int(name.size()), SQLITE_STATIC) == SQLITE_OK;
}

struct ResetOnExit {
    sqlite3_stmt *stmt;
    ~ResetOnExit() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

} // namespace

Registry::Registry(const QString &path) : d(std::make_unique<Impl>()) {
    d->path = path.isEmpty() ? DefaultPath() : path;
    open();
}

void Registry::open() {
    bool periodOk = false;
    const int period = qEnvironmentVariableIntValue("VONDREL_STORE_CHECK_MS", &periodOk);
    if (periodOk && period >= 0)
        d->checkPeriodMs = period;
    QString why;
    Opened result = d->open(&why);
    if (result == Opened::Bad) {
        d->close();
        QString aside, moveError;
        if (!d->moveAside(&aside, &moveError)) {
            report(QStringLiteral("the settings store \"%1\" cannot be used (%2) and could not be moved aside (%3); "
                                  "default settings are used and changes will not be kept")
                       .arg(d->path, why, moveError));
            return;
        }
        report(QStringLiteral("the settings store \"%1\" cannot be used (%2); it was moved to \"%3\" and a fresh "
                              "store with default settings is used")
                   .arg(d->path, why, aside));
        result = d->open(&why);
    }
    if (result == Opened::Failed && !d->refused && ::access(QFile::encodeName(d->path).constData(), R_OK) == 0) {
        const QString cause = why;
        if (d->openReadOnly(&why)) {
            report(QStringLiteral("the settings store \"%1\" cannot be written (%2); it is read as it is and changes "
                                  "will not be kept")
                       .arg(d->path, cause));
            return;
        }
    }
    if (result != Opened::Ok) {
        d->close();
        report(QStringLiteral("the settings store \"%1\" cannot be opened (%2); default settings are used and "
                              "changes will not be kept")
                   .arg(d->path, why));
    }
}

Registry::~Registry() = default;

QString Registry::DefaultPath() {
    const QString explicitPath = qEnvironmentVariable("VONDREL_REGISTRY");
    if (!explicitPath.isEmpty())
        return explicitPath;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/vondrel/registry.sqlite");
}

QString Registry::path() const { return d->path; }

bool Registry::isLiveValue(long root, const QString &keyPath, const QString &name) {
    return liveSlot(root, keyPath, name) >= 0;
}

QString Registry::livePath() const {
    QString run = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (run.isEmpty() || !QDir::isAbsolutePath(run))
        return QString();
    while (run.size() > 1 && run.endsWith(QLatin1Char('/')))
        run.chop(1);
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    const QString standard = QDir::cleanPath(config + QStringLiteral("/vondrel/registry.sqlite"));
    const QString mine = QFileInfo(d->path).absoluteFilePath();
    if (mine == standard)
        return run + QStringLiteral("/vondrel/live.values");
    // Every other store (a second user profile, a test) has its own.
    const QByteArray digest = QCryptographicHash::hash(mine.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return run + QStringLiteral("/vondrel/live-") + QString::fromLatin1(digest) + QStringLiteral(".values");
}

void Registry::giveUpLiveStore(const QString &why) const {
    // Called with liveMutex held.
    d->liveGivenUp = true;
    report(QStringLiteral("%1; the live values are kept in the settings store \"%2\"").arg(why, d->path));
}

VONDREL_EVERY_SECOND LiveFile *Registry::liveStore(bool forWriting) const {
    std::lock_guard lock(d->liveMutex);
    if (d->liveGivenUp)
        return nullptr;
    if (!d->live) {
        const QString file = livePath();
        if (file.isEmpty()) {
            if (forWriting)
                giveUpLiveStore(QStringLiteral("there is no runtime folder (XDG_RUNTIME_DIR)"));
            return nullptr;
        }
        // A shared or another user's runtime folder is no runtime folder:
        // its files could be read and written by others.
        QString why;
        if (!IsPrivateLivePath(file, &why)) {
            giveUpLiveStore(why);
            return nullptr;
        }
        d->live = std::make_unique<LiveFile>(file, kLiveSlots);
    }
    return d->live.get();
}

namespace {

// Watches the store file and its write-ahead log for writes (again: a file
// watched already keeps its watch).
void watchStoreFiles(int fd, const QString &path) {
    for (const QString &file : {path, path + QStringLiteral("-wal")})
        ::inotify_add_watch(fd, QFile::encodeName(file).constData(), IN_MODIFY);
}

} // namespace

int Registry::storeChangeWatch() {
    std::lock_guard lock(d->mutex);
    if (d->storeWatch >= 0)
        return d->storeWatch;
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return -1;
    // A commit writes the log (or the file itself, without one); the folder
    // tells of files made, removed or renamed there (a store or log
    // replaced), not of writes to the other files in it.
    const QByteArray folder = QFile::encodeName(QFileInfo(d->path).absolutePath());
    const int watch = ::inotify_add_watch(fd, folder.constData(),
                                          IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                              IN_MOVE_SELF | IN_ONLYDIR);
    if (watch < 0) {
        ::close(fd);
        return -1;
    }
    watchStoreFiles(fd, d->path);
    d->storeWatch = fd;
    d->storeFolderWatch = watch;
    return fd;
}

bool Registry::noticeStoreChanges() {
    std::lock_guard lock(d->mutex);
    if (d->storeWatch < 0)
        return true;
    const QByteArray name = QFile::encodeName(QFileInfo(d->path).fileName());
    bool changed = false;
    bool filesMoved = false;
    // What is there now; writes that go on meanwhile wake the caller again.
    takeNotifyEvents(d->storeWatch, [&](const struct inotify_event &event) {
        // Events lost, the folder gone, or a write to the store or its log
        // (their own watches).
        if ((event.mask & IN_Q_OVERFLOW) || event.wd != d->storeFolderWatch || event.len == 0) {
            changed = true;
            return;
        }
        // The store, its log or its rollback journal made, removed or
        // renamed; its shared-memory index changes only with the log.
        const QByteArrayView entry(event.name, qsizetype(std::strlen(event.name)));
        if (entry.startsWith(name) && (entry.size() == name.size() || entry.sliced(name.size()) == "-wal" ||
                                       entry.sliced(name.size()) == "-journal")) {
            changed = true;
            filesMoved = true;
        }
    });
    // A new store or log file is watched in its turn.
    if (filesMoved)
        watchStoreFiles(d->storeWatch, d->path);
    return changed;
}

int Registry::liveChangeWatch() {
    LiveFile *live = liveStore(false);
    return live ? live->changeWatch() : -1;
}

void Registry::stopLiveChangeWatch() {
    std::lock_guard lock(d->liveMutex);
    if (d->live)
        d->live->stopChangeWatch();
}

void Registry::noticeLiveChanges() {
    // Also when the live store was given up since: what the watch holds is
    // taken all the same, so it does not stay readable.
    LiveFile *live = nullptr;
    {
        std::lock_guard lock(d->liveMutex);
        live = d->live.get();
    }
    if (live)
        live->noticeChanges();
}

bool Registry::inOneWrite(const std::function<void()> &writes) {
    checkFile();
    bool begun = false;
    {
        std::lock_guard lock(d->mutex);
        begun = d->db && !d->readOnly && sqlite3_exec(d->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    writes();
    if (!begun)
        return false;
    std::lock_guard lock(d->mutex);
    if (!d->db)
        return false;
    if (sqlite3_exec(d->db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    sqlite3_exec(d->db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool Registry::saveLiveValues() {
    LiveFile *live = liveStore(false);
    if (!live)
        return true;
    bool ok = true;
    for (int slot = 0; slot < kLiveSlots; ++slot) {
        const auto &v = kLiveValues[slot];
        if (const auto value = live->read(slot))
            ok = setStringHere(hiveName(v.root), QLatin1String(v.key), QLatin1String(v.name), QString::fromUtf8(*value)) && ok;
    }
    return ok;
}

void Registry::setCheckPeriod(int milliseconds) {
    std::lock_guard lock(d->mutex);
    d->checkPeriodMs = std::max(0, milliseconds);
}

void Registry::setNoticeHandler(std::function<void(const QString &)> handler) {
    std::lock_guard lock(d->mutex);
    d->notice = std::move(handler);
}

void Registry::releaseMemory() {
    std::lock_guard lock(d->mutex);
    if (d->db)
        sqlite3_db_release_memory(d->db);
}

void Registry::checkFile() const {
    QString text;
    std::function<void(const QString &)> notice;
    {
        std::lock_guard lock(d->mutex);
        if (!d->replaced())
            return;
        text = d->reopen();
        notice = d->notice;
    }
    report(text);
    if (notice)
        notice(text);
}

bool Registry::isReadOnly() const {
    std::lock_guard lock(d->mutex);
    return d->db != nullptr && d->readOnly;
}

bool Registry::isOpen() const {
    std::lock_guard lock(d->mutex);
    return d->db != nullptr;
}

bool Registry::setString(long root, const QString &keyPath, const QString &name, const QString &value) {
    const char *hive = hiveName(root);
    if (!hive || !usableName(keyPath) || !usableName(name))
        return false;
    if (const int slot = liveSlot(root, keyPath, name); slot >= 0 && writeLive(slot, value.toUtf8()))
        return true;
    return setStringHere(hive, keyPath, name, value);
}

int Registry::liveValueSlot(long root, const QString &keyPath, const QString &name) {
    return usableName(keyPath) && usableName(name) ? liveSlot(root, keyPath, name) : -1;
}

VONDREL_EVERY_SECOND bool Registry::setLiveValue(int slot, QByteArrayView utf8) {
    if (slot < 0 || slot >= kLiveSlots)
        return false;
    if (writeLive(slot, utf8))
        return true;
    const auto &v = kLiveValues[slot];
    return setStringHere(hiveName(v.root), QLatin1String(v.key), QLatin1String(v.name), QString::fromUtf8(utf8));
}

VONDREL_EVERY_SECOND bool Registry::writeLive(int slot, QByteArrayView utf8) {
    LiveFile *live = liveStore(true);
    if (!live)
        return false;
    QString why;
    if (live->writeBytes(slot, utf8, &why))
        return true;
    // Full or broken: the value goes to the durable store from now on, and
    // no stale copy may shadow it.
    live->discard();
    std::lock_guard lock(d->liveMutex);
    if (!d->liveGivenUp)
        giveUpLiveStore(QStringLiteral("the live store \"%1\" cannot be written (%2)").arg(live->path(), why));
    return false;
}

bool Registry::setStringHere(const char *hive, const QString &keyPath, const QString &name, const QString &value) {
    const QByteArray key = normaliseKey(keyPath).toUtf8();
    const QByteArray n = name.toUtf8();
    const QByteArray data = value.toUtf8();
    checkFile();
    std::lock_guard lock(d->mutex);
    if (!d->db)
        return false;
    d->written.insert(placeDigest(QByteArray(hive), key, n));
    ResetOnExit reset{d->set};
    if (!bindValue(d->set, hive, key, n) ||
        sqlite3_bind_text(d->set, 4, data.constData(), int(data.size()), SQLITE_STATIC) != SQLITE_OK)
        return false;
    if (sqlite3_step(d->set) != SQLITE_DONE)
        return false;
    ++d->ownWrites;
    return true;
}

std::optional<QString> Registry::getString(long root, const QString &keyPath, const QString &name) const {
    const char *hive = hiveName(root);
    if (!hive || !usableName(keyPath) || !usableName(name))
        return std::nullopt;
    const QString normal = normaliseKey(keyPath);
    if (root == HKEY_CURRENT_USER && name.compare(QLatin1String("AppData"), Qt::CaseInsensitive) == 0 &&
        normal.compare(QLatin1String(kShellFoldersKey), Qt::CaseInsensitive) == 0)
        return dataHome();
    if (const int slot = liveSlot(root, normal, name); slot >= 0) {
        if (LiveFile *live = liveStore(false)) {
            if (const auto value = live->read(slot))
                return QString::fromUtf8(*value);
        }
    }
    return getStringHere(hive, normal.toUtf8(), name.toUtf8());
}

std::optional<QString> Registry::getLiveValue(int slot) const {
    if (slot < 0 || slot >= kLiveSlots)
        return std::nullopt;
    if (LiveFile *live = liveStore(false)) {
        if (const auto value = live->read(slot))
            return QString::fromUtf8(*value);
    }
    const auto &v = kLiveValues[slot];
    return getStringHere(hiveName(v.root), QByteArray(v.key), QByteArray(v.name));
}

std::optional<QString> Registry::getStringHere(const char *hive, const QByteArray &key, const QByteArray &name) const {
    checkFile();
    std::lock_guard lock(d->mutex);
    if (!d->db)
        return std::nullopt;
    ResetOnExit reset{d->get};
    if (!bindValue(d->get, hive, key, name) || sqlite3_step(d->get) != SQLITE_ROW)
        return std::nullopt;
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(d->get, 0));
    const int bytes = sqlite3_column_bytes(d->get, 0);
    return text ? QString::fromUtf8(text, bytes) : QString();
}

std::optional<quint64> Registry::changeCount() const {
    checkFile();
    std::lock_guard lock(d->mutex);
    if (!d->db || !d->version)
        return std::nullopt;
    ResetOnExit reset{d->version};
    if (sqlite3_step(d->version) != SQLITE_ROW)
        return std::nullopt;
    // SQLite's count of commits by other connections in the low bits.
    return (d->generation << 48) + ((d->ownWrites & 0xffffffu) << 24) +
           (quint64(sqlite3_column_int64(d->version, 0)) & 0xffffffu);
}

bool Registry::deleteValue(long root, const QString &keyPath, const QString &name) {
    const char *hive = hiveName(root);
    if (!hive || !usableName(keyPath) || !usableName(name))
        return false;
    bool removed = false;
    if (const int slot = liveSlot(root, keyPath, name); slot >= 0) {
        LiveFile *live = liveStore(false);
        if (live && live->read(slot)) {
            removed = true;
            if (!live->write(slot, std::nullopt))
                live->discard();
        }
    }
    const QByteArray key = normaliseKey(keyPath).toUtf8();
    const QByteArray n = name.toUtf8();
    checkFile();
    std::lock_guard lock(d->mutex);
    if (!d->db)
        return removed;
    ResetOnExit reset{d->del};
    if (!bindValue(d->del, hive, key, n))
        return removed;
    if (sqlite3_step(d->del) == SQLITE_DONE && sqlite3_changes(d->db) > 0) {
        ++d->ownWrites;
        return true;
    }
    return removed;
}

bool Registry::deleteLiveValue(long root, const QString &keyPath, const QString &name) {
    if (!hiveName(root) || !usableName(keyPath) || !usableName(name))
        return false;
    const int slot = liveSlot(root, keyPath, name);
    LiveFile *live = slot >= 0 ? liveStore(true) : nullptr;
    if (!live)
        return false;
    if (!live->read(slot) || live->write(slot, std::nullopt))
        return true;
    live->discard();
    return false;
}

bool Registry::deleteLiveValue(int slot) {
    LiveFile *live = slot >= 0 && slot < kLiveSlots ? liveStore(true) : nullptr;
    if (!live)
        return false;
    if (live->write(slot, std::nullopt))
        return true;
    live->discard();
    return false;
}

QStringList Registry::valueNames(long root, const QString &keyPath) const {
    QStringList result;
    const char *hive = hiveName(root);
    if (!hive || !usableName(keyPath))
        return result;
    const QByteArray key = normaliseKey(keyPath).toUtf8();
    QStringList liveNames;
    for (int slot = 0; slot < kLiveSlots; ++slot) {
        const auto &v = kLiveValues[slot];
        if (v.root != root || liveSlot(root, keyPath, QLatin1String(v.name)) != slot)
            continue;
        if (LiveFile *live = liveStore(false)) {
            if (live->read(slot))
                liveNames << QLatin1String(v.name);
        }
    }
    checkFile();
    std::lock_guard lock(d->mutex);
    const auto addLive = [&] {
        for (const QString &n : liveNames)
            if (!result.contains(n, Qt::CaseInsensitive))
                result << n;
    };
    if (!d->db) {
        addLive();
        return result;
    }
    ResetOnExit reset{d->names};
    if (sqlite3_bind_text(d->names, 1, hive, -1, SQLITE_STATIC) != SQLITE_OK ||
        sqlite3_bind_text(d->names, 2, key.constData(), int(key.size()), SQLITE_STATIC) != SQLITE_OK)
        return result;
    while (sqlite3_step(d->names) == SQLITE_ROW) {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(d->names, 0));
        result << QString::fromUtf8(text ? text : "", sqlite3_column_bytes(d->names, 0));
    }
    addLive();
    return result;
}

} // namespace platform
