/*
 * Tests the adapter records the service keeps in the store, and the reader it uses for small
 * files. The record tests change the fixture's links, write the counters file, let the service
 * tick, and read the ten slots back through records(). Two other tests call the describing
 * functions directly, with no service running. Link changes have to be written out before the
 * start or the next tick, because the service samples what the file holds at that moment.
 */
#include "servicetest.h"
#include "support/printers.h"
#include "trafficd/adapters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace trafficdtest;

namespace {

// Gives exactly ten entries, by slot number and not by interface index. A slot with no value comes
// back as an empty text, so an absent value and a stored empty one look the same here.
QStringList records(ServiceBench &b) {
    QStringList out;
    for (int i = 0; i < 10; ++i)
        out << b.machine(trafficd::kAdaptersKey, QStringLiteral("Adapter%1").arg(i));
    return out;
}

} // namespace

// The links are declared as 4, 7, 6, 5 after the bench's own 1 to 3, so the slots match the table
// only if the service sorts by index.
TEST(AdapterRecords, OneRecordPerInterfaceWithNameSpeedAndKind) {
    ServiceBench b;
    b.fx.addLink("ppp0", kDialUp);
    b.fx.addLink("tun0", Link{7, 65534, QString(), QString(), QString()});
    b.fx.addLink("wg0", Link{6, 65534, QStringLiteral("wireguard"), QString(), QString()});
    b.fx.addLink("br0", Link{5, 1, QStringLiteral("bridge"), QStringLiteral("02:42:ac:11:00:01"), QString()});
    b.fx.writeDev();
    b.startService();

    const QStringList r = records(b);
    struct Expected {
        const char *index, *address, *name, *speed, *type;
    } expected[] = {
        {"1", "00:00:00:00:00:00", "lo", "0", "loopback"},
        {"2", "52:54:00:12:34:56", "eth0", "1000000000", "Ethernet"},
        {"3", "a4:c3:f0:11:22:33", "wlan0", "0", "Ethernet"}, // wireless: no speed known
        {"4", "", "ppp0", "0", "PPP"},
        {"5", "02:42:ac:11:00:01", "br0", "0", "Ethernet"},
        {"6", "", "wg0", "0", "wireguard"},
        {"7", "", "tun0", "0", "none"},
    };
    // Splitting keeps empty parts, so ppp0 still has six fields without an address. Speeds are
    // stored in bit/s: eth0's reported 1000 becomes 1000000000, while wlan0's -1 and a missing
    // speed become 0.
    for (size_t i = 0; i < std::size(expected); ++i) {
        const QStringList f = r[int(i)].split(u';');
        ASSERT_EQ(f.size(), 6) << r[int(i)].toStdString();
        EXPECT_EQ(f[0], expected[i].index);
        EXPECT_EQ(f[1], expected[i].address);
        EXPECT_EQ(f[2], expected[i].name);
        EXPECT_EQ(f[4], expected[i].speed);
        EXPECT_EQ(f[5], expected[i].type);
    }
    // The loopback interface exists on every machine: its address is known.
    EXPECT_EQ(r[0].split(u';')[3], "127.0.0.1");
    for (int i = 7; i < 10; ++i)
        EXPECT_TRUE(r[i].isEmpty()) << i;
}

TEST(AdapterRecords, TheFirstTenByIndexAndNoStaleSlots) {
    ServiceBench b;
    // Twelve more, declared in falling index order.
    for (int i = 12; i >= 1; --i)
        b.fx.addLink(QStringLiteral("veth%1").arg(i), Link{100 + i, 1, QString(), QString(), QString()});
    b.fx.writeDev();
    b.startService();
    QStringList names;
    for (const QString &r : records(b))
        names << r.section(u';', 2, 2);
    // Fifteen interfaces compete for ten slots. The bench's three come first, then veth1 to veth7
    // with indexes 101 to 107; veth8 to veth12 get none.
    EXPECT_EQ(names, (QStringList{"lo", "eth0", "wlan0", "veth1", "veth2", "veth3", "veth4", "veth5", "veth6",
                                  "veth7"}));

    // Interfaces gone: their slots are emptied.
    for (int i = 1; i <= 12; ++i)
        b.fx.remove(QStringLiteral("veth%1").arg(i));
    b.fx.remove("wlan0");
    b.fx.writeDev();
    b.second();
    const QStringList r = records(b);
    EXPECT_EQ(r[0].section(u';', 2, 2), "lo");
    EXPECT_EQ(r[1].section(u';', 2, 2), "eth0");
    for (int i = 2; i < 10; ++i)
        EXPECT_TRUE(r[i].isEmpty()) << i;
    // Emptied slots must be gone from the key, not stored as empty texts, which records() could
    // not tell apart.
    EXPECT_EQ(b.store->valueNames(platform::HKEY_LOCAL_MACHINE, trafficd::kAdaptersKey).size(), 2);
}

// Link types 1, 512 and 772 settle the answer whatever the devtype says, so a bridge stays
// Ethernet. For 65534 the devtype is the answer, or "none" when it is empty.
TEST(AdapterRecords, TypeFollowsTheKernelsKind) {
    struct Case {
        int linkType;
        const char *devtype;
        const char *expected;
    } cases[] = {
        {1, "", "Ethernet"},  {1, "wlan", "Ethernet"}, {1, "bridge", "Ethernet"}, {512, "", "PPP"},
        {772, "", "loopback"}, {65534, "", "none"},    {65534, "wwan", "wwan"},    {776, "", "sit"},
        {-1, "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(trafficd::adapterType(c.linkType, c.devtype), c.expected) << c.linkType << " " << c.devtype;
}

TEST(AdapterRecords, DescribingTheFirstOnesGivesTheirFullRecords) {
    ServiceBench b;
    for (int i = 6; i >= 1; --i)
        b.fx.addLink(QStringLiteral("veth%1").arg(i), Link{200 - i, 1, QStringLiteral("02:00:00:00:00:0%1").arg(i),
                                                           QString(), QString()});
    b.fx.writeDev();
    const QStringList names = trafficd::parseNetDev(b.fx.devText()).names();
    const auto all = trafficd::describeAdapters(names);
    ASSERT_EQ(qsizetype(all.size()), names.size());
    // Covers no records, a cut in the middle, the exact count and a limit past the end. A limited
    // call must give the same leading records as the full one, so the order has to be settled
    // before the cut.
    for (const qsizetype limit : {qsizetype(0), qsizetype(3), names.size(), names.size() + 5}) {
        SCOPED_TRACE(limit);
        const auto first = trafficd::describeAdapters(names, limit);
        ASSERT_EQ(qsizetype(first.size()), std::min(limit, names.size()));
        for (size_t i = 0; i < first.size(); ++i) {
            EXPECT_EQ(first[i].record(), all[i].record()) << i;
            EXPECT_EQ(first[i].linkType, all[i].linkType) << i;
        }
    }
}

// Names the kernel allows that hold the separators of /proc/net/dev's
// header ("|") and of the records (";", and "%" which the records' escapes
// use): each interface is counted, chosen and listed by its whole name.
TEST(AdapterRecords, AnInterfaceIsCountedAndListedWholeWhateverItsNameHolds) {
    MessageLog messages;
    ServiceBench b;
    b.fx.addLink("p|q", Link{20, 1, QString(), QStringLiteral("02:00:00:00:00:20"), QStringLiteral("100"), true});
    b.fx.addLink("a;b%", Link{21, 1, QString(), QStringLiteral("02:00:00:00:00:21"), QStringLiteral("100"), true});
    b.fx.writeDev();
    b.startService();
    // Only the fixture's counter moves here; addAndTick() writes the file, so both rises fall into
    // one sample.
    b.fx.add("p|q", 1048576, 4096);
    b.addAndTick("a;b%", 1000, 10);
    EXPECT_EQ(b.stats().received, 1048576u + 1000);
    EXPECT_EQ(b.stats().sent, 4096u + 10);

    b.choose("a;b%");
    b.settle();
    // Taken after the choice has settled, so the differences below hold only a;b%'s bytes; p|q's
    // further 1048576 must stay out.
    const Stats before = b.stats();
    b.fx.add("p|q", 1048576, 4096);
    b.addAndTick("a;b%", 500, 5);
    EXPECT_EQ(b.stats().received, before.received + 500);
    EXPECT_EQ(b.stats().sent, before.sent + 5);
    EXPECT_EQ(messages.count("does not exist"), 0);

    // Six fields in every record, the name whole once "%3B" and "%25" are read back.
    QStringList names;
    for (const QString &record : records(b)) {
        if (record.isEmpty())
            continue;
        const QStringList f = record.split(u';');
        ASSERT_EQ(f.size(), 6) << record.toStdString();
        // The order matters: a name holding a literal "%3B" is escaped to "%253B", and undoing
        // "%25" first would turn it into ";".
        names << QString(f[2]).replace("%3B", ";").replace("%25", "%");
    }
    EXPECT_EQ(names, (QStringList{"lo", "eth0", "wlan0", "p|q", "a;b%"}));
    EXPECT_TRUE(records(b).contains("21;02:00:00:00:00:21;a%3Bb%25;;100000000;Ethernet"))
        << records(b).join('\n').toStdString();
}

// The service's small reads: a list the kernel makes as it is read comes a
// few records a read, each read short of the room it was given, long before
// its end; a file on disk is read whole however its size falls on the reads.
TEST(SmallFiles, AFileIsReadToItsEndWhateverItsReadsGive) {
    const auto maps = trafficd::readSmallFile(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.has_value());
    EXPECT_GT(maps->size(), 4096) << "this process's map is too short to show it";
    // The stack is mapped near the end of the list, so a reader that stops at the first short read
    // would miss it.
    EXPECT_TRUE(maps->contains("[stack]")) << "the list was cut short after " << maps->size() << " bytes";
    EXPECT_TRUE(maps->endsWith('\n'));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const qsizetype size : {qsizetype(0), qsizetype(5), qsizetype(4095), qsizetype(4096), qsizetype(4097),
                                 qsizetype(3 * 4096 + 17)}) {
        QByteArray text(size, 'x');
        // 4096 is not a multiple of 26, so a block dropped, repeated or swapped shifts the letters
        // and shows up in the comparison.
        for (qsizetype i = 0; i < size; ++i)
            text[i] = char('a' + i % 26);
        const QString path = dir.filePath(QStringLiteral("f%1").arg(size));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        // For size 0 the result must be a present but empty array, not a missing value.
        EXPECT_EQ(trafficd::readSmallFile(path), std::optional<QByteArray>(text)) << size << " bytes";
    }
}
