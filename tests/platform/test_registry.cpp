/*
 * Exercises platform::Registry, a Windows-style store of string values addressed by hive, key and
 * name, kept in an SQLite file, with some values living in a separate file of the runtime folder.
 * The tests work in temporary environments: they write through one Registry and check through the
 * same one, a second one on the same path, a direct SQLite connection, file modes or captured
 * stderr. Two objects on one path have just the files in common, so a value seen by the other has
 * really gone through them. Helper processes add true concurrency, and inner scopes close a store
 * before its bytes are read.
 */
#include "platform/race_payload.h"
#include "platform/registry.h"
#include "support/tempenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <poll.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;
using platform::Registry;

namespace {

// A direct connection to the store file, as another tool would open it.
class RawStore {
public:
    // Opened without SQLITE_OPEN_CREATE, so a missing store stays missing and shows up as failing
    // statements instead of a new empty database that would hide the fault.
    explicit RawStore(const QString &path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        // Registry objects or writer processes may hold the lock at this moment. SQLite then
        // retries for up to 5 seconds before it answers SQLITE_BUSY.
        sqlite3_busy_timeout(db_, 5000);
    }
    ~RawStore() { sqlite3_close(db_); }

    // ASSERT_EQ needs a function returning void and leaves only this function: after a failed
    // statement the calling test runs on, though marked as failed.
    void exec(const char *sql) {
        char *error = nullptr;
        ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    }
    // Every row as "hive|key|name|data", in insertion order.
    QStringList rows() {
        QStringList out;
        sqlite3_stmt *stmt = nullptr;
        // An update keeps its rowid, so a rewritten value stays at its first place in the list.
        // The tests can therefore compare the whole list and catch a duplicate row as well as a
        // wrong one.
        sqlite3_prepare_v2(db_, "SELECT hive, key, name, data FROM registry ORDER BY rowid", -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList fields;
            // The byte count goes along with the text, so data with a NUL inside is not cut at it.
            for (int c = 0; c < 4; ++c)
                fields << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                            sqlite3_column_bytes(stmt, c));
            out << fields.join(QLatin1Char('|'));
        }
        sqlite3_finalize(stmt);
        return out;
    }
    // Gives the first column of the first row as text, or an empty string when the statement
    // yields no row.
    QString pragma(const char *sql) {
        sqlite3_stmt *stmt = nullptr;
        QString out;
        sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3 *db_ = nullptr;
};

// A failed stat gives -1, which equals no mode, so a missing file fails the comparison. stat
// follows links: the mode is the target's, and tests about links check separately that the path is
// none.
int modeOf(const QString &path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Drops the file type and keeps the permission bits together with set-id and sticky, so an
    // unexpected special bit fails a comparison with 0600 too.
    return st.st_mode & 07777;
}

// A file that cannot be opened and an empty one both give an empty array, so callers compare with
// content known not to be empty.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The bytes are flushed when f goes out of scope, so the file is complete once the call returns. A
// failed open ends only this helper, not the test that called it.
void writeAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Stores moved aside next to path: "<name>.corrupt-*", journals not counted.
QStringList asideFiles(const QString &path) {
    const QFileInfo info(path);
    // Folders are listed as well as files, because whatever stood at the store's path is moved
    // aside, a folder included. The result holds bare names, sorted; callers put the folder in
    // front.
    QStringList found = QDir(info.absolutePath())
                            .entryList({info.fileName() + QStringLiteral(".corrupt-*")},
                                       QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    // A journal moved along with its store also matches the pattern. Without this filter one store
    // moved aside could count as two or three.
    found.removeIf([](const QString &name) {
        return name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm"));
    });
    return found;
}

const QString kAccount = QStringLiteral("Software\\Vondrel\\Account");

// GoogleTest builds a new fixture object for each test, so each starts with its own TempEnv and
// sees no store left by another test.
class RegistryTest : public ::testing::Test {
protected:
    testsupport::TempEnv env;
};

// Whether fd becomes readable within ms milliseconds.
bool readableWithin(int fd, int ms) {
    // With ms 0 poll answers at once, which the tests use to show that nothing is waiting. An
    // error or hang-up without POLLIN does not count as readable.
    struct pollfd p {fd, POLLIN, 0};
    return ::poll(&p, 1, ms) == 1 && (p.revents & POLLIN);
}

TEST_F(RegistryTest, MissingStoreIsCreatedOwnerOnlyInWalMode) {
    // Two folder levels, new1 and new2, are missing here, so the test covers the mode of a folder
    // made on the way as well as that of the last one.
    const QString path = env.root() + QStringLiteral("/config/new1/new2/registry.sqlite");
    {
        Registry store(path);
        ASSERT_TRUE(store.isOpen());
        EXPECT_EQ(store.path(), path);
        EXPECT_TRUE(store.setString(HKEY_CURRENT_USER, kAccount, QStringLiteral("Login"), QStringLiteral("x")));
        EXPECT_EQ(modeOf(path), 0600);
        // Checked only if present: the journal file exists while a connection uses it, and SQLite
        // normally removes it when the last one closes. That is also why the check sits inside the
        // scope of the store.
        if (QFileInfo::exists(path + QStringLiteral("-wal"))) {
            EXPECT_EQ(modeOf(path + QStringLiteral("-wal")), 0600);
        }
        EXPECT_EQ(modeOf(env.root() + QStringLiteral("/config/new1")), 0700);
        EXPECT_EQ(modeOf(env.root() + QStringLiteral("/config/new1/new2")), 0700);
    }
    // The Registry is closed by now, so the journal mode read here is the one recorded in the file
    // and not a setting of a live connection.
    RawStore raw(path);
    EXPECT_EQ(raw.pragma("PRAGMA journal_mode"), QStringLiteral("wal"));
    EXPECT_EQ(raw.rows(), QStringList{QStringLiteral("HKCU|Software\\Vondrel\\Account|Login|x")});
}

TEST_F(RegistryTest, ExistingStoreReadableByOthersIsMadeOwnerOnly) {
    { Registry store(env.registryPath()); }
    // The store was made and closed just before, so the wider mode is on a finished file, and it
    // is the next opening that has to narrow it to 0600.
    ASSERT_EQ(::chmod(QFile::encodeName(env.registryPath()).constData(), 0644), 0);
    Registry store(env.registryPath());
    EXPECT_TRUE(store.isOpen());
    EXPECT_EQ(modeOf(env.registryPath()), 0600);
}

TEST_F(RegistryTest, DefaultPathFollowsEnvironment) {
    // The places are tried in order of precedence. Each step clears the variable that decided the
    // step before, so the next one down shows: the store's own variable, then the configuration
    // home, then .config in the home folder.
    EXPECT_EQ(Registry::DefaultPath(), env.registryPath());
    env.setEnv("VONDREL_REGISTRY", QString());
    EXPECT_EQ(Registry::DefaultPath(), env.configHome() + QStringLiteral("/vondrel/registry.sqlite"));
    env.setEnv("XDG_CONFIG_HOME", QString());
    EXPECT_EQ(Registry::DefaultPath(), QDir::homePath() + QStringLiteral("/.config/vondrel/registry.sqlite"));
}

TEST_F(RegistryTest, ValuesComeBackWholeWhateverTheyHold) {
    Registry store(env.registryPath());
    // Six characters, "pa", NUL, "ss", NUL. A value handled as a C string anywhere on the way
    // would come back as "pa".
    const QString withNul = QStringLiteral("pa") + QChar(0) + QStringLiteral("ss") + QChar(0);
    // The long cases pass 1024 bytes in different ways: 5000 letters are 5000 bytes, while 1500
    // characters of U+00E9 are 3000 bytes in UTF-8, so a cut by bytes could also fall inside a
    // character.
    const struct {
        const char *what;
        QString value;
    } cases[] = {
        {"empty", QString()},
        {"blank", QStringLiteral(" ")},
        {"NUL inside and at the end", withNul},
        {"NUL first", QString(QChar(0)) + QStringLiteral("x")},
        {"only NULs", QString(5, QChar(0))},
        {"longer than 1024 bytes", QString(5000, QLatin1Char('z'))},
        {"multi-byte past 1024 bytes", QString(1500, QChar(0xE9))},
        {"quotes and SQL", QStringLiteral("'; DROP TABLE registry; --\"")},
        {"Windows-1252 high codes", QStringLiteral("\u20ac\u0081\u00ff\u2122")},
        {"outside the code page", QStringLiteral("\u0141\u00f3d\u017a \U0001F600")},
        {"line ends", QStringLiteral("a\r\nb\n")},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString name = QStringLiteral("V%1").arg(n++);
        EXPECT_TRUE(store.setString(HKEY_CURRENT_USER, kAccount, name, c.value)) << c.what;
        const auto back = store.getString(HKEY_CURRENT_USER, kAccount, name);
        // An empty value must still be a value. Qt compares a null and an empty QString as equal,
        // so only has_value tells the "empty" case from a missing one.
        ASSERT_TRUE(back.has_value()) << c.what;
        EXPECT_EQ(back->size(), c.value.size()) << c.what;
        EXPECT_EQ(*back, c.value) << c.what;
    }
    // Another connection sees the same bytes.
    Registry other(env.registryPath());
    // Names are numbered from V0 in table order, so V2 is the third case, the one with NULs. A
    // case put in before it would move the number.
    EXPECT_EQ(other.getString(HKEY_CURRENT_USER, kAccount, QStringLiteral("V2")), withNul);
}

TEST_F(RegistryTest, MissingValueAndUnknownRootAnswerNothing) {
    Registry store(env.registryPath());
    EXPECT_FALSE(store.getString(HKEY_CURRENT_USER, kAccount, QStringLiteral("Nothing")).has_value());
    // A root that is neither of the two hives is refused on writing and answers nothing on
    // reading, instead of falling into one of the hives.
    EXPECT_FALSE(store.setString(0x80000000L, kAccount, QStringLiteral("X"), QStringLiteral("1")));
    EXPECT_FALSE(store.getString(0x80000003L, kAccount, QStringLiteral("X")).has_value());
}

// The same key and name are written in both hives. If the hive were not part of the identity, the
// second write would replace "user" with "machine".
TEST_F(RegistryTest, HivesAreKeptApart) {
    Registry store(env.registryPath());
    store.setString(HKEY_CURRENT_USER, kAccount, QStringLiteral("Login"), QStringLiteral("user"));
    store.setString(HKEY_LOCAL_MACHINE, kAccount, QStringLiteral("Login"), QStringLiteral("machine"));
    EXPECT_EQ(store.getString(HKEY_CURRENT_USER, kAccount, QStringLiteral("Login")), QStringLiteral("user"));
    EXPECT_EQ(store.getString(HKEY_LOCAL_MACHINE, kAccount, QStringLiteral("Login")), QStringLiteral("machine"));
}

TEST_F(RegistryTest, KeysAndNamesCompareWithoutCase) {
    Registry store(env.registryPath());
    store.setString(HKEY_CURRENT_USER, QStringLiteral("Software\\Vondrel\\Warning"), QStringLiteral("WarningWarn"),
                    QStringLiteral("1"));
    EXPECT_EQ(store.getString(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\vondrel\\wARNING"),
                              QStringLiteral("Warningwarn")),
              QStringLiteral("1"));
    // Writing under another spelling replaces the value and keeps the first spelling.
    store.setString(HKEY_CURRENT_USER, QStringLiteral("software\\VONDREL\\warning"), QStringLiteral("WARNINGWARN"),
                    QStringLiteral("0"));
    // A single name in the list shows that the differently spelled write updated the row instead
    // of adding one beside it.
    EXPECT_EQ(store.valueNames(HKEY_CURRENT_USER, QStringLiteral("Software\\Vondrel\\Warning")),
              QStringList{QStringLiteral("WarningWarn")});
    EXPECT_EQ(store.getString(HKEY_CURRENT_USER, QStringLiteral("Software\\Vondrel\\Warning"),
                              QStringLiteral("WarningWarn")),
              QStringLiteral("0"));
}

TEST_F(RegistryTest, RowInsertedByAnotherToolInAnyCaseIsFoundAndUpdated) {
    { Registry create(env.registryPath()); }
    {
        RawStore raw(env.registryPath());
        // The row goes in behind Registry's back with a spelling that Registry did not choose. The
        // store was opened and closed first so that the table exists.
        raw.exec("INSERT INTO registry(hive, key, name, data) "
                 "VALUES('HKCU', 'sOFTWARE\\VONDREL\\mail', 'SMTPSERVER', 'mail.example')");
    }
    Registry store(env.registryPath());
    EXPECT_EQ(store.getString(HKEY_CURRENT_USER, QStringLiteral("Software\\Vondrel\\Mail"),
                              QStringLiteral("SmtpServer")),
              QStringLiteral("mail.example"));
    EXPECT_TRUE(store.setString(HKEY_CURRENT_USER, QStringLiteral("Software\\Vondrel\\Mail"),
                                QStringLiteral("SmtpServer"), QStringLiteral("other")));
    RawStore raw(env.registryPath());
    // One row, with the other tool's spelling and the new data: the write matched without case and
    // left key and name as they were.
    EXPECT_EQ(raw.rows(), QStringList{QStringLiteral("HKCU|sOFTWARE\\VONDREL\\mail|SMTPSERVER|other")});
}

TEST_F(RegistryTest, KeyPathsAreStoredAsWrittenAndNeverReachAnotherKey) {
    Registry store(env.registryPath());
    // Outer and doubled separators name the same key.
    store.setString(HKEY_CURRENT_USER, QStringLiteral("\\Software\\\\Vondrel\\Account\\"), QStringLiteral("Login"),
                    QStringLiteral("a"));
    EXPECT_EQ(store.getString(HKEY_CURRENT_USER, kAccount, QStringLiteral("Login")), QStringLiteral("a"));

    // Each of these is a key of its own: "/" separates nothing, ".." and "%"
    // mean nothing, so none of them reads or overwrites Account\Login.
    const QString odd[] = {
        QStringLiteral("Software\\Vondrel\\Account/x"),
        QStringLiteral("Software\\Vondrel\\Account\\.."),
        QStringLiteral("Software\\Vondrel\\Account\\..\\Account"),
        QStringLiteral("Software\\Vondrel\\%41ccount"),
        QStringLiteral("Software/Vondrel/Account"),
    };
    // Each key is read before it is written, so an alias would show at once: were
    // "Account\..\Account" resolved, the read would find "a" from Account\Login. The numbered
    // values odd0 to odd4 then show that the odd keys do not share a row either.
    int n = 0;
    for (const QString &key : odd) {
        const QString value = QStringLiteral("odd%1").arg(n++);
        EXPECT_FALSE(store.getString(HKEY_CURRENT_USER, key, QStringLiteral("Login")).has_value()) << qPrintable(key);
        EXPECT_TRUE(store.setString(HKEY_CURRENT_USER, key, QStringLiteral("Login"), value)) << qPrintable(key);
        EXPECT_EQ(store.getString(HKEY_CURRENT_USER, key, QStringLiteral("Login")), value) << qPrintable(key);
    }
    EXPECT_EQ(store.getString(HKEY_CURRENT_USER, kAccount, QStringLiteral("Login")), QStringLiteral("a"));

    // A NUL in a key or name is refused rather than cut or folded.
    const QString nulKey = kAccount + QChar(0) + QStringLiteral("x");
    // Cut at its NUL this name would be "Login", which exists. A store that cut it would
    // overwrite, return or delete the real value, and the checks after the refusals show that "a"
    // is still there and that no further name has appeared.
    const QString nulName = QStringLiteral("Login") + QChar(0) + QStringLiteral("x");
    EXPECT_FALSE(store.setString(HKEY_CURRENT_USER, nulKey, QStringLiteral("Login"), QStringLiteral("b")));
    EXPECT_FALSE(store.setString(HKEY_CURRENT_USER, kAccount, nulName, QStringLiteral("b")));
    EXPECT_FALSE(store.getString(HKEY_CURRENT_USER, nulKey, QStringLiteral("Login")).has_value());
    EXPECT_FALSE(store.getString(HKEY_CURRENT_USER, kAccount, nulName).has_value());
    EXPECT_FALSE(store.deleteValue(HKEY_CURRENT_USER, kAccount, nulName));
    EXPECT_EQ(store.getString(HKEY_CURRENT_USER, kAccount, QStringLiteral("Login")), QStringLiteral("a"));
    EXPECT_EQ(store.valueNames(HKEY_CURRENT_USER, kAccount), QStringList{QStringLiteral("Login")});
}

TEST_F(RegistryTest, DeleteRemovesOnlyThatValue) {
    Registry store(env.registryPath());
    store.setString(HKEY_CURRENT_USER, kAccount, QStringLiteral("Login"), QStringLiteral("a"));
    store.setString(HKEY_CURRENT_USER, kAccount, QStringLiteral("Password"), QStringLiteral("b"));
    store.setString(HKEY_LOCAL_MACHINE, kAccount, QStringLiteral("Login"), QStringLiteral("c"));
    // The delete matches without case. Its result says whether something was removed, so the same
    // delete again answers false, while the sibling value and the other hive's Login remain.
    EXPECT_TRUE(store.deleteValue(HKEY_CURRENT_USER, kAccount, QStringLiteral("LOGIN")));
    EXPECT_FALSE(store.deleteValue(HKEY_CURRENT_USER, kAccount, QStringLiteral("Login")));
    EXPECT_FALSE(store.getString(HKEY_CURRENT_USER, kAccount, QStringLiteral("Login")).has_value());
    EXPECT_EQ(store.getString(HKEY_CURRENT_USER, kAccount, QStringLiteral("Password")), QStringLiteral("b"));
    EXPECT_EQ(store.getString(HKEY_LOCAL_MACHINE, kAccount, QStringLiteral("Login")), QStringLiteral("c"));
}

TEST_F(RegistryTest, ValueNamesListOnlyTheKeysOwnValuesInWritingOrder) {
    Registry store(env.registryPath());
    store.setString(HKEY_CURRENT_USER, kAccount, QStringLiteral("Login"), QStringLiteral("a"));
    // A value of a sub-key, written between the two of the key itself. It must not be listed, and
    // it must not disturb the order of the others.
    store.setString(HKEY_CURRENT_USER, kAccount + QStringLiteral("\\joe"), QStringLiteral("Total"), QStringLiteral("1"));
    store.setString(HKEY_CURRENT_USER, kAccount, QStringLiteral("Password"), QStringLiteral("b"));
    EXPECT_EQ(store.valueNames(HKEY_CURRENT_USER, QStringLiteral("software\\vondrel\\account")),
              (QStringList{QStringLiteral("Login"), QStringLiteral("Password")}));
}

TEST_F(RegistryTest, WriteOfOneConnectionIsSeenByAnotherAtOnce) {
    // Both connections are open before the first write, so b has to see each of the three values
    // without being reopened, which rules out an answer kept from an earlier read.
    Registry a(env.registryPath());
    Registry b(env.registryPath());
    for (int i = 0; i < 3; ++i) {
        const QString value = QString::number(i);
        ASSERT_TRUE(a.setString(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Vondrel\\Service\\Settings"),
                                QStringLiteral("NetworkStats"), value));
        EXPECT_EQ(b.getString(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Vondrel\\Service\\Settings"),
                              QStringLiteral("NetworkStats")),
                  value);
    }
}

// The connection's page cache given back between reads and writes, on both
// sides: every value still reads back, ours and another connection's.
TEST_F(RegistryTest, ReleasedMemoryLosesNoValue) {
    Registry a(env.registryPath());
    Registry b(env.registryPath());
    const QString key = QStringLiteral("Software\\Vondrel\\Service\\Settings");
    auto name = [](int i) { return QStringLiteral("Value%1").arg(i); };
    // Each text is 300 times one letter, chosen by i modulo 26, so neighbours differ and a value
    // read from the wrong row is noticed. 200 of them make 60,000 characters of data.
    auto text = [](int i) { return QString(300, QChar(u'a' + i % 26)); };
    // Enough values for many pages.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(a.setString(HKEY_CURRENT_USER, key, name(i), text(i)));
    a.releaseMemory();
    b.releaseMemory();
    // Samples 0, 37, 74, 111, 148 and 185, spread over the whole range, so the reads touch
    // different pages after the release.
    for (int i = 0; i < 200; i += 37) {
        EXPECT_EQ(a.getString(HKEY_CURRENT_USER, key, name(i)), text(i));
        EXPECT_EQ(b.getString(HKEY_CURRENT_USER, key, name(i)), text(i));
    }
    // Here the other connection writes, and a releases its memory once more before reading. The
    // answer must be the new text, not the one a read a moment ago.
    ASSERT_TRUE(b.setString(HKEY_CURRENT_USER, key, name(0), QStringLiteral("changed")));
    a.releaseMemory();
    EXPECT_EQ(a.getString(HKEY_CURRENT_USER, key, name(0)), QStringLiteral("changed"));
}

TEST_F(RegistryTest, AppDataAnswersTheDataHome) {
    const QString key = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
    Registry store(env.registryPath());
    // Nothing was written to this fresh store, so the answer is computed from the environment. The
    // lookup ignores case like one for a stored value.
    EXPECT_EQ(store.getString(HKEY_CURRENT_USER, key, QStringLiteral("AppData")), env.dataHome());
    EXPECT_EQ(store.getString(HKEY_CURRENT_USER, key.toUpper(), QStringLiteral("appdata")), env.dataHome());
    // The variable is changed while the store is open, and the answer follows. A slash at the end
    // is dropped, so callers can append a path themselves.
    env.setEnv("XDG_DATA_HOME", env.dataHome() + QStringLiteral("/"));
    EXPECT_EQ(store.getString(HKEY_CURRENT_USER, key, QStringLiteral("AppData")), env.dataHome());
    env.setEnv("XDG_DATA_HOME", QString());
    EXPECT_EQ(store.getString(HKEY_CURRENT_USER, key, QStringLiteral("AppData")),
              QDir::homePath() + QStringLiteral("/.local/share"));
    // The computed answer belongs to the current user's hive alone; the machine hive has just what
    // was stored in it.
    EXPECT_FALSE(store.getString(HKEY_LOCAL_MACHINE, key, QStringLiteral("AppData")).has_value());
}

// A store file that cannot be used is kept aside, reported, and replaced by a fresh store.
class BadStoreTest : public RegistryTest {
protected:
    // Opens the store, expecting the file to be moved aside; returns the aside path.
    QString openExpectingMoveAside(const QByteArray &originalBytes) {
        ::testing::internal::CaptureStderr();
        // The constructor does the moving and the reporting, so stderr is captured around it
        // alone. Two Registry objects on the path would blur which of them spoke.
        Registry store(env.registryPath());
        const std::string err = ::testing::internal::GetCapturedStderr();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. An empty list is therefore handled by hand further down.
        EXPECT_TRUE(store.isOpen());
        EXPECT_NE(err.find(env.registryPath().toStdString()), std::string::npos) << err;
        EXPECT_NE(err.find("moved to"), std::string::npos) << err;
        const QStringList aside = asideFiles(env.registryPath());
        // Exactly one: none would mean that the file was lost or used after all, more than one
        // that it was moved in several steps.
        EXPECT_EQ(aside.size(), 1) << err;
        if (aside.isEmpty())
            return QString();
        const QString asidePath = QFileInfo(env.registryPath()).absolutePath() + QLatin1Char('/') + aside.first();
        EXPECT_NE(err.find(asidePath.toStdString()), std::string::npos) << err;
        // A null array skips the comparison, for originals whose bytes cannot be compared here,
        // such as a folder or a file without read permission. An empty array that is not null
        // would still be compared.
        if (!originalBytes.isNull()) {
            EXPECT_TRUE(readAll(asidePath) == originalBytes) << "the file moved aside differs from the original";
        }
        // The fresh store starts empty and works.
        EXPECT_FALSE(store.getString(HKEY_CURRENT_USER, kAccount, QStringLiteral("Login")).has_value());
        EXPECT_TRUE(store.setString(HKEY_CURRENT_USER, kAccount, QStringLiteral("Login"), QStringLiteral("new")));
        EXPECT_EQ(store.getString(HKEY_CURRENT_USER, kAccount, QStringLiteral("Login")), QStringLiteral("new"));
        return asidePath;
    }
};

TEST_F(BadStoreTest, CorruptFileIsMovedAsideAndAFreshStoreUsed) {
    // A damaged store: valid header, a b-tree page overwritten.
    QByteArray damaged;
    {
        // The damaged file is prepared in an environment of its own, so the preparation leaves
        // nothing at the path under test.
        testsupport::TempEnv scratch;
        {
            Registry store(scratch.registryPath());
            for (int i = 0; i < 300; ++i)
                store.setString(HKEY_CURRENT_USER, kAccount + QString::number(i % 7), QStringLiteral("N%1").arg(i),
                                QString(100, QLatin1Char('x')));
        }
        // Read after the scope has closed the store: SQLite writes the journal back into the main
        // file when the last connection closes, so this file alone holds the 300 values.
        damaged = readAll(scratch.registryPath());
        // More than 12,288 bytes, so the range overwritten next, bytes 4096 to 8191, lies within
        // the file and not at its end.
        ASSERT_GT(damaged.size(), 3 * 4096);
        // The first 4096 bytes keep the SQLite header, so the file still looks like a database.
        // The damage shows only when its pages are read.
        damaged.replace(4096, 4096, QByteArray(4096, char(0xAB)));
    }
    QByteArray foreign;
    {
        testsupport::TempEnv scratch;
        const QString file = scratch.root() + QStringLiteral("/foreign.sqlite");
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(file).constData(), &db);
        // A sound SQLite database whose table has the right name but other columns. Neither the
        // header nor an integrity check would tell it from a real store; its shape must be looked
        // at.
        sqlite3_exec(db, "CREATE TABLE registry(a, b); INSERT INTO registry VALUES(1, 2);", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        foreign = readAll(file);
        ASSERT_FALSE(foreign.isEmpty());
    }
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"not a database", QByteArray("this is no settings store\n").repeated(200)},
        {"damaged pages", damaged},
        {"a database of another shape", foreign},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir().mkpath(QFileInfo(env.registryPath()).absolutePath());
        writeAll(env.registryPath(), c.bytes);
        const QString aside = openExpectingMoveAside(c.bytes);
        // The next case expects exactly one store moved aside, so what this one left is cleared,
        // the journals beside it and the fresh store included.
        QFile::remove(aside);
        for (const char *suffix : {"-wal", "-shm"})
            QFile::remove(aside + QLatin1String(suffix));
        QFile::remove(env.registryPath());
    }
}

TEST_F(BadStoreTest, StaleJournalOfACorruptStoreIsMovedAsideWithIt) {
    QDir().mkpath(QFileInfo(env.registryPath()).absolutePath());
    writeAll(env.registryPath(), QByteArray("garbage").repeated(1000));
    // The old journal must leave together with its store, since SQLite looks for a journal by the
    // name of the database and would find this one beside the fresh file.
    writeAll(env.registryPath() + QStringLiteral("-wal"), QByteArray("old journal"));
    const QString aside = openExpectingMoveAside(QByteArray());
    // The journal's new name is the aside name plus "-wal", so the pair still fits together under
    // the new name.
    EXPECT_EQ(readAll(aside + QStringLiteral("-wal")), QByteArray("old journal"));
}

TEST_F(BadStoreTest, StorePathThatIsAFolderIsMovedAside) {
    QDir().mkpath(env.registryPath());
    // A file inside the folder shows that the folder is moved whole and not emptied or deleted to
    // make room.
    writeAll(env.registryPath() + QStringLiteral("/inside"), "kept");
    const QString aside = openExpectingMoveAside(QByteArray());
    EXPECT_EQ(readAll(aside + QStringLiteral("/inside")), QByteArray("kept"));
}

TEST_F(BadStoreTest, UnreadableFileIsMovedAside) {
    // Root reads files whatever their mode, so the condition to be tested could not arise.
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: a file mode cannot make a file unreadable";
    { Registry store(env.registryPath()); }
    // The bytes are taken before the mode is removed. The helper could not read the moved file, so
    // it gets a null array, and the comparison follows here once the mode is given back.
    const QByteArray bytes = readAll(env.registryPath());
    ASSERT_EQ(::chmod(QFile::encodeName(env.registryPath()).constData(), 0), 0);
    const QString aside = openExpectingMoveAside(QByteArray());
    ::chmod(QFile::encodeName(aside).constData(), 0600);
    EXPECT_EQ(readAll(aside), bytes);
}

TEST_F(RegistryTest, StoreInAFolderThatCannotBeWrittenAnswersNothingAndRefusesWrites) {
    writeAll(env.root() + QStringLiteral("/plainfile"), "x");
    struct Case {
        const char *what;
        QString path;
    };
    std::vector<Case> cases = {
        {"folder path runs through a file", env.root() + QStringLiteral("/plainfile/registry.sqlite")},
        {"folder of the system that nobody writes", QStringLiteral("/proc/vondrel-test/registry.sqlite")},
    };
    // Write permission on a folder does not bind root, so this case is added only for an ordinary
    // user. The other two fail for either.
    if (::geteuid() != 0) {
        const QString locked = env.root() + QStringLiteral("/locked");
        QDir().mkpath(locked);
        ::chmod(QFile::encodeName(locked).constData(), 0500);
        cases.push_back({"read-only folder", locked + QStringLiteral("/registry.sqlite")});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStderr();
        Registry store(c.path);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // The store object is still built, and the path is named on stderr. From then on writes
        // and deletes are refused and reads answer nothing, so a program can run on without its
        // settings.
        EXPECT_FALSE(store.isOpen());
        EXPECT_NE(err.find(c.path.toStdString()), std::string::npos) << err;
        EXPECT_FALSE(store.setString(HKEY_CURRENT_USER, kAccount, QStringLiteral("Login"), QStringLiteral("a")));
        EXPECT_FALSE(store.getString(HKEY_CURRENT_USER, kAccount, QStringLiteral("Login")).has_value());
        EXPECT_FALSE(store.deleteValue(HKEY_CURRENT_USER, kAccount, QStringLiteral("Login")));
        EXPECT_TRUE(store.valueNames(HKEY_CURRENT_USER, kAccount).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(c.path));
    }
}

// Store writers in processes of their own (see store_writer.cpp), one per tag.
class Writers {
public:
    // Each process gets the store path and its tag as arguments, followed by extra, which picks a
    // way of running: the tests use "wait" and "live".
    Writers(const QString &store, const QStringList &tags, const QStringList &extra = {}) {
        for (const QString &tag : tags) {
            auto p = std::make_unique<QProcess>();
            // A writer's error output goes straight to that of the test, so the cause of a failed
            // child is seen beside the failed check.
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QStringLiteral(STORE_WRITER_PATH), QStringList{store, tag} + extra);
            // waitForStarted stands first in the condition so that it runs for every process, even
            // after an earlier one failed; the other way round, && would skip it.
            started_ = p->waitForStarted() && started_;
            processes_.push_back(std::move(p));
        }
    }
    bool started() const { return started_; }
    // Lets writers started with "wait" go on.
    void letGoOn() {
        for (auto &p : processes_) {
            // Goes to the writer's standard input. No Qt event loop runs here, so the bytes leave
            // QProcess's buffer only through the wait that follows.
            p->write("go\n");
            p->waitForBytesWritten(30000);
        }
    }
    // Without an event loop QProcess learns of a child's end only when asked. waitForFinished(0)
    // takes in the news without blocking, and then state() is up to date.
    bool running() {
        bool any = false;
        for (auto &p : processes_) {
            p->waitForFinished(0);
            any = any || p->state() != QProcess::NotRunning;
        }
        return any;
    }
    // Waits for the end; every writer exited with status 0.
    void expectSucceeded() {
        for (auto &p : processes_) {
            // Waits without a limit. The result is not used, since it is false for a process
            // already known to have ended; the exit status and code decide.
            p->waitForFinished(-1);
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->exitCode(), 0);
        }
    }

private:
    // QProcess can be neither copied nor moved, hence the pointers. Destroying one kills a child
    // that still runs, so a test that stops early leaves no writer behind.
    std::vector<std::unique_ptr<QProcess>> processes_;
    // Starts as true and can only turn false, so one failed start is remembered whatever the
    // others do.
    bool started_ = true;
};

TEST_F(RegistryTest, ProcessesSharingTheStoreLoseNoWriteAndReadOnlyWholeValues) {
    Registry store(env.registryPath());
    ASSERT_TRUE(store.isOpen());
    const QString key = QStringLiteral("Software\\Vondrel\\Race");
    const QStringList tags = {QStringLiteral("alpha"), QStringLiteral("beta")};

    // The writers wait after their first write until this reader has seen
    // the shared value: on a busy machine they could otherwise be done
    // before it reads at all.
    Writers writers(env.registryPath(), tags, {QStringLiteral("wait")});
    ASSERT_TRUE(writers.started());

    // Read the shared value and write values of our own while the writers run.
    int reads = 0, ownWrites = 0, torn = 0;
    while (writers.running()) {
        // No answer is normal until a writer has made its first write, so a missing value is
        // neither counted as read nor as torn.
        if (const auto value = store.getString(HKEY_CURRENT_USER, key, QStringLiteral("Shared"))) {
            // Only the first successful read releases the writers, so at least one read falls
            // within their run.
            if (reads++ == 0)
                writers.letGoOn();
            if (!racetest::parse(*value))
                ++torn;
        }
        // One write per round, up to racetest::kWrites. This process thereby competes for the
        // write lock too and is not just an onlooker.
        if (ownWrites < racetest::kWrites) {
            ASSERT_TRUE(store.setString(HKEY_CURRENT_USER, key + QStringLiteral("\\reader"),
                                        QStringLiteral("W%1").arg(ownWrites),
                                        racetest::payload(QStringLiteral("reader"), ownWrites)));
            ++ownWrites;
        }
    }
    writers.expectSucceeded();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(torn, 0);

    // Every write of every process is there.
    Registry check(env.registryPath());
    for (const QString &tag : tags) {
        int missing = 0;
        for (int n = 0; n < racetest::kWrites; ++n)
            if (check.getString(HKEY_CURRENT_USER, key + QLatin1Char('\\') + tag, QStringLiteral("W%1").arg(n)) !=
                racetest::payload(tag, n))
                ++missing;
        EXPECT_EQ(missing, 0) << qPrintable(tag);
    }
    // Counts to ownWrites and not to kWrites: the writers may end before this process has made all
    // of its own.
    for (int n = 0; n < ownWrites; ++n)
        ASSERT_EQ(check.getString(HKEY_CURRENT_USER, key + QStringLiteral("\\reader"), QStringLiteral("W%1").arg(n)),
                  racetest::payload(QStringLiteral("reader"), n));
    const auto last = racetest::parse(check.getString(HKEY_CURRENT_USER, key, QStringLiteral("Shared")).value_or(""));
    ASSERT_TRUE(last.has_value());
    // The writers count alike from 0, and whichever wrote the shared value last did so with its
    // own last number, so n is known although the winner is not.
    EXPECT_EQ(last->n, racetest::kWrites - 1);
}

} // namespace

// The store file deleted while two programs hold it open (each its own store
// object on the same path): both go on writing into the deleted file until
// their next check, then one makes a fresh store and both write back.
TEST_F(RegistryTest, AStoreDeletedWhileInUseIsMadeAgainWithEverythingItHeld) {
    const struct {
        const char *name;
        QStringList removed;   // suffixes of the files deleted
    } cases[] = {
        {"the store file", {""}},
        {"the store and its journal files", {"", "-wal", "-shm"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempEnv home;
        const QString path = home.registryPath();
        Registry program(path), service(path);
        QStringList notices;
        // Collects what the program's store reports while in use. The service has no handler, so
        // the list shows the program's side alone.
        program.setNoticeHandler([&](const QString &text) { notices << text; });
        program.setString(HKEY_CURRENT_USER, "Software\\Vondrel\\Account", "Provider", "Telenet");
        program.setString(HKEY_CURRENT_USER, "Software\\Vondrel\\Account", "Login", "jan");
        service.setString(HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service", "NetworkStats", "20241231;1;2;3");

        // Removing a file takes away only its name. Both stores still hold it open, so the writes
        // that follow succeed but go into a file no newcomer can find.
        for (const QString &suffix : c.removed)
            QFile::remove(path + suffix);
        // Written before the next check: into the deleted file.
        service.setString(HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service", "NetworkStats", "20241231;5;6;7");
        program.setString(HKEY_CURRENT_USER, "Software\\Vondrel\\Account", "Login", "piet");

        // With a period of 0 the next call on each store looks whether its file is still the one
        // at the path. Set only now, so that the two writes above still went to the deleted file.
        program.setCheckPeriod(0);
        service.setCheckPeriod(0);
        // This read does the recovery: the store notices the loss, makes the file again and writes
        // back what it held. "piet" was written after the deletion, so it proves that the latest
        // state is kept, not the one at the time of deletion.
        EXPECT_EQ(program.getString(HKEY_CURRENT_USER, "Software\\Vondrel\\Account", "Login"), QString("piet"));
        ASSERT_TRUE(QFileInfo::exists(path));
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].contains("was deleted or replaced while in use")) << notices[0].toStdString();
        // The service writes back after the program: its newer day stays.
        EXPECT_EQ(service.getString(HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service", "NetworkStats"),
                  QString("20241231;5;6;7"));
        service.setString(HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service", "NetworkStats", "20241231;8;9;17");

        // A third reader of the fresh file sees everything, the latest of each.
        Registry reader(path);
        EXPECT_EQ(reader.getString(HKEY_CURRENT_USER, "Software\\Vondrel\\Account", "Provider"), QString("Telenet"));
        EXPECT_EQ(reader.getString(HKEY_CURRENT_USER, "Software\\Vondrel\\Account", "Login"), QString("piet"));
        EXPECT_EQ(reader.getString(HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service", "NetworkStats"),
                  QString("20241231;8;9;17"));
        // Both go on with the fresh file.
        program.setString(HKEY_CURRENT_USER, "Software\\Vondrel\\Account", "Login", "an");
        // The reader never had the deleted file, so seeing "an" means that the program now writes
        // into the fresh one.
        EXPECT_EQ(reader.getString(HKEY_CURRENT_USER, "Software\\Vondrel\\Account", "Login"), QString("an"));
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}

using testsupport::AsOrdinaryUser;

TEST_F(RegistryTest, AStoreThatCannotBeWrittenIsReadAsItIs) {
    // Either mode alone prevents writing: with a closed folder SQLite cannot make its journal
    // files beside a writable database, and with 0400 the database itself is closed.
    const struct {
        const char *what;
        mode_t folderMode, fileMode;
    } cases[] = {
        {"read-only folder", 0500, 0600},
        {"read-only file", 0700, 0400},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempEnv home;
        const QString folder = home.root() + "/store";
        const QString path = folder + "/registry.sqlite";
        {
            Registry store(path);
            ASSERT_TRUE(store.setString(HKEY_CURRENT_USER, kAccount, "Provider", "Telenet"));
        }
        const QByteArray f = QFile::encodeName(folder), p = QFile::encodeName(path);
        // The ordinary user has to walk through the temporary root to reach the store; without
        // this the test would fail on the path instead of the mode.
        ASSERT_EQ(::chmod(QFile::encodeName(home.root()).constData(), 0755), 0);
        // Folder and file are handed to the user that AsOrdinaryUser acts as, because modes do not
        // bind root. The owner is changed before the modes are tightened.
        ASSERT_EQ(::chown(f.constData(), AsOrdinaryUser::owner(), AsOrdinaryUser::owner()), 0);
        ASSERT_EQ(::chown(p.constData(), AsOrdinaryUser::owner(), AsOrdinaryUser::owner()), 0);
        ASSERT_EQ(::chmod(p.constData(), c.fileMode), 0);
        ASSERT_EQ(::chmod(f.constData(), c.folderMode), 0);
        {
            // Declared before the store, so it is destroyed after it: the store is opened, used
            // and closed as the ordinary user.
            AsOrdinaryUser user;
            ::testing::internal::CaptureStderr();
            Registry store(path);
            const std::string err = ::testing::internal::GetCapturedStderr();
            // Unlike a store that cannot be reached at all, this one counts as open: reads work, a
            // write is refused, and the old value still stands after the refusal.
            EXPECT_TRUE(store.isOpen());
            EXPECT_TRUE(store.isReadOnly());
            EXPECT_NE(err.find("changes will not be kept"), std::string::npos) << err;
            EXPECT_EQ(store.getString(HKEY_CURRENT_USER, kAccount, "Provider"), QString("Telenet"));
            EXPECT_FALSE(store.setString(HKEY_CURRENT_USER, kAccount, "Provider", "Other"));
            EXPECT_EQ(store.getString(HKEY_CURRENT_USER, kAccount, "Provider"), QString("Telenet"));
        }
        struct stat st;
        ASSERT_EQ(::stat(p.constData(), &st), 0);
        // Opening normally sets the file to 0600. Here the owner's 0400 is a decision to respect,
        // so the mode must be the same as before.
        EXPECT_EQ(st.st_mode & 07777, c.fileMode) << "the file's mode was changed";
        ::chmod(f.constData(), 0700);
    }
}

namespace {
// Together with the name below, this is a value that Registry treats as live: setString puts it
// into the runtime folder's file, and the SQLite file gets it only on saving or when there is no
// live store.
const QString kServiceKey = QStringLiteral("Software\\Vondrel\\Service");
const QString kStats = QStringLiteral("NetworkStats");
} // namespace

TEST_F(RegistryTest, LiveValuesStayInTheRuntimeFolderUntilSaved) {
    const QString path = env.registryPath();
    Registry service(path), program(path);
    ASSERT_TRUE(service.livePath().startsWith(env.runtimeDir() + "/vondrel/live"));
    // The two writes go to different places although key and hive are the same. The name decides:
    // NetworkStats is a live value, TrafficState is not.
    ASSERT_TRUE(service.setString(HKEY_LOCAL_MACHINE, kServiceKey, kStats, "20241231;1;2;3"));
    ASSERT_TRUE(service.setString(HKEY_LOCAL_MACHINE, kServiceKey, "TrafficState", "state"));

    // The durable file holds the running state, not the per-second figures.
    EXPECT_EQ(RawStore(path).rows(), QStringList{"HKLM|Software\\Vondrel\\Service|TrafficState|state"});
    EXPECT_EQ(modeOf(service.livePath()), 0600);
    EXPECT_EQ(modeOf(env.runtimeDir() + "/vondrel"), 0700);
    // Every reader sees the value by its key and name, in any case.
    EXPECT_EQ(program.getString(HKEY_LOCAL_MACHINE, "software\\vondrel\\service", "networkstats"),
              QString("20241231;1;2;3"));
    // Stored names come first and live ones after them, so NetworkStats is last although it was
    // written first.
    EXPECT_EQ(program.valueNames(HKEY_LOCAL_MACHINE, kServiceKey), (QStringList{"TrafficState", "NetworkStats"}));
    // A reader once a second asks by the value's slot, and gets the same.
    const int slot = Registry::liveValueSlot(HKEY_LOCAL_MACHINE, kServiceKey, kStats);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(program.getLiveValue(slot), QString("20241231;1;2;3"));
    // A slot of -1 stands for no live value and is answered with nothing, so a caller can pass on
    // the result of liveValueSlot without testing it.
    EXPECT_EQ(program.getLiveValue(-1), std::nullopt);

    // Copies the live values into the SQLite file. From here on two copies exist, and the lines
    // below tell them apart by their figures: 1;2;3 saved, 4;5;6 live.
    ASSERT_TRUE(service.saveLiveValues());
    EXPECT_TRUE(RawStore(path).rows().contains("HKLM|Software\\Vondrel\\Service|NetworkStats|20241231;1;2;3"));
    // Newer live figures win over the saved ones; the saved ones stand in
    // when the live store is gone (a reboot empties the runtime folder).
    service.setString(HKEY_LOCAL_MACHINE, kServiceKey, kStats, "20241231;4;5;6");
    EXPECT_EQ(program.getString(HKEY_LOCAL_MACHINE, kServiceKey, kStats), QString("20241231;4;5;6"));
    EXPECT_EQ(program.getLiveValue(slot), QString("20241231;4;5;6"));
    env.setEnv("XDG_RUNTIME_DIR", env.root() + "/runtime-after-reboot");
    // A new object, so it takes up the changed runtime folder, where no live file exists. Both
    // ways of reading then fall back to the saved 1;2;3, since 4;5;6 was never saved.
    Registry afterReboot(path);
    EXPECT_EQ(afterReboot.getString(HKEY_LOCAL_MACHINE, kServiceKey, kStats), QString("20241231;1;2;3"));
    EXPECT_EQ(afterReboot.getLiveValue(slot), QString("20241231;1;2;3"));
    EXPECT_EQ(afterReboot.valueNames(HKEY_LOCAL_MACHINE, kServiceKey), (QStringList{"TrafficState", "NetworkStats"}));

    // Deleting removes both copies.
    env.setEnv("XDG_RUNTIME_DIR", env.runtimeDir());
    // If only the live copy went, the readers would fall back to the saved 1;2;3. Getting nothing,
    // by name and by slot, shows that both are gone.
    EXPECT_TRUE(service.deleteValue(HKEY_LOCAL_MACHINE, kServiceKey, kStats));
    EXPECT_EQ(program.getString(HKEY_LOCAL_MACHINE, kServiceKey, kStats), std::nullopt);
    EXPECT_EQ(program.getLiveValue(slot), std::nullopt);
}

// A live value deleted from the live store alone: readers see the store
// file's copy, if any (the writer asks only where it knows there is none);
// not a live value, or no runtime folder, and nothing is deleted.
TEST_F(RegistryTest, ALiveValueDeletedFromTheLiveStoreAloneLeavesTheStoreFile) {
    const QString path = env.registryPath();
    const QString adapters = QStringLiteral("Software\\Vondrel\\Service\\Adapters");
    Registry service(path), program(path);
    ASSERT_TRUE(service.setString(HKEY_LOCAL_MACHINE, adapters, "Adapter2", "7;;churn0;;0;Ethernet"));
    // The value was never saved, so no copy in the store file can stand in and the reader gets
    // nothing. Deleting it again still succeeds: the result tells that the live store has no such
    // value, not that one was removed.
    EXPECT_TRUE(service.deleteLiveValue(HKEY_LOCAL_MACHINE, adapters, "Adapter2"));
    EXPECT_EQ(program.getString(HKEY_LOCAL_MACHINE, adapters, "Adapter2"), std::nullopt);
    EXPECT_TRUE(service.deleteLiveValue(HKEY_LOCAL_MACHINE, adapters, "Adapter2")) << "gone already";

    ASSERT_TRUE(service.setString(HKEY_LOCAL_MACHINE, adapters, "Adapter2", "8;;churn0;;0;Ethernet"));
    ASSERT_TRUE(service.saveLiveValues());
    ASSERT_TRUE(service.setString(HKEY_LOCAL_MACHINE, adapters, "Adapter2", "9;;churn0;;0;Ethernet"));
    // Figures 8 are saved and 9 is only live. Deleting the live copy must bring 8 back into view,
    // which a delete of both copies would not.
    EXPECT_TRUE(service.deleteLiveValue(HKEY_LOCAL_MACHINE, adapters, "Adapter2"));
    EXPECT_EQ(program.getString(HKEY_LOCAL_MACHINE, adapters, "Adapter2"), QString("8;;churn0;;0;Ethernet"));

    ASSERT_TRUE(service.setString(HKEY_CURRENT_USER, kAccount, "Login", "me"));
    // An ordinary stored value is refused, so a wrong call cannot remove a setting from the store
    // file.
    EXPECT_FALSE(service.deleteLiveValue(HKEY_CURRENT_USER, kAccount, "Login")) << "no live value";
    EXPECT_EQ(program.getString(HKEY_CURRENT_USER, kAccount, "Login"), QString("me"));

    testsupport::TempEnv home;
    home.setEnv("XDG_RUNTIME_DIR", "");
    ::testing::internal::CaptureStderr();
    // With no runtime folder the value goes into the SQLite file itself. deleteLiveValue has
    // nothing to act on and must leave that copy alone; the captured stderr holds the notice and
    // is thrown away.
    Registry bare(home.registryPath());
    ASSERT_TRUE(bare.setString(HKEY_LOCAL_MACHINE, adapters, "Adapter2", "7;;churn0;;0;Ethernet"));
    EXPECT_FALSE(bare.deleteLiveValue(HKEY_LOCAL_MACHINE, adapters, "Adapter2")) << "no live store";
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Registry(home.registryPath()).getString(HKEY_LOCAL_MACHINE, adapters, "Adapter2"),
              QString("7;;churn0;;0;Ethernet"));
}

// By its slot, as a writer empties a slot it wrote: the live store alone,
// what it held not looked at first.
TEST_F(RegistryTest, ALiveValueDeletedByItsSlotLeavesTheStoreFile) {
    const QString path = env.registryPath();
    const QString adapters = QStringLiteral("Software\\Vondrel\\Service\\Adapters");
    // The slot follows from hive, key and name alone and is asked of the class, so it can be found
    // before a store is opened and is the same for each object.
    const int slot = Registry::liveValueSlot(HKEY_LOCAL_MACHINE, adapters, "Adapter2");
    ASSERT_GE(slot, 0);
    Registry service(path), program(path);
    ASSERT_TRUE(service.setString(HKEY_LOCAL_MACHINE, adapters, "Adapter2", "7;;churn0;;0;Ethernet"));
    EXPECT_TRUE(service.deleteLiveValue(slot));
    EXPECT_EQ(program.getString(HKEY_LOCAL_MACHINE, adapters, "Adapter2"), std::nullopt);
    EXPECT_TRUE(service.deleteLiveValue(slot)) << "gone already";

    ASSERT_TRUE(service.setString(HKEY_LOCAL_MACHINE, adapters, "Adapter2", "8;;churn0;;0;Ethernet"));
    ASSERT_TRUE(service.saveLiveValues());
    ASSERT_TRUE(service.setString(HKEY_LOCAL_MACHINE, adapters, "Adapter2", "9;;churn0;;0;Ethernet"));
    EXPECT_TRUE(service.deleteLiveValue(slot));
    EXPECT_EQ(program.getString(HKEY_LOCAL_MACHINE, adapters, "Adapter2"), QString("8;;churn0;;0;Ethernet"));
    // Reading by slot falls back to the saved copy just as reading by name does.
    EXPECT_EQ(program.getLiveValue(slot), QString("8;;churn0;;0;Ethernet"));

    // One number below the range of slots and one beyond it: both are refused instead of reaching
    // outside the live store.
    for (const int none : {-1, 99})
        EXPECT_FALSE(service.deleteLiveValue(none)) << "no slot " << none;

    testsupport::TempEnv home;
    home.setEnv("XDG_RUNTIME_DIR", "");
    ::testing::internal::CaptureStderr();
    Registry bare(home.registryPath());
    ASSERT_TRUE(bare.setString(HKEY_LOCAL_MACHINE, adapters, "Adapter2", "7;;churn0;;0;Ethernet"));
    EXPECT_FALSE(bare.deleteLiveValue(slot)) << "no live store";
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Registry(home.registryPath()).getString(HKEY_LOCAL_MACHINE, adapters, "Adapter2"),
              QString("7;;churn0;;0;Ethernet"));
}

TEST_F(RegistryTest, EachStoreHasItsOwnLiveStore) {
    // The standard store has the standard name; any other its own file.
    EXPECT_EQ(Registry(env.registryPath()).livePath(), env.runtimeDir() + "/vondrel/live.values");
    const QString other = env.root() + "/other/registry.sqlite";
    // The name is derived from the store's path: a second object on the same path must arrive at
    // the same file, or programs would not see each other's live values, and a different path must
    // give a different file.
    const QString live = Registry(other).livePath();
    EXPECT_TRUE(live.startsWith(env.runtimeDir() + "/vondrel/live-")) << live.toStdString();
    EXPECT_EQ(Registry(other).livePath(), live);
    EXPECT_NE(Registry(env.root() + "/third/registry.sqlite").livePath(), live);
}

TEST_F(RegistryTest, WithoutAUsableRuntimeFolderLiveValuesGoToTheStoreAndItIsSaidOnce) {
    // Three ways to have no usable runtime folder: none is named, the name is not an absolute
    // path, or a plain file stands where the folder should be.
    const struct {
        const char *what;
        const char *runtime; // relative to the test's root; nullptr: unset
        bool readOnly;
        bool plantFolder;
    } cases[] = {
        {"no runtime folder", nullptr, false, false},
        {"a relative runtime folder", "relative", false, false},
        {"a runtime folder that is a file", "locked", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempEnv home;
        if (!c.runtime)
            home.setEnv("XDG_RUNTIME_DIR", "");
        else if (QString(c.runtime) == "relative")
            home.setEnv("XDG_RUNTIME_DIR", "relative/run");
        else
            home.setEnv("XDG_RUNTIME_DIR", home.root() + "/" + c.runtime);
        const QString runtime = home.root() + "/" + (c.runtime ? c.runtime : "none");
        if (c.readOnly)
            writeAll(runtime, "not a folder");
        Registry probe(home.registryPath());
        if (c.plantFolder)
            QDir().mkpath(probe.livePath());
        ::testing::internal::CaptureStderr();
        QString stderrText;
        {
            Registry service(home.registryPath());
            EXPECT_TRUE(service.setString(HKEY_LOCAL_MACHINE, kServiceKey, kStats, "20241231;1;2;3"));
            // A second write with other figures: the notice must not be repeated, although this
            // value too has to go to the store. Its 4 at the end shows that the row was replaced.
            EXPECT_TRUE(service.setString(HKEY_LOCAL_MACHINE, kServiceKey, kStats, "20241231;1;2;4"));
            stderrText = QString::fromStdString(::testing::internal::GetCapturedStderr());
        }
        EXPECT_EQ(stderrText.count("the live values are kept in the settings store"), 1) << stderrText.toStdString();
        EXPECT_TRUE(RawStore(home.registryPath()).rows().contains("HKLM|Software\\Vondrel\\Service|NetworkStats|20241231;1;2;4"));
        Registry program(home.registryPath());
        EXPECT_EQ(program.getString(HKEY_LOCAL_MACHINE, kServiceKey, kStats), QString("20241231;1;2;4"));
        // Asked by slot, the value is found as well, although no live store holds it, so a reader
        // need not know where it is kept.
        EXPECT_EQ(program.getLiveValue(Registry::liveValueSlot(HKEY_LOCAL_MACHINE, kServiceKey, kStats)),
                  QString("20241231;1;2;4"));
    }
}

TEST_F(RegistryTest, ProcessesRewritingTheLiveValueLeaveReadersOnlyWholeValues) {
    const QString path = env.registryPath();
    Registry program(path);
    // With "live" the two processes keep rewriting one and the same value. They are not told to
    // wait, so the reading loop starts right after they do.
    Writers writers(path, {QStringLiteral("alpha"), QStringLiteral("beta")}, {QStringLiteral("live")});
    ASSERT_TRUE(writers.started());
    int reads = 0, torn = 0;
    while (writers.running()) {
        if (const auto value = program.getString(HKEY_LOCAL_MACHINE, kServiceKey, kStats)) {
            ++reads;
            // A value mixed from two writes would not parse. The live file is not under SQLite's
            // locking, so whole values have to be ensured by the live store itself.
            if (!racetest::parse(*value))
                ++torn;
        }
    }
    writers.expectSucceeded();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(torn, 0);
    const auto last = racetest::parse(program.getString(HKEY_LOCAL_MACHINE, kServiceKey, kStats).value_or(""));
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->n, racetest::kWrites - 1);
    // Though the value was rewritten many times, its name does not occur in the SQLite file:
    // keeping those writes off the disk is the purpose of the live store.
    EXPECT_FALSE(RawStore(path).rows().join("\n").contains("NetworkStats")) << "the disk got none of them";
}

TEST_F(RegistryTest, ALiveStoreThatCannotBeMadeAgainHandsTheValueToTheStore) {
    const QString path = env.registryPath();
    Registry service(path), program(path);
    ASSERT_TRUE(service.setString(HKEY_LOCAL_MACHINE, kServiceKey, kStats, "20241231;1;2;3"));
    const QString live = service.livePath();
    // Something that is no file takes the live store's place.
    ASSERT_TRUE(QFile::remove(live));
    // A folder at the live file's path can be neither opened for writing nor replaced by a file
    // through a plain rename, so the live store cannot come back.
    ASSERT_TRUE(QDir().mkpath(live));
    ::testing::internal::CaptureStderr();
    // The write still succeeds, because the value goes to the SQLite file instead. The second one
    // shows that this lasts and that the notice comes once.
    EXPECT_TRUE(service.setString(HKEY_LOCAL_MACHINE, kServiceKey, kStats, "20241231;4;5;6"));
    EXPECT_TRUE(service.setString(HKEY_LOCAL_MACHINE, kServiceKey, kStats, "20241231;7;8;9"));
    const QString said = QString::fromStdString(::testing::internal::GetCapturedStderr());
    EXPECT_EQ(said.count("the live values are kept in the settings store"), 1) << said.toStdString();
    EXPECT_TRUE(RawStore(path).rows().contains("HKLM|Software\\Vondrel\\Service|NetworkStats|20241231;7;8;9"));
    // This reader was opened while the live store still worked and must find the value in its new
    // place without being reopened.
    EXPECT_EQ(program.getString(HKEY_LOCAL_MACHINE, kServiceKey, kStats), QString("20241231;7;8;9"));
}

TEST_F(RegistryTest, ALiveStoreDeletedWhileRunningIsMadeAgainWithItsValues) {
    // Set before the stores are made, so both look at their files on each use and the test need
    // not wait for a check period to pass.
    env.setEnv("VONDREL_STORE_CHECK_MS", "0");
    const QString path = env.registryPath();
    Registry service(path), program(path);
    service.setString(HKEY_LOCAL_MACHINE, kServiceKey, kStats, "20241231;1;2;3");
    ASSERT_EQ(program.getString(HKEY_LOCAL_MACHINE, kServiceKey, kStats), QString("20241231;1;2;3"));
    const QString live = service.livePath();
    ASSERT_TRUE(QFile::remove(live));
    ::testing::internal::CaptureStderr();
    // The write notices that the live file is gone and makes a new one at the same path, so the
    // value is not left in a file without a name.
    EXPECT_TRUE(service.setString(HKEY_LOCAL_MACHINE, kServiceKey, kStats, "20241231;5;6;7"));
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_EQ(modeOf(live), 0600);
    // The program last read from the deleted file. It must move over to the new one by itself, or
    // it would go on showing 1;2;3.
    EXPECT_EQ(program.getString(HKEY_LOCAL_MACHINE, kServiceKey, kStats), QString("20241231;5;6;7"));
    EXPECT_EQ(program.getLiveValue(Registry::liveValueSlot(HKEY_LOCAL_MACHINE, kServiceKey, kStats)),
              QString("20241231;5;6;7"));
    EXPECT_EQ(Registry(path).getString(HKEY_LOCAL_MACHINE, kServiceKey, kStats), QString("20241231;5;6;7"));
    // Nothing reached the durable file.
    EXPECT_FALSE(RawStore(path).rows().join("\n").contains("NetworkStats"));
}

// A reader told of the store's changes by its watch need not ask for the
// change count in between: every committed change is told, whoever made it,
// and reads or other files beside the store are not.
TEST_F(RegistryTest, TheStoreWatchTellsEveryCommittedChangeAndNothingElse) {
    const QString settings = QStringLiteral("Software\\Vondrel\\Service\\Settings");
    Registry reader(env.registryPath()), writer(env.registryPath());
    ASSERT_TRUE(writer.setString(HKEY_LOCAL_MACHINE, settings, "MonitorAdapter", "eth0"));
    const int watch = reader.storeChangeWatch();
    ASSERT_GE(watch, 0);
    EXPECT_EQ(reader.storeChangeWatch(), watch) << "one watch";
    // The write made before the watch existed is not reported: the watch starts quiet and tells
    // only what comes after it.
    EXPECT_FALSE(readableWithin(watch, 0));

    // Reads, of this object and another one, change nothing.
    EXPECT_EQ(reader.getString(HKEY_LOCAL_MACHINE, settings, "MonitorAdapter"), "eth0");
    EXPECT_EQ(writer.getString(HKEY_LOCAL_MACHINE, settings, "MonitorAdapter"), "eth0");
    ASSERT_TRUE(reader.changeCount().has_value());
    EXPECT_FALSE(readableWithin(watch, 0));

    // Answers true only when all five bytes were accepted, so a case cannot pass just because
    // nothing was written.
    const auto writeBeside = [&](const QString &name) {
        QFile f(QFileInfo(env.registryPath()).absolutePath() + "/" + name);
        return f.open(QIODevice::WriteOnly) && f.write("state") == 5;
    };
    // The cases run in this order on one store. The raw UPDATE needs the MonitorAdapter row to
    // exist, as an update that matches no row changes nothing, so the delete comes after it.
    const struct {
        const char *what;
        std::function<bool()> change;
        bool told;
    } cases[] = {
        {"another store object writes",
         [&] { return writer.setString(HKEY_LOCAL_MACHINE, settings, "MonitorAdapter", "wlan0"); }, true},
        {"another tool's connection writes",
         [&] {
             RawStore raw(env.registryPath());
             raw.exec("UPDATE registry SET data='eth1' WHERE name='MonitorAdapter'");
             return true;
         },
         true},
        {"another process writes",
         [&] {
             QProcess p;
             p.start(QStringLiteral(STORE_WRITER_PATH), {env.registryPath(), "watched"});
             return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
         },
         true},
        {"another store object deletes", [&] { return writer.deleteValue(HKEY_LOCAL_MACHINE, settings, "MonitorAdapter"); },
         true},
        {"a file beside the store is written", [&] { return writeBeside(QFileInfo(env.registryPath()).fileName() + ".state"); },
         false},
        {"another file of the folder is written", [&] { return writeBeside("other.sqlite-wal"); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = reader.changeCount();
        ASSERT_TRUE(c.change());
        // Waited for in every case, the untold ones included: a file written beside the store
        // wakes the descriptor too. Readable therefore means only "look", and noticeStoreChanges
        // decides.
        ASSERT_TRUE(readableWithin(watch, 30000));
        // Empties the descriptor and says whether the store itself was changed. Had it left events
        // behind, the next case would be woken by this one's.
        EXPECT_EQ(reader.noticeStoreChanges(), c.told);
        EXPECT_FALSE(readableWithin(watch, 0)) << "everything taken";
        // The change count serves as the independent witness: it has to move just when the watch
        // says that the store changed.
        if (c.told)
            EXPECT_NE(reader.changeCount(), before);
        else
            EXPECT_EQ(reader.changeCount(), before);
    }
}

TEST_F(RegistryTest, TheChangeCountMovesOnlyWithACommittedChange) {
    Registry reader(env.registryPath()), writer(env.registryPath());
    ASSERT_TRUE(writer.setString(HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service\\Settings", "MonitorAdapter", "eth0"));
    const auto start = reader.changeCount();
    ASSERT_TRUE(start.has_value());
    // Reads, and nothing at all, leave it.
    EXPECT_EQ(reader.getString(HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service\\Settings", "MonitorAdapter"), "eth0");
    // Asked twice on purpose: neither the read before nor asking for the count may move it.
    EXPECT_EQ(reader.changeCount(), start);
    EXPECT_EQ(reader.changeCount(), start);
    // The order matters here too: the last case deletes the MinToTray value that the case before
    // it wrote. That earlier case also shows that the object's own writes count, not only those of
    // others.
    const struct {
        const char *what;
        std::function<bool()> change;
    } cases[] = {
        {"another store object writes",
         [&] { return writer.setString(HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service\\Settings", "MonitorAdapter", "wlan0"); }},
        {"another tool's connection writes",
         [&] {
             RawStore raw(env.registryPath());
             raw.exec("UPDATE registry SET data='eth1' WHERE name='MonitorAdapter'");
             return true;
         }},
        {"this object writes",
         [&] { return reader.setString(HKEY_CURRENT_USER, "Software\\Vondrel", "MinToTray", "1"); }},
        {"another store object deletes",
         [&] { return writer.deleteValue(HKEY_CURRENT_USER, "Software\\Vondrel", "MinToTray"); }},
    };
    std::optional<quint64> last = start;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.change());
        const auto now = reader.changeCount();
        ASSERT_TRUE(now.has_value());
        // Compared with the previous case's count and not with the start, so each change has to
        // move it by itself. Asking again straight after shows that it has settled.
        EXPECT_NE(now, last);
        EXPECT_EQ(reader.changeCount(), now);
        last = now;
    }
}

// The store's own place and folder when they are links.
TEST_F(RegistryTest, ALinkAtTheStoresPlaceIsMovedAsideAndItsTargetLeftAlone) {
    const QString path = env.registryPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The target: a store another tool holds, readable by all.
    const QString target = env.root() + "/elsewhere.sqlite";
    {
        Registry other(target);
        ASSERT_TRUE(other.setString(HKEY_CURRENT_USER, kAccount, "Login", "theirs"));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
    // Taken after the other store was closed, so its journal is already written back and a later
    // difference could only come from the stores opened through the link.
    const QByteArray before = readAll(target);
    ASSERT_TRUE(QFile::link(target, path));

    ::testing::internal::CaptureStderr();
    {
        // The first object finds the link and moves it aside; the second must then open the fresh
        // file as it is. Their shared values and the single aside entry further down show that it
        // did.
        Registry program(path), service(path);
        // "theirs" here would mean that the link was followed.
        EXPECT_EQ(program.getString(HKEY_CURRENT_USER, kAccount, "Login"), std::nullopt);
        EXPECT_TRUE(program.setString(HKEY_CURRENT_USER, kAccount, "Login", "mine"));
        EXPECT_TRUE(service.setString(HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service", "TrafficState", "state"));
        EXPECT_EQ(service.getString(HKEY_CURRENT_USER, kAccount, "Login"), QString("mine"));
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("it is a link"), std::string::npos) << said;
    // A file of the programs' own at the path; the link kept aside, its target as it was.
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(modeOf(path), 0600);
    // Opening a store narrows its file to 0600, so 0644 shows that the target was never opened as
    // one.
    EXPECT_EQ(modeOf(target), 0644);
    EXPECT_EQ(readAll(target), before);
    const QStringList aside = asideFiles(path);
    ASSERT_EQ(aside.size(), 1);
    // The entry moved aside is the link itself, still pointing to its target, and not a copy of
    // the file behind it.
    EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath() + "/" + aside.first()).symLinkTarget(), target);
    EXPECT_EQ(RawStore(target).rows(), QStringList{"HKCU|Software\\Vondrel\\Account|Login|theirs"});
}

TEST_F(RegistryTest, AStoreFolderLinkIsFollowedWhenTheUsersOwnAndRefusedWhenOthersCouldChangeIt) {
    // Both rounds are alike but for the mode of the folder that holds the link's target: at 0755
    // only its owner can swap the target, at 0777 anyone could.
    for (const bool othersMayWrite : {false, true}) {
        SCOPED_TRACE(othersMayWrite ? "the link's target in a folder everyone may write" : "a dotfiles link");
        testsupport::TempEnv home;
        const QString repo = home.root() + "/dotfiles";
        QDir().mkpath(repo + "/vondrel");
        ::chmod(QFile::encodeName(repo).constData(), othersMayWrite ? 0777 : 0755);
        ::chmod(QFile::encodeName(repo + "/vondrel").constData(), 0700);
        ASSERT_TRUE(QFile::link(repo + "/vondrel", home.root() + "/config/vondrel"));
        ::testing::internal::CaptureStderr();
        bool written = false;
        {
            Registry store(home.registryPath());
            written = store.setString(HKEY_CURRENT_USER, kAccount, "Login", "jan");
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        // A refusal shows in three places: the write fails, no store file appears behind the link,
        // and stderr gives the reason.
        EXPECT_EQ(written, !othersMayWrite) << said;
        EXPECT_EQ(QFileInfo::exists(repo + "/vondrel/registry.sqlite"), !othersMayWrite);
        if (othersMayWrite)
            EXPECT_NE(said.find("is a link that is not followed"), std::string::npos) << said;
        else
            EXPECT_EQ(RawStore(repo + "/vondrel/registry.sqlite").rows(),
                      QStringList{"HKCU|Software\\Vondrel\\Account|Login|jan"});
    }
}

TEST_F(RegistryTest, ALinkAtTheLiveFileOrItsFolderIsReplacedAndTheValuesStayOffTheStore) {
    for (const bool folderLink : {false, true}) {
        SCOPED_TRACE(folderLink ? "a linked vondrel folder" : "a link at the live file");
        testsupport::TempEnv home;
        const QString path = home.registryPath();
        // Asked before the link is planted. Finding the path must not itself make the vondrel
        // folder, as a link cannot be made where something already stands.
        const QString live = Registry(path).livePath();
        const QString victim = home.root() + "/victim";
        QDir().mkpath(victim);
        // Has the live file's own name, so a store that followed the folder link would overwrite
        // exactly this file.
        writeAll(victim + "/live.values", "keep");
        if (folderLink) {
            ASSERT_TRUE(QFile::link(victim, home.runtimeDir() + "/vondrel"));
        } else {
            QDir().mkpath(home.runtimeDir() + "/vondrel");
            ::chmod(QFile::encodeName(home.runtimeDir() + "/vondrel").constData(), 0700);
            ASSERT_TRUE(QFile::link(victim + "/live.values", live));
        }
        ::testing::internal::CaptureStderr();
        std::string said;
        {
            Registry service(path);
            for (int second = 1; second <= 3; ++second)
                ASSERT_TRUE(service.setString(HKEY_LOCAL_MACHINE, kServiceKey, kStats,
                                              QString("20241231;%1;2;3").arg(second)));
            said = ::testing::internal::GetCapturedStderr();
            // The last of the three writes, 3;2;3, read by a new object: the value is in a live
            // file that others find, not just in the writer's memory.
            EXPECT_EQ(Registry(path).getString(HKEY_LOCAL_MACHINE, kServiceKey, kStats), QString("20241231;3;2;3"));
        }
        // The link is replaced and not taken as a reason to give up on the live store, so there is
        // no notice of falling back, and the SQLite file has no rows.
        EXPECT_EQ(said.find("kept in the settings store"), std::string::npos) << said;
        EXPECT_EQ(RawStore(path).rows(), QStringList());
        EXPECT_FALSE(QFileInfo(live).isSymLink());
        EXPECT_FALSE(QFileInfo(home.runtimeDir() + "/vondrel").isSymLink());
        EXPECT_EQ(modeOf(live), 0600);
        // The link was taken away without writing through it: the file behind it still has its
        // content in both rounds.
        EXPECT_EQ(readAll(victim + "/live.values"), QByteArray("keep"));
    }
}
