// The media player link against fake MPRIS players (python3-dbus) on a
// private session bus: which player is taken, the track texts, times and
// commands, players coming, going and hanging; and the texts computed from
// the players' answers.
#include "disk_fixture.h"

#include "stats/player.h"
#include "support/mpris_player.h"
#include "support/processes.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

using stats::clsWinAmp;
using testsupport::FakeMprisPlayer;

namespace {

// The length is in microseconds: 320000000 is 320 s, which the tests read back as "5:20".
const QByteArray kDaftPunk =
    R"({"xesam:artist": ["Daft Punk"], "xesam:title": "One More Time", "mpris:length": 320000000,
        "xesam:trackNumber": 3, "xesam:url": "file:///music/one.mp3"})";

// Each test gets a bus of its own, and the link reaches it through a connection registered under a
// unique name. When the fake player can't run here, the test is skipped instead of failing.
// TearDown still runs after a skip, with no players and an empty connection name.
class PlayerBus : public ::testing::Test {
public:
    void SetUp() override {
        QString why;
        if (!FakeMprisPlayer::available(&why))
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(bus.isRunning());
        // Qt keeps connections in one list for the whole process and returns the existing one when
        // a name is used again. A fixed name could therefore lead a later test to an earlier
        // test's bus.
        connectionName = QStringLiteral("player-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        ASSERT_TRUE(QDBusConnection::connectToBus(bus.address(), connectionName).isConnected());
    }
    void TearDown() override {
        // The players end first, while their bus is still up; the bus itself goes only when the
        // fixture is destroyed.
        players.clear();
        QDBusConnection::disconnectFromBus(connectionName);
    }

    clsWinAmp::BusSource source() {
        // The lambda holds a copy of the name and no pointer to the fixture. Each call looks the
        // connection up by that name, so it works only between SetUp and TearDown.
        const QString name = connectionName;
        return [name] { return QDBusConnection(name); };
    }
    FakeMprisPlayer &start(const QString &suffix, const QString &identity = QStringLiteral("Fake Player")) {
        // The vector holds pointers, so a second start() may move its storage without breaking the
        // reference a test already holds to the first player.
        players.push_back(std::make_unique<FakeMprisPlayer>());
        QString why;
        // ASSERT_TRUE can't be used in a function that returns a value. A failed start is
        // therefore recorded here with its reason, and the test goes on.
        EXPECT_TRUE(players.back()->start(bus.address(), suffix, identity, &why)) << why.toStdString();
        return *players.back();
    }

    // Declared before the players, so that it is destroyed after them.
    testsupport::PrivateBus bus;
    QString connectionName;
    std::vector<std::unique_ptr<FakeMprisPlayer>> players;
};

// Builds a metadata map in place for the tables below. A key given twice keeps its last value.
QVariantMap Meta(std::initializer_list<std::pair<const char *, QVariant>> items) {
    QVariantMap m;
    for (const auto &[k, v] : items)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

} // namespace

// ---- Texts computed from the answers ----

TEST(PlayerTexts, NowPlayingLineFromMetadata) {
    // An artist list is joined with ", ", and an artist of an unusable type is left out. Without a
    // usable title the last part of the address stands in, percent-decoded and without the artist:
    // artist X with ".../My%20Song%20%C3%A9.mp3" gives just "My Song é.mp3". With neither title
    // nor address the line is "Error".
    const struct {
        const char *name;
        QVariantMap metadata;
        const char *line;
    } cases[] = {
        {"artist and title", Meta({{"xesam:artist", QStringList{"Daft Punk"}}, {"xesam:title", "One More Time"}}),
         "Daft Punk - One More Time"},
        {"two artists", Meta({{"xesam:artist", QStringList{"Simon", "Garfunkel"}}, {"xesam:title", "Cecilia"}}),
         "Simon, Garfunkel - Cecilia"},
        {"no artist", Meta({{"xesam:title", "Intro"}}), "Intro"},
        {"empty artist list", Meta({{"xesam:artist", QStringList{}}, {"xesam:title", "Intro"}}), "Intro"},
        {"artist as one text", Meta({{"xesam:artist", "Solo"}, {"xesam:title", "Song"}}), "Solo - Song"},
        {"artist of another type", Meta({{"xesam:artist", 42}, {"xesam:title", "Song"}}), "Song"},
        {"address without title",
         Meta({{"xesam:artist", QStringList{"X"}}, {"xesam:url", "file:///music/My%20Song%20%C3%A9.mp3"}}),
         "My Song é.mp3"},
        {"title of another type", Meta({{"xesam:title", 7}, {"xesam:url", "http://radio.example/stream"}}), "stream"},
        {"nothing", QVariantMap(), "Error"},
        {"characters kept", Meta({{"xesam:artist", QStringList{"AC/DC & Co"}}, {"xesam:title", "#1 100% + | Ça"}}),
         "AC/DC & Co - #1 100% + | Ça"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stats::NowPlayingText(c.metadata), QString::fromUtf8(c.line));
    }
}

TEST(PlayerTexts, LengthsAndMinutesSeconds) {
    // Lengths are microseconds in any of the number types shown, cut to whole seconds: 245999999
    // gives 245, not 246. A text is refused even though its digits would convert. Missing,
    // negative and non-numeric lengths all become -1. Minutes don't roll over into hours, so 3600
    // s is "60:00".
    const struct {
        QVariant length;
        int64_t seconds;
        const char *text;
    } cases[] = {
        {QVariant::fromValue(qlonglong(245000000)), 245, "4:05"},
        {QVariant::fromValue(qulonglong(245999999)), 245, "4:05"},
        {QVariant::fromValue(int(59000000)), 59, "0:59"},
        {QVariant::fromValue(3600.0e6), 3600, "60:00"},
        {QVariant::fromValue(qlonglong(0)), 0, "0:00"},
        {QVariant(), -1, "0:-01"},                      // a stream
        {QVariant::fromValue(QString("245000000")), -1, "0:-01"},
        {QVariant::fromValue(qlonglong(-5)), -1, "0:-01"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QVariantMap m;
        // An invalid variant stands for metadata without the length key, not for a key with an
        // empty value.
        if (c.length.isValid())
            m.insert("mpris:length", c.length);
        EXPECT_EQ(stats::TrackLengthSeconds(m), c.seconds);
        // The unknown length -1 goes through the same formatter as real ones, so "0:-01" is a
        // result that callers do get to see.
        EXPECT_EQ(stats::MinutesSeconds(c.seconds), QString::fromLatin1(c.text));
    }
}

TEST(PlayerTexts, TitleCleaningKeepsTitlesWhole) {
    // A buffer mark goes together with one following blank, so of two blanks one stays. The
    // connecting mark goes alone, in either case of letters and also at the end, which leaves the
    // blank beside it. A buffer mark without its closing bracket is ordinary text, and so are
    // numbers and dots at the start.
    const struct {
        const char *title;
        const char *clean;
    } cases[] = {
        {"[Buffer:45%] Radio Show", "Radio Show"},
        {"[Buffer:45%]Radio Show", "Radio Show"},       // no blank: the title keeps its first letter
        {"[Buffer:100%]  Two blanks", " Two blanks"},
        {"[Buffer: no end", "[Buffer: no end"},
        {"[Connecting] Radio", " Radio"},
        {"[Connecting]Radio [connecting]", "Radio "},
        {"Dr. Dre - Still D.R.E.", "Dr. Dre - Still D.R.E."},
        {"12. Artist - Song", "12. Artist - Song"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(stats::CleanTitle(QString::fromLatin1(c.title)), QString::fromLatin1(c.clean));
    }
}

TEST(PlayerTexts, ThePlayingPlayerWinsThenThePausedOneThenTheFirst) {
    using List = QList<QPair<QString, QString>>;
    // Ties are settled by bus name, not by place in the list: with z and y both playing, y is
    // taken although z comes first. An empty list gives an empty name.
    const struct {
        List players;
        const char *chosen;
    } cases[] = {
        {List{}, ""},
        {List{{"org.mpris.MediaPlayer2.b", "Stopped"}, {"org.mpris.MediaPlayer2.a", "Stopped"}}, "org.mpris.MediaPlayer2.a"},
        {List{{"org.mpris.MediaPlayer2.a", "Paused"}, {"org.mpris.MediaPlayer2.b", "Playing"}}, "org.mpris.MediaPlayer2.b"},
        {List{{"org.mpris.MediaPlayer2.c", "Paused"}, {"org.mpris.MediaPlayer2.a", "Stopped"},
              {"org.mpris.MediaPlayer2.b", "Paused"}},
         "org.mpris.MediaPlayer2.b"},
        {List{{"org.mpris.MediaPlayer2.z", "Playing"}, {"org.mpris.MediaPlayer2.y", "Playing"}}, "org.mpris.MediaPlayer2.y"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(stats::ChoosePlayer(c.players), QString::fromLatin1(c.chosen));
    }
}

// ---- The link over the bus ----

TEST_F(PlayerBus, WithoutAPlayerEverythingAnswersEmpty) {
    // The bus is up but has no player on it, so these are the fixed fallbacks. They differ by
    // method: ShowFile says "Error" where SongTitle is empty.
    clsWinAmp link(source());
    EXPECT_FALSE(link.IsRunning());
    EXPECT_EQ(link.status(), 0);
    EXPECT_EQ(link.ShowFile(), "Error");
    EXPECT_EQ(link.SongTitle(), "");
    EXPECT_EQ(link.WinampVersion(0), "0.");
    EXPECT_EQ(link.TrackBitRate(), "0 Kbps");
    EXPECT_EQ(link.TrackTimePercent(), 0);
    EXPECT_EQ(link.TrackNumber(), 0);
    EXPECT_EQ(link.TracksInPlaylist(), 0);
    EXPECT_EQ(link.OtherUser(104, 0), 0);
    EXPECT_EQ(stats::GetITunesInfo(link), "");
    link.Play();   // goes nowhere, fails nothing
}

TEST_F(PlayerBus, PlayingPausedAndStoppedTrackTextsAndTimes) {
    FakeMprisPlayer &p = start("vlc", "VLC media player");
    ASSERT_TRUE(p.setMetadata(kDaftPunk));
    // 61.5 s into a track of 320 s; the time and percent checks below rest on these two numbers.
    ASSERT_TRUE(p.setPosition(61500000));
    ASSERT_TRUE(p.setTrackCount(12));
    // One link serves all three states, so each change of status must reach it without a new link
    // being made.
    clsWinAmp link(source());
    const struct {
        const char *status;
        int32_t code;
    } states[] = {{"Playing", 1}, {"Paused", 3}, {"Stopped", 0}};
    // Only the status code may differ between the rounds: a paused or stopped player still gives
    // its texts, times and counts.
    for (const auto &s : states) {
        SCOPED_TRACE(s.status);
        ASSERT_TRUE(p.setStatus(s.status));
        EXPECT_TRUE(link.IsRunning());
        EXPECT_EQ(link.player(), "org.mpris.MediaPlayer2.vlc");
        EXPECT_EQ(link.status(), s.code);
        // With a player present its identity is returned whichever code is passed in.
        EXPECT_EQ(link.WinampVersion(s.code), "VLC media player");
        EXPECT_EQ(link.ShowFile(), "Daft Punk - One More Time");
        EXPECT_EQ(link.SongTitle(), "Daft Punk - One More Time");
        EXPECT_EQ(link.TrackTimeTotal(), "5:20");
        EXPECT_EQ(link.TrackTimePlaying(), "1:02");   // 61.5 s, half to even
        // 61.5 / 320 is 19.2 percent, given as the whole number 19.
        EXPECT_EQ(link.TrackTimePercent(), 19);       // 61.5 of 320
        EXPECT_EQ(link.TrackBitRate(), "0 Kbps");
        EXPECT_EQ(link.TrackNumber(), 3);
        EXPECT_EQ(link.TracksInPlaylist(), 12);
        EXPECT_EQ(link.OtherCommand(40045, 0), 0);
        EXPECT_EQ(stats::GetITunesInfo(link), "Daft Punk - One More Time / 5:20 / 0 Kbps");
    }
}

TEST_F(PlayerBus, StreamsOddMetadataAndTitlesWithSpecialCharacters) {
    FakeMprisPlayer &p = start("radio");
    ASSERT_TRUE(p.setStatus("Playing"));
    // The position stays at 30 s for all the cases: a 90 s track gives 33 percent. Where the
    // length is unknown or zero the percentage must be 0, so nothing is divided by it.
    ASSERT_TRUE(p.setPosition(30000000));
    clsWinAmp link(source());
    const struct {
        const char *name;
        QByteArray json;
        const char *showFile, *total, *itunes;
        int32_t percent;
    } cases[] = {
        {"stream", R"({"xesam:title": "[Buffer:45%] Radio Show", "xesam:url": "http://radio.example/live"})",
         "[Buffer:45%] Radio Show", "0:-01", "[Buffer:45%] Radio Show / 0:-01 / 0 Kbps", 0},
        {"no artist", R"({"xesam:title": "Intro", "mpris:length": 90000000})", "Intro", "1:30", "Intro / 1:30 / 0 Kbps", 33},
        {"two artists", R"({"xesam:artist": ["Simon", "Garfunkel"], "xesam:title": "Cecilia", "mpris:length": 0})",
         "Simon, Garfunkel - Cecilia", "0:00", "Simon, Garfunkel - Cecilia / 0:00 / 0 Kbps", 0},
        {"artist and length as texts", R"({"xesam:artist": "Solo", "xesam:title": "Song", "mpris:length": "245000000"})",
         "Solo - Song", "0:-01", "Solo - Song / 0:-01 / 0 Kbps", 0},
        {"special characters", R"({"xesam:artist": ["Björk & Co"], "xesam:title": "#1 100% + | Ça va"})",
         "Björk & Co - #1 100% + | Ça va", "0:-01", "Björk & Co - #1 100% + | Ça va / 0:-01 / 0 Kbps", 0},
        {"no metadata", "{}", "Error", "0:-01", "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(p.setMetadata(c.json));
        EXPECT_EQ(link.ShowFile(), QString::fromUtf8(c.showFile));
        EXPECT_EQ(link.TrackTimeTotal(), QString::fromLatin1(c.total));
        EXPECT_EQ(link.TrackTimePercent(), c.percent);
        // Without metadata this line is empty, although ShowFile answers "Error" for the same
        // player. An unknown length is still written out, as "0:-01".
        EXPECT_EQ(stats::GetITunesInfo(link), QString::fromUtf8(c.itunes));
    }
    // ShowFile kept the buffer mark in the first case above; SongTitle is the one that removes it.
    ASSERT_TRUE(p.setMetadata(R"({"xesam:title": "[Buffer:45%] Radio Show"})"));
    EXPECT_EQ(link.SongTitle(), "Radio Show");
}

TEST_F(PlayerBus, ThePlayingPlayerIsTakenAndPlayersMayComeAndGo) {
    clsWinAmp link(source());
    // Asking before any player exists also checks that a fruitless search isn't held on to: the
    // same link must find the player started next.
    EXPECT_FALSE(link.IsRunning());
    // A player started after the link is found.
    FakeMprisPlayer &a = start("aaa", "Player A");
    ASSERT_TRUE(a.setStatus("Paused"));
    ASSERT_TRUE(a.setMetadata(R"({"xesam:title": "Song A"})"));
    EXPECT_TRUE(link.IsRunning());
    EXPECT_EQ(link.SongTitle(), "Song A");

    FakeMprisPlayer &b = start("bbb", "Player B");
    ASSERT_TRUE(b.setMetadata(R"({"xesam:title": "Song B"})"));
    // WinampVersion gives the identity, which makes it a short way to see which player the link
    // has taken.
    EXPECT_EQ(link.WinampVersion(0), "Player A");   // b is stopped: the paused one
    ASSERT_TRUE(b.setStatus("Playing"));
    EXPECT_EQ(link.WinampVersion(0), "Player B");
    EXPECT_EQ(link.SongTitle(), "Song B");
    EXPECT_EQ(link.status(), 1);

    // The playing one leaves: back to the paused one, then to none.
    EXPECT_TRUE(b.leave());
    // The title and status must come from the remaining player, not from what was last read from
    // the one that left.
    EXPECT_EQ(link.SongTitle(), "Song A");
    EXPECT_EQ(link.status(), 3);
    EXPECT_TRUE(a.leave());
    EXPECT_FALSE(link.IsRunning());
    EXPECT_EQ(link.SongTitle(), "");
}

TEST_F(PlayerBus, APlayerThatNeverAnswersIsPassedOver) {
    // This player would win twice over, by playing and by its lower name, so the link can take the
    // other one only by passing over the silence.
    FakeMprisPlayer &hung = start("aaa", "Hung");
    ASSERT_TRUE(hung.setStatus("Playing"));
    FakeMprisPlayer &ok = start("bbb", "Answers");
    ASSERT_TRUE(ok.setStatus("Paused"));
    ASSERT_TRUE(ok.setMetadata(R"({"xesam:title": "Still here"})"));
    // Frozen only after its status is set, so that it hangs in the state that would be chosen.
    hung.freeze();

    // Made after the freeze, so the link has no earlier answer from the hung player to use.
    clsWinAmp link(source());
    EXPECT_TRUE(link.IsRunning());
    EXPECT_EQ(link.player(), "org.mpris.MediaPlayer2.bbb");
    EXPECT_EQ(link.WinampVersion(0), "Answers");
    EXPECT_EQ(link.SongTitle(), "Still here");
    EXPECT_EQ(link.status(), 3);

    // With only the hung one left there is no player.
    EXPECT_TRUE(ok.leave());
    // A new link again, so that nothing learned while the other player was there can affect the
    // result.
    clsWinAmp alone(source());
    EXPECT_FALSE(alone.IsRunning());
    EXPECT_EQ(alone.SongTitle(), "");

    // Answering again, it is found by a new look-up.
    hung.thaw();
    clsWinAmp later(source());
    EXPECT_TRUE(later.IsRunning());
    EXPECT_EQ(later.WinampVersion(0), "Hung");
    EXPECT_TRUE(hung.leave());
}

TEST_F(PlayerBus, CommandsBecomeMprisCalls) {
    FakeMprisPlayer &p = start("cmd");
    ASSERT_TRUE(p.setStatus("Playing"));
    clsWinAmp link(source());
    // Each command must give exactly one entry, in this order. The seek steps are microseconds
    // relative to the position, 5 s either way, and the volume moves by 0.1.
    link.Play();
    link.Pause();
    link.Stop_();
    link.Next_();
    link.Previous();
    link.FastForward();
    link.Rewind();
    link.JumpToFile();
    link.VolumeUp();     // 0.5 -> 0.6
    link.VolumeDown();   // 0.6 -> 0.5
    link.ToggleShuffle();
    const QStringList expected = {"Play", "Pause", "Stop", "Next", "Previous", "Seek 5000000", "Seek -5000000",
                                  "Raise", "Set Volume 0.6", "Set Volume 0.5", "Set Shuffle 1"};
    // The player may record a call after the command has returned, hence the wait. It ends at the
    // expected count or more, so a surplus call isn't waited out but shows up in the comparison.
    testsupport::WaitUntil([&] { return p.calls().size() >= expected.size(); }, 30000);
    EXPECT_EQ(p.calls(), expected);

    // Quit ends the player, normally.
    link.EndWinamp();
    ASSERT_TRUE(p.process().waitForFinished(30000));
    EXPECT_EQ(p.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.process().exitCode(), 0);
}

TEST(PlayerProcesses, ProcessIsRunningLooksAtEachProcessName) {
    {
        // The inner block ends the fixture tree before the look at the real machine below.
        disktest::DiskMachine m;
        m.write("proc/1/comm", "systemd\n");
        // The kernel cuts this name to 15 characters, the length of "VeryLongProcess". A longer
        // name asked for must therefore match by its first 15, without regard to case, while
        // "system" must not match "systemd".
        m.write("proc/4242/comm", "VeryLongProcess\n");
        // Only folders named by a number are processes, so the name under proc/sys must not be
        // found.
        m.write("proc/sys/comm", "ghost\n");
        const struct {
            const char *name;
            bool running;
        } cases[] = {{"systemd", true},  {"SYSTEMD", true}, {"verylongprocessname", true},
                     {"ghost", false},   {"system", false}, {"iTunes.exe", false}};
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(stats::ProcessIsRunning(QString::fromLatin1(c.name)), c.running);
        }
    }
    // The real machine: this test program itself.
    EXPECT_TRUE(stats::ProcessIsRunning(QCoreApplication::applicationName()));
}
