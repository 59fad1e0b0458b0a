/*
 * Exercises the settings layer on top of the registry store: range checks with write-back of
 * defaults, the mapping of sections to hives and keys, the low-level read, write and delete calls,
 * and the string scrambler. The fixture tests write through the core functions and then look at
 * the store directly, so what a call answers and what it leaves behind are checked apart. The
 * fixture opens its context on a temporary store before the test body runs. The two tests at the
 * end open their own context, because they need a path that cannot be written or a file that is
 * damaged first.
 */
#include "base/codepage.h"
#include "core/context.h"
#include "core/regkeys.h"
#include "platform/registry.h"
#include "support/tempenv.h"

#include <QFile>

#include <gtest/gtest.h>
#include <random>

using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;

namespace {

// Section "-1" stands for this key itself; other section names are appended to it.
const QString kRoot = QStringLiteral("Software\\Vondrel");

class RegKeysTest : public ::testing::Test {
protected:
    testsupport::TempEnv env;
    // Must stay below env: members are built in declaration order and this initialiser asks env
    // for its path. Destruction runs the other way round, so the context goes before the
    // environment it works in.
    core::ScopedContext context{env.registryPath()};

    platform::Registry &store() { return core::ctx().registry(); }
    // Reads the raw text past GetSetting, which may write a default back and so change what is
    // being checked. The section mapping is spelled out a second time here on purpose of
    // comparison: "-1" gives the root key, "Mail" gives the root key plus "\Mail" in the user
    // hive, and "Service" gives "\Service\Settings" in the machine hive. An absent value comes
    // back as an empty optional, which differs from a stored blank.
    std::optional<QString> stored(const QString &name, const QString &section = QStringLiteral("-1")) {
        const bool service = section == QLatin1String("Service");
        const QString key = section == QLatin1String("-1") ? kRoot
                            : service                      ? kRoot + QStringLiteral("\\Service\\Settings")
                                                           : kRoot + QLatin1Char('\\') + section;
        return store().getString(service ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, key, name);
    }
};

TEST_F(RegKeysTest, GetSettingKeepsValidTextsAndWritesTheDefaultBackForOthers) {
    const std::optional<QString> missing;
    // Kind 0 compares the leading number with min and max, so "45x" counts as 45 and stays, while
    // "abc" counts as 0 and falls below 30. Kind -1 accepts "0", "1" or a text of two characters
    // and more, so "2" and "x" give way to the default but "xy" stays. Other kinds answer nothing
    // and leave the store alone. The default "-99999" means there is none: an invalid value is
    // then neither returned nor replaced.
    const struct {
        const char *what;
        // Without a value here the setting is left out of the store before the call.
        std::optional<QString> before;
        const char *defaultValue, *min, *max;
        int kind;
        // Two separate expectations, since they can differ: an empty default is answered as "" but
        // stored as one blank.
        std::optional<QString> result, after;
    } cases[] = {
        {"number below range", QStringLiteral("20"), "60", "30", "1440", 0, QStringLiteral("60"), QStringLiteral("60")},
        {"letters only read as 0", QStringLiteral("abc"), "60", "30", "1440", 0, QStringLiteral("60"),
         QStringLiteral("60")},
        {"leading number in range kept as written", QStringLiteral("45x"), "60", "30", "1440", 0,
         QStringLiteral("45x"), QStringLiteral("45x")},
        {"above range", QStringLiteral("1441"), "60", "30", "1440", 0, QStringLiteral("60"), QStringLiteral("60")},
        {"range ends are inside", QStringLiteral("1440"), "60", "30", "1440", 0, QStringLiteral("1440"),
         QStringLiteral("1440")},
        {"missing number", missing, "60", "30", "1440", 0, QStringLiteral("60"), QStringLiteral("60")},
        {"digit in a 0..3 range", QStringLiteral("2"), "0", "0", "3", 0, QStringLiteral("2"), QStringLiteral("2")},
        {"negative range", QStringLiteral("-5"), "-1", "-10", "-1", 0, QStringLiteral("-5"), QStringLiteral("-5")},
        {"flag 0", QStringLiteral("0"), "1", "0", "1", -1, QStringLiteral("0"), QStringLiteral("0")},
        {"flag 1", QStringLiteral("1"), "0", "0", "1", -1, QStringLiteral("1"), QStringLiteral("1")},
        {"single digit 2 is no flag", QStringLiteral("2"), "0", "0", "1", -1, QStringLiteral("0"),
         QStringLiteral("0")},
        {"single letter replaced", QStringLiteral("x"), "abc", "0", "1", -1, QStringLiteral("abc"),
         QStringLiteral("abc")},
        {"two characters stay", QStringLiteral("xy"), "abc", "0", "1", -1, QStringLiteral("xy"), QStringLiteral("xy")},
        {"blank replaced by text default", QStringLiteral(" "), "abc", "0", "1", -1, QStringLiteral("abc"),
         QStringLiteral("abc")},
        {"missing text", missing, "abc", "0", "1", -1, QStringLiteral("abc"), QStringLiteral("abc")},
        {"empty default reads empty, stores a blank", missing, "", "0", "1", -1, QString(""), QStringLiteral(" ")},
        {"no default: invalid answers nothing", QStringLiteral("20"), "-99999", "30", "1440", 0, missing,
         QStringLiteral("20")},
        {"no default: missing stays missing", missing, "-99999", "0", "1", -1, missing, missing},
        {"no default: valid answers the text", QStringLiteral("100"), "-99999", "30", "1440", 0,
         QStringLiteral("100"), QStringLiteral("100")},
        {"unknown kind answers nothing", QStringLiteral("5"), "7", "0", "10", 1, missing, QStringLiteral("5")},
        {"unknown kind writes nothing", missing, "7", "0", "10", 2, missing, missing},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh name per row (Value0, Value1 and so on) keeps a default written back by one row
        // from being read by the next.
        const QString name = QStringLiteral("Value%1").arg(n++);
        if (c.before)
            store().setString(HKEY_CURRENT_USER, kRoot + QStringLiteral("\\Test"), name, *c.before);
        const auto result = core::GetSetting(name, QString::fromUtf8(c.defaultValue), QString::fromUtf8(c.min),
                                             QString::fromUtf8(c.max), c.kind, QStringLiteral("Test"));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(stored(name, QStringLiteral("Test")), c.after);
    }
}

// An empty text is turned into " " on its way into the store, whichever function writes it.
TEST_F(RegKeysTest, EmptyTextIsStoredAsOneBlank) {
    QString value;
    EXPECT_TRUE(core::RegSetString(HKEY_CURRENT_USER, kRoot, QStringLiteral("A"), value));
    // RegSetString takes the text by reference and changes the caller's variable too, so a caller
    // that goes on using it holds the blank.
    EXPECT_EQ(value, QStringLiteral(" "));
    EXPECT_EQ(stored(QStringLiteral("A")), QStringLiteral(" "));

    core::SaveSetting(QStringLiteral("Signature"), QString(), QString(), QStringLiteral("Mail"), HKEY_CURRENT_USER);
    EXPECT_EQ(stored(QStringLiteral("Signature"), QStringLiteral("Mail")), QStringLiteral(" "));
    // A text setting with an empty default reads back empty, and stays a blank.
    EXPECT_EQ(core::GetSetting(QStringLiteral("Signature"), QString(), QStringLiteral("0"), QStringLiteral("1"), -1,
                               QStringLiteral("Mail")),
              QString(""));
    EXPECT_EQ(stored(QStringLiteral("Signature"), QStringLiteral("Mail")), QStringLiteral(" "));

    core::SaveRegSetting(QStringLiteral("Other"), QString(), QStringLiteral("-1"));
    // GetRegSetting hands out the stored blank as it is. GetSetting above gave "" because a blank
    // fails its text check and the empty default took its place.
    EXPECT_EQ(core::GetRegSetting(QStringLiteral("Other"), QStringLiteral("-1")), QStringLiteral(" "));
}

TEST_F(RegKeysTest, NamesAndSectionsAreFoundInAnyLetterCase) {
    core::SaveSetting(QStringLiteral("WarningWarn"), QStringLiteral("1"), QString(), QStringLiteral("Warning"),
                      HKEY_CURRENT_USER);
    // The default differs from the saved "1", so a lookup that missed because of letter case would
    // answer "0" and show up here.
    EXPECT_EQ(core::GetSetting(QStringLiteral("Warningwarn"), QStringLiteral("0"), QStringLiteral("0"),
                               QStringLiteral("1"), -1, QStringLiteral("Warning")),
              QStringLiteral("1"));
    EXPECT_EQ(core::GetRegSetting(QStringLiteral("WARNINGWARN"), QStringLiteral("wARNING")), QStringLiteral("1"));
    // One name in its first spelling shows that the read in another case did not add a second
    // value beside it.
    EXPECT_EQ(store().valueNames(HKEY_CURRENT_USER, kRoot + QStringLiteral("\\Warning")),
              QStringList{QStringLiteral("WarningWarn")});
}

// For most rows the hive follows the root passed in, but "Service" ends in the machine hive
// whether the caller passes the user hive, the machine hive or 0.
TEST_F(RegKeysTest, SectionsMapToTheirHiveAndKey) {
    const struct {
        const char *section;
        // The root handed to SaveSetting, against the hive the value has to arrive in.
        long root;
        long hive;
        const char *key;
    } cases[] = {
        {"-1", HKEY_CURRENT_USER, HKEY_CURRENT_USER, "Software\\Vondrel"},
        {"Account", HKEY_CURRENT_USER, HKEY_CURRENT_USER, "Software\\Vondrel\\Account"},
        {"Account\\DUMeter", HKEY_CURRENT_USER, HKEY_CURRENT_USER, "Software\\Vondrel\\Account\\DUMeter"},
        {"Mail", HKEY_LOCAL_MACHINE, HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Mail"},
        {"Service", HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service\\Settings"},
        {"Service", HKEY_LOCAL_MACHINE, HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service\\Settings"},
        {"Service", 0, HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service\\Settings"},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString section = QString::fromUtf8(c.section);
        SCOPED_TRACE(c.section);
        // Uses n before the next line increments it, so name and value carry the same number. The
        // three "Service" rows share one key, and distinct names keep them from finding each
        // other's values.
        const QString name = QStringLiteral("Name%1").arg(n);
        const QString value = QStringLiteral("value%1").arg(n++);
        core::SaveSetting(name, value, QString(), section, c.root);
        EXPECT_EQ(store().getString(c.hive, QString::fromUtf8(c.key), name), value);
        const long otherHive = c.hive == HKEY_CURRENT_USER ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        // Catches a save that lands in both hives, which the check above would let through.
        EXPECT_FALSE(store().getString(otherHive, QString::fromUtf8(c.key), name).has_value());
        // The wrappers without a root use the current user's hive, the machine's for "Service".
        if (c.root == HKEY_CURRENT_USER || section == QLatin1String("Service")) {
            EXPECT_EQ(core::GetRegSetting(name, section), value);
        }
    }
    core::SaveRegSetting(QStringLiteral("NetworkStats"), QStringLiteral("x"), QStringLiteral("Service"));
    EXPECT_EQ(store().getString(HKEY_LOCAL_MACHINE, kRoot + QStringLiteral("\\Service\\Settings"),
                                QStringLiteral("NetworkStats")),
              QStringLiteral("x"));
}

TEST_F(RegKeysTest, PrimitivesReadNothingAsEmptyAndDeleteQuietly) {
    EXPECT_EQ(core::RegGetString(HKEY_CURRENT_USER, kRoot, QStringLiteral("Missing")), QString());
    QString value = QStringLiteral("x");
    // A root outside the two hives is refused with false on writing and reads as an empty text.
    EXPECT_FALSE(core::RegSetString(0x80000000L, kRoot, QStringLiteral("A"), value));
    EXPECT_EQ(core::RegGetString(0x80000000L, kRoot, QStringLiteral("A")), QString());

    // Asserted, because after a failed write the delete check below would pass without testing
    // anything.
    ASSERT_TRUE(core::RegSetString(HKEY_CURRENT_USER, kRoot, QStringLiteral("A"), value));
    // Deletes "A" by the name "a": deleting ignores letter case as reading does.
    core::RegDeleteValue(HKEY_CURRENT_USER, kRoot, QStringLiteral("a"));
    EXPECT_EQ(core::RegGetString(HKEY_CURRENT_USER, kRoot, QStringLiteral("A")), QString());
    // The value is already gone, and the next call names a key that does not exist. Neither result
    // is checked; the calls just have to return quietly.
    core::RegDeleteValue(HKEY_CURRENT_USER, kRoot, QStringLiteral("A"));
    core::RegDeleteValue(HKEY_CURRENT_USER, kRoot + QStringLiteral("\\NoSuchKey"), QStringLiteral("A"));
}

TEST_F(RegKeysTest, AppDataFolderReadsAsTheDataHome) {
    // The test stores nothing under this key beforehand, yet the read has to answer with the data
    // home of the temporary environment.
    EXPECT_EQ(core::RegGetString(HKEY_CURRENT_USER,
                                 QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"),
                                 QStringLiteral("AppData")),
              env.dataHome());
}

TEST_F(RegKeysTest, ValuesLongerThan1024BytesAreKeptWhole) {
    // The end differs from the filler, so a text cut short or filled up with more of the same
    // letter does not compare equal.
    const QString longText = QString(3000, QLatin1Char('a')) + QStringLiteral("tail");
    // Has 700 characters, which is below 1024, but three bytes for each of them, so a limit
    // counted in bytes shows up here even where one counted in characters would not.
    const QString multiByte = QString(700, QChar(0x20AC)); // 2100 bytes as UTF-8
    // Both texts go under one name, so the second save also replaces a longer text (3004
    // characters) by a shorter one (700).
    for (const QString &value : {longText, multiByte}) {
        core::SaveSetting(QStringLiteral("Long"), value, QString(), QStringLiteral("Premium"), HKEY_CURRENT_USER);
        EXPECT_EQ(core::GetSetting(QStringLiteral("Long"), QStringLiteral("default"), QStringLiteral("0"),
                                   QStringLiteral("1"), -1, QStringLiteral("Premium")),
                  value);
        EXPECT_EQ(stored(QStringLiteral("Long"), QStringLiteral("Premium")), value);
    }
}

// The key pairs of the scrambler by position: (k, k+1) with k = i mod 10, 0 read as 1.
TEST_F(RegKeysTest, ScrambleMasksFollowTheKeyPairs) {
    const QString key = QStringLiteral("Qorvastine");
    // Entry i is the k for position i + 1. Position 9 uses pair (9, 10); position 10 gives 10 mod
    // 10 = 0, read as 1, and position 11 gives 1 again, hence the two ones in a row. The same
    // happens at positions 20 and 21.
    const int firstOfPair[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 1};
    const int count = int(std::size(firstOfPair));
    // XOR with 0 leaves the mask unchanged, so scrambling NUL characters lays the masks bare.
    const QString scrambled = core::ScrambleString(QString(count, QChar(0)));
    ASSERT_EQ(scrambled.size(), count);
    for (int i = 0; i < count; ++i) {
        const int k = firstOfPair[i];
        // k counts from 1 while at() counts from 0. For position 1 this is 'Q' ^ 'o' = 0x51 ^ 0x6F
        // = 0x3E, the character ">".
        EXPECT_EQ(scrambled.at(i).unicode(), key.at(k - 1).unicode() ^ key.at(k).unicode()) << "position " << i + 1;
    }
    EXPECT_EQ(core::ScrambleString(QString()), QString());
}

// The masks depend on position and key but not on the text, and XOR undoes itself, so one function
// serves for both directions.
TEST_F(RegKeysTest, ScrambleTwiceGivesTheTextBack) {
    std::vector<QString> texts = {QStringLiteral("secret"), QStringLiteral("user@example.be"),
                                  QStringLiteral("\u00e9\u00e8\u20ac\u2122\u0081"),
                                  QStringLiteral("\u0141\u00f3d\u017a \U0001F600 \u4e2d")};
    QString allCodes;
    for (int code = 0; code < 256; ++code)
        allCodes += vb::Chr(code);
    texts.push_back(allCodes);
    // The fixed seed makes the generator give the same numbers on each run, so a failing text can
    // be reproduced.
    std::mt19937 random(1234);
    // The last character is a surrogate pair and fills two places, so the random picks can take
    // half of it. Such a lone half has to survive the round trip as well.
    const QString alphabet = allCodes + QStringLiteral("\u0141\u4e2d\U0001F600");
    for (int n = 0; n < 300; ++n) {
        QString text;
        const int length = int(random() % 60);
        for (int i = 0; i < length; ++i)
            text += alphabet.at(int(random() % alphabet.size()));
        texts.push_back(text);
    }
    for (const QString &text : texts) {
        const QString once = core::ScrambleString(text);
        EXPECT_EQ(once.size(), text.size());
        EXPECT_EQ(core::ScrambleString(once), text);
        // A text that fits the code page must still fit it after scrambling; texts with other
        // characters carry no such promise.
        if (vb::FitsWindows1252(text)) {
            EXPECT_TRUE(vb::FitsWindows1252(once));
        }
    }
    // A function that returned its input unchanged would pass the round trips above; this line
    // rules that out.
    EXPECT_NE(core::ScrambleString(QStringLiteral("secret")), QStringLiteral("secret"));
}

TEST_F(RegKeysTest, ScrambledTextHoldingNulIsStoredAndReadBackWhole) {
    // Seven characters with NUL at the start, in the middle and at the end, so cutting at the
    // first one would leave nothing.
    const QString withNuls = QString(QChar(0)) + QStringLiteral("pa") + QChar(0) + QStringLiteral("ss") + QChar(0);
    const QString password = core::ScrambleString(withNuls); // scrambles to a text holding NUL
    ASSERT_EQ(core::ScrambleString(password), withNuls);
    // Scrambling password again gives withNuls, so the text that goes into the store is the one
    // with the NUL characters.
    core::SaveSetting(QStringLiteral("Password"), core::ScrambleString(password), QString(), QStringLiteral("Account"),
                      HKEY_CURRENT_USER);
    const auto back = core::GetSetting(QStringLiteral("Password"), QString(), QStringLiteral("0"), QStringLiteral("1"),
                                       -1, QStringLiteral("Account"));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->size(), withNuls.size());
    EXPECT_EQ(*back, withNuls);
    EXPECT_EQ(core::ScrambleString(*back), password);
}

TEST_F(RegKeysTest, ScrambleKeyIsARootSettingWithTheBuiltInDefault) {
    const QString zeros(12, QChar(0));
    const QString withDefault = core::ScrambleString(zeros);
    // Scrambling looks up its key as a setting, and that lookup wrote the default back under the
    // root key.
    EXPECT_EQ(stored(QStringLiteral("ScrambleKey")), QStringLiteral("Qorvastine"));

    core::SaveSetting(QStringLiteral("ScrambleKey"), QStringLiteral("AbCd"), QString(), QStringLiteral("-1"),
                      HKEY_CURRENT_USER);
    const QString key = QStringLiteral("AbCd");
    const QString withOwn = core::ScrambleString(zeros);
    ASSERT_EQ(withOwn.size(), zeros.size());
    for (int i = 1; i <= zeros.size(); ++i) {
        // With four characters the k values run 1, 2, 3, then 4 mod 4 = 0 read as 1, then 1 again
        // at position 5. The new key applies to the next call without reopening the context.
        int k = i % 4;
        if (k == 0)
            k = 1;
        EXPECT_EQ(withOwn.at(i - 1).unicode(), key.at(k - 1).unicode() ^ key.at(k).unicode()) << "position " << i;
    }
    EXPECT_NE(withOwn, withDefault);
    EXPECT_EQ(core::ScrambleString(core::ScrambleString(QStringLiteral("secret"))), QStringLiteral("secret"));

    // A key too short to give pairs falls back to the built-in one.
    core::SaveSetting(QStringLiteral("ScrambleKey"), QStringLiteral("1"), QString(), QStringLiteral("-1"),
                      HKEY_CURRENT_USER);
    EXPECT_EQ(core::ScrambleString(zeros), withDefault);
}

TEST(RegKeysBadStore, StoreThatCannotBeWrittenAnswersDefaults) {
    testsupport::TempEnv env;
    // A plain file takes the place of a directory in the store's path, so nothing can be created
    // below it.
    QFile file(env.root() + QStringLiteral("/plainfile"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ::testing::internal::CaptureStderr();
    // Built while stderr is captured, because the message naming the path appears during
    // construction.
    core::ScopedContext context(env.root() + QStringLiteral("/plainfile/registry.sqlite"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("plainfile/registry.sqlite"), std::string::npos) << err;

    core::SaveSetting(QStringLiteral("UpdateTimeMins"), QStringLiteral("45"), QString(), QStringLiteral("-1"),
                      HKEY_CURRENT_USER);
    // The 45 saved just before is lost without an error, so the default comes back although 45
    // lies within 30 to 1440.
    EXPECT_EQ(core::GetSetting(QStringLiteral("UpdateTimeMins"), QStringLiteral("60"), QStringLiteral("30"),
                               QStringLiteral("1440"), 0, QStringLiteral("-1")),
              QStringLiteral("60"));
    EXPECT_FALSE(core::GetSetting(QStringLiteral("UpdateTimeMins"), QStringLiteral("-99999"), QStringLiteral("30"),
                                  QStringLiteral("1440"), 0, QStringLiteral("-1"))
                     .has_value());
    QString value = QStringLiteral("x");
    EXPECT_FALSE(core::RegSetString(HKEY_CURRENT_USER, kRoot, QStringLiteral("A"), value));
    // The key cannot be kept in this store either, yet scrambling still works both ways.
    EXPECT_EQ(core::ScrambleString(core::ScrambleString(QStringLiteral("secret"))), QStringLiteral("secret"));
}

TEST(RegKeysBadStore, CorruptStoreGivesDefaultsInAFreshStore) {
    testsupport::TempEnv env;
    {
        // The inner scope closes this context before the file is overwritten underneath it.
        core::ScopedContext first(env.registryPath());
        core::SaveSetting(QStringLiteral("UpdateTimeMins"), QStringLiteral("45"), QString(), QStringLiteral("-1"),
                          HKEY_CURRENT_USER);
    }
    QFile file(env.registryPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Writes 3000 bytes that are no database, in place of the store holding the 45.
    file.write(QByteArray("broken").repeated(500));
    file.close();

    ::testing::internal::CaptureStderr();
    core::ScopedContext context(env.registryPath());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("moved to"), std::string::npos) << err;
    EXPECT_EQ(core::GetSetting(QStringLiteral("UpdateTimeMins"), QStringLiteral("60"), QStringLiteral("30"),
                               QStringLiteral("1440"), 0, QStringLiteral("-1")),
              QStringLiteral("60"));
    // The default was written back by the call above and can be read again, so the replacement
    // store takes writes.
    EXPECT_EQ(core::GetRegSetting(QStringLiteral("UpdateTimeMins"), QStringLiteral("-1")), QStringLiteral("60"));
}

} // namespace
