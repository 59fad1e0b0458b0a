#include "trafficd/counter.h"
#include "trafficd/linkdump.h"
#include "trafficd/netdev.h"

#include "netfixture.h"
#include "support/printers.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryFile>

#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if_arp.h>
#include <sys/socket.h>
#include <cstring>
#include <functional>
#include <map>
#include <net/if.h>
#include <optional>
#include <sched.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace trafficd;

namespace {

const QByteArray kHeader = "Inter-|   Receive                                                |  Transmit\n"
                           " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs "
                           "drop fifo colls carrier compressed\n";

} // namespace

TEST(NetDevParse, ReadsReceivedAndSentBytesOfEachLine) {
    const QByteArray text = kHeader +
                            "    lo:    3267      40    0    0    0     0          0         0     3268      40    0    "
                            "0    0     0       0          0\n"
                            "  eth0:83914429   59003    0    0    0     0          0         0   152959    2244    0    "
                            "0    0     0       0          0\n"
                            "wlan0:18446744073709551615 1 0 0 0 0 0 0 42 1 0 0 0 0 0 0\n";
    const NetDevSample s = parseNetDev(text);
    EXPECT_TRUE(s.badLines.isEmpty());
    ASSERT_EQ(s.names(), (QStringList{"lo", "eth0", "wlan0"}));
    EXPECT_EQ(*s.find("lo"), (IfCounters{3267, 3268}));
    EXPECT_EQ(*s.find("eth0"), (IfCounters{83914429, 152959}));
    EXPECT_EQ(*s.find("wlan0"), (IfCounters{18446744073709551615ull, 42}));
}

TEST(NetDevParse, LeavesOutBadLinesAndKeepsTheOthers) {
    struct Case {
        const char *line;
        const char *badName; // name reported for the bad line, "" when none
    } cases[] = {
        {"eth1: 100 1 0 0 0 0 0 0 200 1 0 0 0", "eth1"},             // truncated: 13 numbers
        {"eth1: 100 1 0 0 0 0 0 0 2", "eth1"},                        // cut inside the sent bytes
        {"eth1: 1x0 1 0 0 0 0 0 0 200 1 0 0 0 0 0 0", "eth1"},        // not a number
        {"eth1: -100 1 0 0 0 0 0 0 200 1 0 0 0 0 0 0", "eth1"},       // negative
        {"eth1: 18446744073709551616 1 0 0 0 0 0 0 200 1 0 0 0 0 0 0", "eth1"}, // beyond 64 bits
        {"eth1 100 1 0 0 0 0 0 0 200 1 0 0 0 0 0 0", ""},             // no colon
        {": 100 1 0 0 0 0 0 0 200 1 0 0 0 0 0 0", ""},                // no name
        {"eth1:", "eth1"},
        {"garbage", ""},
        {"abcdefghijklmnop: 100 1 0 0 0 0 0 0 200 1 0 0 0 0 0 0", ""}, // a name longer than the kernel's
    };
    const QByteArray good = "  eth0: 500 1 0 0 0 0 0 0 700 1 0 0 0 0 0 0\n";
    for (const auto &c : cases) {
        // The bad line in the middle and, without its line end, at the end.
        for (const QByteArray &text : {kHeader + c.line + "\n" + good, kHeader + good + c.line}) {
            const NetDevSample s = parseNetDev(text);
            EXPECT_EQ(s.names(), QStringList{"eth0"}) << c.line;
            EXPECT_EQ(s.badLines.size(), 1) << c.line;
            EXPECT_EQ(s.badNames, *c.badName ? QStringList{c.badName} : QStringList{}) << c.line;
        }
    }
}

TEST(NetDevParse, NamesUpToTheKernelsLengthAreRead) {
    const QByteArray longest(kMaxInterfaceName, 'x');
    const NetDevSample s = parseNetDev(kHeader + longest + ": 100 1 0 0 0 0 0 0 200 1 0 0 0 0 0 0\n" +
                                       QByteArray(1024 * 1024, 'y') + ": 1 1 0 0 0 0 0 0 2 1 0 0 0 0 0 0\n");
    EXPECT_EQ(s.names(), QStringList{QString::fromLatin1(longest)});
    EXPECT_EQ(s.badLines.size(), 1);
    EXPECT_LE(s.badLines.value(0).size(), 120);
}

TEST(NetDevParse, ASampleFilledAgainInPlaceReadsAsAFreshOne) {
    // Each text follows the one before into the same sample: names kept in
    // their places, moved, renamed, repeated, gone and come back.
    const auto line = [](const char *name, int rx, int tx) {
        return QByteArray(name) + ": " + QByteArray::number(rx) + " 1 0 0 0 0 0 0 " + QByteArray::number(tx) +
               " 1 0 0 0 0 0 0\n";
    };
    const struct {
        const char *what;
        QByteArray text;
    } steps[] = {
        {"first", kHeader + line("lo", 1, 2) + line("eth0", 3, 4) + line("wlan0", 5, 6)},
        {"same names, new counters", kHeader + line("lo", 7, 8) + line("eth0", 9, 10) + line("wlan0", 11, 12)},
        {"one renamed", kHeader + line("lo", 7, 8) + line("eth1", 9, 10) + line("wlan0", 11, 12)},
        {"a longer name on the same start", kHeader + line("lo", 7, 8) + line("eth10", 9, 10) + line("wlan0", 1, 2)},
        {"two change places", kHeader + line("lo", 7, 8) + line("wlan0", 1, 2) + line("eth10", 9, 10)},
        {"a name repeated after its place", kHeader + line("lo", 1, 1) + line("wlan0", 2, 2) + line("lo", 3, 3)},
        {"a name repeated in a kept place", kHeader + line("lo", 1, 1) + line("lo", 2, 2) + line("eth10", 3, 3)},
        {"a bad line before kept places", kHeader + "lo: 1 2\n" + line("lo", 4, 4) + line("eth10", 5, 5)},
        {"one gone", kHeader + line("eth10", 6, 6)},
        {"more than before", kHeader + line("eth10", 6, 6) + line("lo", 1, 1) + line("tun0", 2, 2)},
        {"blanks around names", kHeader + line(" \t eth10 \v", 7, 7) + line("lo\f", 1, 1) + line("tun0", 2, 2)},
        {"names beyond ASCII", kHeader + line("eth10", 7, 7) + line("n\xc3\xa9t", 1, 1) + line("n\xc3\xa8t", 2, 2)},
        {"the same names beyond ASCII", kHeader + line("eth10", 8, 8) + line("n\xc3\xa9t", 3, 3) + line("n\xc3\xa8t", 4, 4)},
        {"nothing", kHeader},
        {"back again", kHeader + line("lo", 1, 2)},
    };
    NetDevSample kept;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        parseNetDevInto(step.text, kept);
        const NetDevSample fresh = parseNetDev(step.text);
        EXPECT_EQ(kept.names(), fresh.names());
        ASSERT_EQ(kept.interfaces.size(), fresh.interfaces.size());
        for (size_t i = 0; i < fresh.interfaces.size(); ++i)
            EXPECT_EQ(kept.interfaces[i].second, fresh.interfaces[i].second) << i;
        EXPECT_EQ(kept.badLines, fresh.badLines);
        EXPECT_EQ(kept.badNames, fresh.badNames);
    }
}

TEST(NetDevParse, EmptyOrHeaderOnlyTextHasNoInterfaces) {
    for (const QByteArray &text : {QByteArray(), kHeader, QByteArray("\n\n"), kHeader.left(30)}) {
        const NetDevSample s = parseNetDev(text);
        EXPECT_TRUE(s.interfaces.empty());
        EXPECT_TRUE(s.badLines.isEmpty()) << text.toStdString();
    }
}

TEST(NetDevParse, ANameEndsAtTheLinesLastColonWhateverItHolds) {
    const QByteArray text = kHeader + "   p|q: 1048576 1 0 0 0 0 0 0 2048 1 0 0 0 0 0 0\n"
                                      "  a;b%: 5 1 0 0 0 0 0 0 6 1 0 0 0 0 0 0\n"
                                      "   x:y: 7 1 0 0 0 0 0 0 8 1 0 0 0 0 0 0\n";
    const NetDevSample s = parseNetDev(text);
    EXPECT_TRUE(s.badLines.isEmpty()) << s.badLines.join('\n').toStdString();
    ASSERT_EQ(s.names(), (QStringList{"p|q", "a;b%", "x:y"}));
    EXPECT_EQ(*s.find("p|q"), (IfCounters{1048576, 2048}));
    EXPECT_EQ(*s.find("x:y"), (IfCounters{7, 8}));
    // A header-like line with a colon is an interface's, and bad when its
    // counters cannot be read: said, never passed over in silence.
    const NetDevSample bad = parseNetDev(kHeader + "p|q: 1 2\n");
    EXPECT_TRUE(bad.interfaces.empty());
    EXPECT_EQ(bad.badNames, QStringList{"p|q"});
}

namespace {

// Interfaces as a test declares them: index, link speed, loopback.
class TableFacts : public InterfaceFacts {
public:
    struct Fact {
        int index = -1;
        quint64 bits = 0;
    };
    std::map<QString, Fact> facts;
    // The sample as the kernel's link dump gives it: each interface with
    // its index (no address).
    NetDevSample withIndexes(NetDevSample sample) {
        for (const auto &[name, counters] : sample.interfaces) {
            LinkIdentity identity;
            identity.index = facts.count(name) ? facts[name].index : -1;
            identity.addressLength = 0;
            sample.identities.push_back(identity);
        }
        return sample;
    }
    quint64 linkBits(const QString &name, int) override { return facts.count(name) ? facts[name].bits : 0; }
    bool isLoopback(const QString &name) override { return name == QLatin1String("lo"); }
};

} // namespace

TEST(TrafficCounterTest, InterfacesThatChangePlacesKeepTheirCountersAndKind) {
    // Every adapter but loopback is counted; each second lists the
    // interfaces in another order, with one gone, one new, and the loopback
    // in the place a counted one had.
    const auto sample = [](std::vector<std::pair<QString, IfCounters>> interfaces) {
        NetDevSample s;
        s.interfaces = std::move(interfaces);
        return s;
    };
    TableFacts facts;
    facts.facts = {{"lo", {1}}, {"eth0", {2}}, {"wlan0", {3}}, {"ppp0", {4}}};
    const struct {
        const char *what;
        NetDevSample sample;
        qint64 received, sent; // the day's figures after it
        std::map<QString, int> indexes; // changes of the interfaces' indexes before it
    } seconds[] = {
        {"first", sample({{"lo", {100, 100}}, {"eth0", {1000, 10}}, {"wlan0", {5000, 50}}}), 0, 0, {}},
        {"in order", sample({{"lo", {200, 200}}, {"eth0", {1100, 20}}, {"wlan0", {5500, 60}}}), 600, 20, {}},
        {"loopback moved to eth0's place",
         sample({{"eth0", {1200, 30}}, {"lo", {300, 300}}, {"wlan0", {5600, 70}}}), 800, 40, {}},
        {"eth0 gone, a new one in its place, counted from its first reading",
         sample({{"ppp0", {7, 3}}, {"lo", {400, 400}}, {"wlan0", {5700, 80}}}), 900, 50, {}},
        {"eth0 made again where lo was, counted from its first reading",
         sample({{"ppp0", {8, 4}}, {"eth0", {50, 5}}, {"wlan0", {5800, 90}}, {"lo", {500, 500}}}), 1001, 61,
         {{"eth0", 5}}},
        // A fall to what the link carries in a second: a counter that
        // started again, counted once the readings after it outweigh a
        // restart's price (none do here).
        {"ppp0's counters fell in its place",
         sample({{"ppp0", {2, 1}}, {"eth0", {60, 6}}, {"wlan0", {5800, 90}}}), 1011, 62, {}},
        {"ppp0 made again in its place, counted from its first reading",
         sample({{"ppp0", {1, 1}}, {"eth0", {60, 6}}, {"wlan0", {5800, 90}}}), 1011, 62, {{"ppp0", 6}}},
    };
    const QDate day(2024, 3, 14);
    TrafficCounter counter;
    counter.begin(TrafficState(), QString(), day);
    qint64 ms = 1000;
    for (const auto &second : seconds) {
        SCOPED_TRACE(second.what);
        for (const auto &[name, index] : second.indexes)
            facts.facts[name].index = index;
        const NetDevSample read = facts.withIndexes(second.sample);
        counter.tick(&read, QString(), day, ms += 1000, facts);
        EXPECT_EQ(counter.state().received, second.received);
        EXPECT_EQ(counter.state().sent, second.sent);
    }
    // The chosen one alone, whatever its place.
    const NetDevSample fifth = facts.withIndexes(seconds[4].sample);
    counter.tick(&fifth, QStringLiteral("lo"), day, ms += 1000, facts);
    EXPECT_EQ(counter.state().received, 1011); // lo did not move since it was last read
    const NetDevSample moved = facts.withIndexes(sample({{"lo", {600, 610}}, {"ppp0", {9, 9}}}));
    counter.tick(&moved, QStringLiteral("lo"), day, ms += 1000, facts);
    EXPECT_EQ(counter.state().received, 1011 + 100);
    EXPECT_EQ(counter.state().sent, 62 + 110);
}

TEST(NetDevReader, AContentHeldAcrossAReadKeepsWhatItRead) {
    testsupport::TempEnv env;
    trafficdtest::NetFixture fx(env);
    NetDevReader reader(fx.devPath());
    fx.set("eth0", 10, 20);
    fx.writeDev();
    const auto held = reader.read();
    ASSERT_TRUE(held.has_value());
    const QByteArray copy(held->constData(), held->size());
    fx.set("eth0", 12345678, 87654321);
    fx.writeDev();
    const auto next = reader.read();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(*held, copy);
    EXPECT_EQ(*parseNetDev(*next).find("eth0"), (IfCounters{12345678, 87654321}));
}

TEST(NetDevReader, ReadsTheFileAgainAndFollowsItsReplacement) {
    testsupport::TempEnv env;
    trafficdtest::NetFixture fx(env);
    NetDevReader reader(fx.devPath());

    EXPECT_FALSE(reader.read().has_value()); // not there yet
    EXPECT_FALSE(reader.errorText().isEmpty());

    fx.set("eth0", 10, 20);
    fx.writeDev();
    auto text = reader.read();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*parseNetDev(*text).find("eth0"), (IfCounters{10, 20}));

    // Rewritten in place: the same open file shows the new content.
    {
        fx.set("eth0", 11, 21);
        QFile f(fx.devPath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray t = fx.devText();
        f.write(t);
        f.resize(t.size());
    }
    text = reader.read();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*parseNetDev(*text).find("eth0"), (IfCounters{11, 21}));

    // Replaced by another file: that one is read.
    fx.set("eth0", 12, 22);
    fx.writeDev();
    text = reader.read();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*parseNetDev(*text).find("eth0"), (IfCounters{12, 22}));

    fx.removeDev();
    EXPECT_FALSE(reader.read().has_value());
}

TEST(NetDevReader, ReadsTheKernelsFileWhole) {
    NetDevReader reader("/proc/net/dev");
    const auto first = reader.read();
    if (!first)
        GTEST_SKIP() << "no /proc/net/dev on this machine";
    const NetDevSample s = parseNetDev(*first);
    EXPECT_TRUE(s.badLines.isEmpty());
    EXPECT_FALSE(s.interfaces.empty());
    const auto second = reader.read(); // the same descriptor, read again
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(parseNetDev(*second).names(), s.names());
}

// The kernel hands its generated files out about a page per read: a file of
// many pages (a machine with many adapters) is read to its end all the same.
TEST(NetDevReader, ReadsAKernelFileOfManyPagesToItsEnd) {
    NetDevReader reader("/proc/self/maps");
    const auto text = reader.read();
    if (!text)
        GTEST_SKIP() << "no /proc/self/maps on this machine";
    QFile whole("/proc/self/maps");
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray all = whole.readAll();
    ASSERT_GT(all.size(), 3 * 4096) << "the process's map is too small to span pages";
    ASSERT_TRUE(text->endsWith('\n'));
    // The last mappings (the stack and the kernel's pages) stay put between the two reads.
    const QList<QByteArray> lines = text->trimmed().split('\n'), allLines = all.trimmed().split('\n');
    EXPECT_GT(text->size(), 3 * 4096);
    EXPECT_EQ(lines.last(), allLines.last());
}

TEST(LinkIdentityTest, AddressesReadAndWriteAsTheKernelsText) {
    const struct {
        const char *text;
        qint8 length; // -1: unknown
        const char *written;
    } cases[] = {
        {"52:54:00:AA:bb:0c", 6, "52:54:00:aa:bb:0c"},
        {"00:00:00:00", 4, "00:00:00:00"}, // a tunnel's
        {"", 0, ""},                       // none
        {"52:54:0:aa:bb:cc", -1, ""},
        {"52:54:00:aa:bb:zz", -1, ""},
        {"0.0.0.0", -1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        LinkIdentity identity;
        identity.setAddressText(QString::fromLatin1(c.text));
        EXPECT_EQ(identity.addressLength, c.length);
        EXPECT_EQ(identity.addressText(), QString::fromLatin1(c.written));
        if (c.length > 0) {
            LinkIdentity fromBytes;
            fromBytes.setAddress(identity.address.data(), size_t(c.length));
            EXPECT_EQ(fromBytes, identity);
        }
    }
}

// The kernel's link dump lists the interfaces /proc/net/dev lists, each with
// its index, its hardware address (as /sys shows it) and counters at least
// those read before; read again, the same.
TEST(LinkDumpReaderTest, ListsTheKernelsInterfacesWithTheirIdentity) {
    NetDevReader file("/proc/net/dev");
    const auto text = file.read();
    if (!text)
        GTEST_SKIP() << "no /proc/net/dev on this machine";
    const NetDevSample before = parseNetDev(*text);
    LinkDumpReader reader;
    NetDevSample sample;
    ASSERT_TRUE(reader.read(sample)) << reader.errorText().toStdString();
    QStringList names = sample.names(), fileNames = before.names();
    names.sort();
    fileNames.sort();
    EXPECT_EQ(names, fileNames);
    ASSERT_EQ(sample.identities.size(), sample.interfaces.size());
    for (size_t i = 0; i < sample.interfaces.size(); ++i) {
        const auto &[name, counters] = sample.interfaces[i];
        SCOPED_TRACE(name.toStdString());
        const LinkIdentity &identity = sample.identities[i];
        EXPECT_EQ(identity.index, int(::if_nametoindex(QFile::encodeName(name).constData())));
        QFile address("/sys/class/net/" + name + "/address");
        QFile index("/sys/class/net/" + name + "/ifindex");
        if (address.open(QIODevice::ReadOnly) && index.open(QIODevice::ReadOnly) &&
            index.readAll().trimmed().toInt() == identity.index) {
            EXPECT_EQ(identity.addressText(), QString::fromLatin1(address.readAll().trimmed()));
        }
        if (const IfCounters *read = before.find(name)) {
            EXPECT_GE(counters.rx, read->rx);
            EXPECT_GE(counters.tx, read->tx);
        }
    }
    NetDevSample again = sample;
    ASSERT_TRUE(reader.read(again));
    EXPECT_EQ(again.names(), sample.names());
    EXPECT_EQ(again.identities, sample.identities);
}

namespace {

// ip(8) with arguments; true when it succeeded.
bool Ip(const QStringList &args) {
    QProcess ip;
    ip.start(QStringLiteral("ip"), args);
    return ip.waitForFinished(30000) && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
}

// Runs body on a thread that entered the network namespace ns.
void InNamespace(const QString &ns, const std::function<void()> &body) {
    std::thread([&] {
        const int fd = ::open(QFile::encodeName("/run/netns/" + ns).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::setns(fd, CLONE_NEWNET), 0);
        ::close(fd);
        body();
    }).join();
}

// Network namespaces made for one test, deleted at its end (those made when
// one of them could not be).
struct OwnNamespaces {
    explicit OwnNamespaces(const QStringList &names) {
        for (const QString &name : names) {
            if (!Ip({"netns", "add", name})) {
                made = false;
                return;
            }
            added << name;
        }
    }
    ~OwnNamespaces() {
        for (const QString &name : added)
            Ip({"netns", "del", name});
    }
    OwnNamespaces(const OwnNamespaces &) = delete;
    OwnNamespaces &operator=(const OwnNamespaces &) = delete;
    QStringList added;
    bool made = true;
};

} // namespace

// In a network namespace of its own: the usual second asks the counters
// alone; a link made, renamed, or deleted and another made under its name
// with another address, is read with its new identity in the very next
// sample, from the kernel's notices (no link dump); notices lost, and the
// link dump tells.
TEST(LinkDumpReaderTest, ALinkMadeOrSwappedIsReadWithItsNewIdentityAtOnce) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "network namespaces need root";
    const QString ns = QStringLiteral("vdl-%1-dump").arg(::getpid());
    const OwnNamespaces spaces({ns});
    if (!spaces.made)
        GTEST_SKIP() << "no network namespaces here";
    const auto batch = [&](const QByteArray &commands) {
        QTemporaryFile file;
        if (!file.open())
            return false;
        file.write(commands);
        file.close();
        return Ip({"-n", ns, "-batch", file.fileName()});
    };
    // The reader lives on a thread that entered the namespace.
    InNamespace(ns, [&] {
        LinkDumpReader reader;
        NetDevSample sample;
        const auto identityOf = [&](const QString &name) {
            for (size_t i = 0; i < sample.interfaces.size(); ++i)
                if (sample.interfaces[i].first == name)
                    return sample.identities[i];
            return LinkIdentity{};
        };
        ASSERT_TRUE(reader.read(sample)) << reader.errorText().toStdString();
        EXPECT_EQ(sample.names(), QStringList{"lo"});
        EXPECT_EQ(reader.linkDumps(), 1u);
        quint64 version = reader.linksVersion();
        ASSERT_TRUE(reader.read(sample));
        EXPECT_EQ(sample.names(), QStringList{"lo"});
        EXPECT_EQ(identityOf("lo").index, 1);
        EXPECT_EQ(reader.linkDumps(), 1u) << "the usual second asks the counters alone";
        EXPECT_EQ(reader.linksVersion(), version);

        ASSERT_TRUE(Ip({"-n", ns, "link", "add", "br0", "index", "40", "address", "02:00:00:00:d7:01", "type", "bridge"}));
        ASSERT_TRUE(reader.read(sample));
        EXPECT_EQ(sample.names(), (QStringList{"lo", "br0"}));
        EXPECT_EQ(identityOf("br0").index, 40);
        EXPECT_EQ(identityOf("br0").addressText(), "02:00:00:00:d7:01");
        EXPECT_GT(reader.linksVersion(), version) << "the records are to be read again";
        version = reader.linksVersion();
        ASSERT_TRUE(reader.read(sample));
        EXPECT_EQ(identityOf("br0").addressText(), "02:00:00:00:d7:01");
        EXPECT_EQ(reader.linksVersion(), version);
        ASSERT_EQ(reader.links().size(), 2u);
        EXPECT_EQ(reader.links()[1].name, "br0");
        EXPECT_EQ(reader.links()[1].linkType, 1) << "ARPHRD_ETHER, as the notice tells";

        // Deleted and made again under its name, index and all, with
        // another address, by one ip process.
        ASSERT_TRUE(batch("link del br0\nlink add br0 index 40 address 02:00:00:00:d7:02 type bridge\n"));
        ASSERT_TRUE(reader.read(sample));
        EXPECT_EQ(identityOf("br0").index, 40);
        EXPECT_EQ(identityOf("br0").addressText(), "02:00:00:00:d7:02");
        EXPECT_EQ(sample.deleted, std::vector<int>{40}) << "whatever stands under the index starts anew";
        ASSERT_TRUE(reader.read(sample));
        EXPECT_EQ(identityOf("br0").addressText(), "02:00:00:00:d7:02");
        EXPECT_TRUE(sample.deleted.empty());

        // Renamed: the counters go on under the new name.
        ASSERT_TRUE(Ip({"-n", ns, "link", "set", "br0", "name", "br9"}));
        ASSERT_TRUE(reader.read(sample));
        EXPECT_EQ(sample.names(), (QStringList{"lo", "br9"}));
        EXPECT_EQ(identityOf("br9").index, 40);
        EXPECT_EQ(reader.linkDumps(), 1u) << "the notices told every change";

        // More changes than the notice socket holds: notices are lost, and
        // the link dump lists the namespace as it is.
        QByteArray many;
        for (int i = 0; i < 300; ++i)
            many += QStringLiteral("link add vdl%1 type bridge\n").arg(i).toLatin1();
        for (int i = 0; i < 300; i += 2)
            many += QStringLiteral("link del vdl%1\n").arg(i).toLatin1();
        ASSERT_TRUE(batch(many));
        ASSERT_TRUE(reader.read(sample));
        EXPECT_EQ(reader.linkDumps(), 2u);
        EXPECT_TRUE(sample.noticesLost);
        EXPECT_EQ(sample.interfaces.size(), 2u + 150u);
        EXPECT_TRUE(sample.names().contains("vdl299"));
        EXPECT_FALSE(sample.names().contains("vdl298"));
        for (size_t i = 0; i < sample.interfaces.size(); ++i)
            EXPECT_EQ(identityOf(sample.interfaces[i].first), sample.identities[i]);
        ASSERT_TRUE(reader.read(sample));
        EXPECT_EQ(reader.linkDumps(), 2u);
        EXPECT_EQ(sample.interfaces.size(), 2u + 150u);
    });
}

// In a network namespace of its own: a wireless event comes as a notice of
// the link that names it alone (no address, no counters). The link stays as
// known, under its address; its record is read again; no link dump.
TEST(LinkDumpReaderTest, AWirelessEventLeavesTheLinkAsKnown) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "network namespaces need root";
    const QString ns = QStringLiteral("vdl-%1-wext").arg(::getpid());
    const OwnNamespaces spaces({ns});
    if (!spaces.made)
        GTEST_SKIP() << "no network namespaces here";
    ASSERT_TRUE(Ip({"-n", ns, "link", "add", "wl0", "index", "60", "address", "02:00:00:00:d9:01", "type", "bridge"}));
    InNamespace(ns, [&] {
        LinkDumpReader reader;
        NetDevSample sample;
        bool all = false, addresses = false;
        ASSERT_TRUE(reader.read(sample)) << reader.errorText().toStdString();
        reader.takeTouched(all, addresses);
        const quint64 version = reader.linksVersion();

        // As the kernel's wireless extensions send it: the link's header,
        // its name and the event (a scan finished), to the link group.
        struct {
            nlmsghdr header;
            ifinfomsg info;
            char attributes[64];
        } notice{};
        notice.info.ifi_family = AF_UNSPEC;
        notice.info.ifi_index = 60;
        notice.info.ifi_type = ARPHRD_ETHER;
        size_t used = 0;
        const auto attribute = [&](unsigned short type, const void *data, size_t size) {
            auto *a = reinterpret_cast<nlattr *>(notice.attributes + used);
            a->nla_type = type;
            a->nla_len = static_cast<unsigned short>(NLA_HDRLEN + size);
            std::memcpy(notice.attributes + used + NLA_HDRLEN, data, size);
            used += NLA_ALIGN(NLA_HDRLEN + size);
        };
        attribute(IFLA_IFNAME, "wl0", 4);
        const unsigned char scanned[8] = {8, 0, 0x19, 0x8b, 0, 0, 0, 0}; // SIOCGIWSCAN, no data
        attribute(IFLA_WIRELESS, scanned, sizeof scanned);
        notice.header.nlmsg_type = RTM_NEWLINK;
        notice.header.nlmsg_len = static_cast<unsigned>(NLMSG_LENGTH(sizeof(ifinfomsg)) + used);
        const int sender = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        ASSERT_GE(sender, 0);
        sockaddr_nl to{};
        to.nl_family = AF_NETLINK;
        to.nl_groups = RTMGRP_LINK;
        const ssize_t sent =
            ::sendto(sender, &notice, notice.header.nlmsg_len, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        ::close(sender);
        ASSERT_EQ(sent, ssize_t(notice.header.nlmsg_len)) << std::strerror(errno);

        ASSERT_TRUE(reader.read(sample));
        EXPECT_EQ(reader.takeTouched(all, addresses), std::vector<int>{60}) << "the notice was read";
        EXPECT_FALSE(all);
        EXPECT_EQ(reader.linkDumps(), 1u);
        EXPECT_EQ(reader.linksVersion(), version);
        EXPECT_TRUE(sample.deleted.empty());
        ASSERT_EQ(sample.names(), (QStringList{"lo", "wl0"}));
        EXPECT_EQ(sample.identities[1].index, 60);
        EXPECT_EQ(sample.identities[1].addressText(), "02:00:00:00:d9:01");
    });
}

// In a network namespace of its own: every sample of the link reader lists
// the whole namespace; a veth moved out and back under its name, index and
// address goes with the next sample's deletions, whereas a port that leaves
// a bridge (a deletion of the bridge's family) is no deletion. An IPv4
// address given to a link asks no link dump but touches that link's record,
// and the address dump gives it.
TEST(LinkDumpReaderTest, DeletionsAndTouchedRecordsAreToldWithTheNextSample) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "network namespaces need root";
    const QString ns = QStringLiteral("vdl-%1-del").arg(::getpid());
    const QString away = QStringLiteral("vdl-%1-out").arg(::getpid());
    const OwnNamespaces spaces({ns, away});
    if (!spaces.made)
        GTEST_SKIP() << "no network namespaces here";
    if (!Ip({"-n", ns, "link", "add", "va", "index", "50", "address", "02:00:00:00:d8:01", "type", "veth", "peer",
             "name", "vb", "index", "51"}))
        GTEST_SKIP() << "no veth links here";
    ASSERT_TRUE(Ip({"-n", ns, "link", "add", "br0", "index", "52", "type", "bridge"}));
    InNamespace(ns, [&] {
        LinkDumpReader reader;
        NetDevSample sample;
        bool all = false, addresses = false;
        ASSERT_TRUE(reader.read(sample)) << reader.errorText().toStdString();
        EXPECT_TRUE(sample.complete);
        EXPECT_TRUE(sample.deleted.empty());
        EXPECT_EQ(sample.names(), (QStringList{"lo", "va", "vb", "br0"}));
        reader.takeTouched(all, addresses);
        EXPECT_TRUE(all) << "a first sample describes every link";
        EXPECT_TRUE(addresses);
        ASSERT_TRUE(reader.read(sample));
        EXPECT_TRUE(sample.complete) << "the counters alone list the whole namespace too";
        EXPECT_TRUE(reader.takeTouched(all, addresses).empty());
        EXPECT_FALSE(all);
        EXPECT_FALSE(addresses);

        // Out and back before the next sample, under the same identity.
        ASSERT_TRUE(Ip({"-n", ns, "link", "set", "va", "netns", away}));
        ASSERT_TRUE(Ip({"-n", away, "link", "set", "va", "netns", ns}));
        ASSERT_TRUE(reader.read(sample));
        EXPECT_EQ(sample.deleted, std::vector<int>{50});
        EXPECT_TRUE(sample.names().contains("va"));
        ASSERT_TRUE(reader.read(sample));
        EXPECT_TRUE(sample.deleted.empty()) << "told once";

        // A port in and out of a bridge: notices, no deletion.
        ASSERT_TRUE(Ip({"-n", ns, "link", "set", "vb", "master", "br0"}));
        ASSERT_TRUE(Ip({"-n", ns, "link", "set", "vb", "nomaster"}));
        ASSERT_TRUE(reader.read(sample));
        EXPECT_TRUE(sample.deleted.empty());
        EXPECT_FALSE(reader.takeTouched(all, addresses).empty());
        EXPECT_FALSE(addresses) << "a link notice tells of no IPv4 address";

        // An address: no link dump, the link's record touched.
        const quint64 dumps = reader.linkDumps();
        ASSERT_TRUE(Ip({"-n", ns, "addr", "add", "10.214.0.1/24", "dev", "vb"}));
        ASSERT_TRUE(reader.read(sample));
        EXPECT_EQ(reader.linkDumps(), dumps);
        EXPECT_EQ(reader.takeTouched(all, addresses), std::vector<int>{51});
        EXPECT_FALSE(all);
        EXPECT_TRUE(addresses);
        std::vector<std::pair<int, QString>> ipv4;
        ASSERT_TRUE(reader.ipv4Addresses(ipv4));
        EXPECT_EQ(ipv4, (std::vector<std::pair<int, QString>>{{51, "10.214.0.1"}}));

        // Deleted for good: told, and missing from the complete list.
        ASSERT_TRUE(Ip({"-n", ns, "link", "del", "br0"}));
        ASSERT_TRUE(reader.read(sample));
        EXPECT_EQ(sample.deleted, std::vector<int>{52});
        EXPECT_FALSE(sample.names().contains("br0"));
        EXPECT_TRUE(sample.complete);
    });
}
