// Ping: the arithmetic of ten echoes over given outcomes, real echoes to
// 127.0.0.1, and in network namespaces of the test's own (unshare -rn) an
// address that never answers, the datagram and the raw socket path, and no
// socket at all. Nothing is sent to an address of the machine's own network.
#include "nettools/ping.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

using namespace nettools;

namespace {

// Echo outcomes in order: a round trip in ms, or -1 for a lost echo.
EchoFunction outcomes(std::vector<int> times, std::vector<QString> *hosts = nullptr) {
    // The counter is shared, so copies of the returned function go on in the same sequence. The
    // pointer also lets the lambda advance it, although its captured values are const.
    auto next = std::make_shared<size_t>(0);
    return [times, next, hosts](const QString &host, const QString &payload, EchoReply &reply) -> int32_t {
        EXPECT_EQ(payload, QString::fromLatin1(kPingPayload));
        if (hosts)
            hosts->push_back(host);
        // Starts again at the front when the list runs out, so the single entry {-1} stands for
        // ten lost echoes.
        const int t = times.at((*next)++ % times.size());
        if (t < 0)
            return kIpRequestTimedOut;
        reply.RoundTripTime = static_cast<uint32_t>(t);
        return kIpSuccess;
    };
}

} // namespace

TEST(Ping, TenEchoesGiveTheMeanOfTheAnsweredOnesAndTheLoss) {
    struct Case {
        const char *name;
        std::vector<int> times;
        // ms is the mean over the answered echoes only, and loss is a percentage. The first row
        // adds up to 146, and 146 / 10 gives 14. In "7 of 10" the answers add up to 211, and 211 /
        // 7 gives 30, with 30 percent lost.
        PingResult expected;
    } cases[] = {
        {"all answered, mean rounded down", {10, 11, 12, 13, 14, 15, 16, 17, 18, 20}, {14, 0}},
        {"7 of 10", {30, -1, 30, 31, -1, 30, 30, -1, 30, 30}, {30, 30}},
        {"none answered", {-1}, {999, 100}},
        {"exactly 999 ms counts as lost", {20, 20, 20, 20, 20, 20, 20, 20, 20, 999}, {20, 10}},
        {"999 ms only", {999}, {999, 100}},
        {"one answer", {-1, -1, -1, -1, -1, -1, -1, -1, -1, 7}, {7, 90}},
    };
    for (const Case &c : cases) {
        std::vector<QString> hosts;
        EXPECT_EQ(PingHostWith("192.0.2.5", outcomes(c.times, &hosts)), c.expected) << c.name;
        // A lost echo neither ends the run early nor is sent again: the count is ten in each case.
        EXPECT_EQ(hosts.size(), 10u) << c.name;
    }
}

TEST(Ping, HostsThatAreNoDottedAddressFailWithoutAnEcho) {
    for (const char *host : {"localhost", "300.1.1.1", "1.2.3", "", "::1", "1.2.3.4.5", " 127.0.0.1"}) {
        EchoReply reply;
        // -1 tells a host that could not be parsed from an echo that was sent and timed out, which
        // gives kIpRequestTimedOut. PingHost reports both as 999 ms and 100 percent loss.
        EXPECT_EQ(IcmpPing(host, kPingPayload, reply), -1) << host;
        EXPECT_EQ(PingHost(host), (PingResult{999, 100})) << host;
    }
    EXPECT_EQ(GetPingStatusText(0), "0");
    EXPECT_EQ(GetPingStatusText(kIpRequestTimedOut), "11010");
}

TEST(Ping, LoopbackAnswersEveryEchoAndWindowsStayLive) {
    QString why;
    if (ProbeIcmpSocket(&why) == IcmpSocketKind::None)
        GTEST_SKIP() << "this process may open no ICMP socket: " << why.toStdString();
    // The timer fires only while an event loop runs, and this test starts none itself, so ticks
    // can grow only if PingHost serves events while it waits.
    int ticks = 0;
    QTimer live;
    QObject::connect(&live, &QTimer::timeout, [&] { ++ticks; });
    live.start(0);
    const PingResult r = PingHost("127.0.0.1");
    EXPECT_EQ(r.loss, 0);
    EXPECT_GE(r.ms, 0);
    EXPECT_LT(r.ms, 500);
    EchoReply reply;
    EXPECT_EQ(IcmpPing("127.0.0.1", kPingPayload, reply), kIpSuccess);
    EXPECT_EQ(reply.Address, 0x7F000001u);
    EXPECT_GT(ticks, 0) << "events were served while the echoes waited";
}

// Runs in the namespaces the tests below make: pings the host named by
// VONDREL_PING_CHILD and prints what came of it.
TEST(PingChild, Run) {
    // The variable is set by runInNamespace. In a normal run of the whole program it is absent and
    // the test skips itself.
    const QString host = qEnvironmentVariable("VONDREL_PING_CHILD");
    if (host.isEmpty())
        GTEST_SKIP() << "runs only inside the namespaces of the tests below";
    const IcmpSocketKind kind = ProbeIcmpSocket();
    const PingResult r = PingHost(host);
    // runInNamespace looks for this word and splits the line at its spaces into four fields, so
    // the two must change together.
    std::printf("PINGRESULT %d %d %d\n", static_cast<int>(kind), r.ms, r.loss);
    std::fflush(stdout);
}

namespace {

// A filled skipWhy means that the machine cannot run the child. With ran false and no skipWhy, the
// child gave no usable result, and the numbers stay at -1.
struct ChildRun {
    bool ran = false;
    QString skipWhy;
    int kind = -1, ms = -1, loss = -1;
    QString err;
};

// Runs this program's PingChild.Run in a new user and network namespace with
// lo up, 192.0.2.0/24 routed onto lo, ping_group_range set to range (left
// at a new namespace's "1 0", no group, when empty), and CAP_NET_RAW dropped
// when asked.
ChildRun runInNamespace(const QString &host, const QString &range, bool dropRaw) {
    ChildRun out;
    const QString unshare = QStandardPaths::findExecutable("unshare");
    // Given a list, findExecutable searches only those directories and not PATH; the sbin ones are
    // often missing from a user's PATH.
    const QString ip = QStandardPaths::findExecutable("ip", {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (unshare.isEmpty() || ip.isEmpty() || (dropRaw && setpriv.isEmpty())) {
        out.skipWhy = "unshare, ip or setpriv is not installed";
        return out;
    }
    QProcess probe;
    // Tries the namespaces with a command that does nothing, so a machine that forbids them leads
    // to a skip, while a later failure of the real script counts as a test failure.
    probe.start(unshare, {"-rn", "true"});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        out.skipWhy = "this machine refuses new user and network namespaces: " +
                      QString::fromLocal8Bit(probe.readAllStandardError()).trimmed();
        return out;
    }
    const QString self = QCoreApplication::applicationFilePath();
    // With set -e a failed setup step ends the script with an error code, which the exit code
    // check below reports. The values come in as quoted environment variables, so paths with
    // spaces need no escaping.
    QString script = QStringLiteral("set -e; \"$IP\" link set lo up; \"$IP\" route add 192.0.2.0/24 dev lo; "
                                    "[ -z \"$RANGE\" ] || echo \"$RANGE\" > /proc/sys/net/ipv4/ping_group_range; ");
    // The user is root inside the namespace, and root regains on exec what its inheritable and
    // bounding sets allow, so CAP_NET_RAW has to leave both. The exec makes the exit code that of
    // the test program.
    script += dropRaw ? QStringLiteral("exec \"$SETPRIV\" --inh-caps=-net_raw --bounding-set=-net_raw "
                                       "\"$SELF\" --gtest_filter=PingChild.Run")
                      : QStringLiteral("exec \"$SELF\" --gtest_filter=PingChild.Run");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VONDREL_PING_CHILD", host);
    env.insert("IP", ip);
    env.insert("SETPRIV", setpriv);
    env.insert("SELF", self);
    env.insert("RANGE", range);
    child.setProcessEnvironment(env);
    child.start(unshare, {"-rn", "sh", "-c", script});
    EXPECT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    out.err = QString::fromLocal8Bit(child.readAllStandardError());
    const QString text = QString::fromLocal8Bit(child.readAllStandardOutput());
    // The child also prints googletest's own lines, so the result is searched for and not expected
    // at the start.
    const qsizetype at = text.indexOf("PINGRESULT ");
    if (at < 0) {
        ADD_FAILURE() << "no result from the child: " << text.toStdString() << out.err.toStdString();
        return out;
    }
    const QStringList f = text.mid(at).section('\n', 0, 0).split(' ');
    out.ran = f.size() == 4;
    if (out.ran) {
        out.kind = f[1].toInt();
        out.ms = f[2].toInt();
        out.loss = f[3].toInt();
    }
    return out;
}

} // namespace

TEST(Ping, InOwnNamespacesEachSocketPathAnswersAndNoneFailsWithItsReason) {
    struct Case {
        const char *name;
        const char *host;
        // "0 0" covers group 0, to which unshare -r maps the user; an empty string leaves the
        // range alone, so datagram sockets are refused.
        const char *range;
        bool dropRaw;
        IcmpSocketKind kind;
        bool answered;
    } cases[] = {
        {"datagram socket allowed for the group", "127.0.0.1", "0 0", false, IcmpSocketKind::Datagram, true},
        {"datagram refused, raw socket with CAP_NET_RAW", "127.0.0.1", "", false, IcmpSocketKind::Raw, true},
        {"neither socket", "127.0.0.1", "", true, IcmpSocketKind::None, false},
        {"an address routed onto lo that nobody holds times out", "192.0.2.1", "0 0", false,
         IcmpSocketKind::Datagram, false},
    };
    for (const Case &c : cases) {
        const ChildRun r = runInNamespace(c.host, c.range, c.dropRaw);
        // Returns from the whole test, not just from this case, at the first sign that the machine
        // lacks a tool or refuses the namespaces.
        if (!r.skipWhy.isEmpty())
            GTEST_SKIP() << r.skipWhy.toStdString();
        ASSERT_TRUE(r.ran) << c.name;
        EXPECT_EQ(r.kind, static_cast<int>(c.kind)) << c.name;
        if (c.answered) {
            EXPECT_EQ(r.loss, 0) << c.name;
            EXPECT_LT(r.ms, 500) << c.name;
        } else {
            EXPECT_EQ(r.ms, 999) << c.name;
            EXPECT_EQ(r.loss, 100) << c.name;
        }
        // The message has to name both remedies, the group range and the capability, and the next
        // check wants it only where neither socket can be opened. A plain timeout must not print
        // it.
        const bool reasonGiven = r.err.contains("net.ipv4.ping_group_range") && r.err.contains("CAP_NET_RAW");
        EXPECT_EQ(reasonGiven, c.kind == IcmpSocketKind::None) << c.name << ": " << r.err.toStdString();
        if (c.kind == IcmpSocketKind::None) {
            // The child probes the socket and then pings, yet the reason may appear only once in
            // its error output.
            EXPECT_EQ(r.err.count("Ping: no ICMP socket"), 1) << r.err.toStdString();
        }
    }
}
