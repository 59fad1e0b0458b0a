#include "netfixture.h"
#include "support/printers.h"
#include "support/processes.h"
#include "support/tempenv.h"
#include "trafficd/adapters.h"
#include "trafficd/identityfiles.h"

#include <QFile>

#include <gtest/gtest.h>
#include <ctime>
#include <functional>
#include <sys/stat.h>

using namespace trafficdtest;

namespace {

// Whether every change of the folder has been made longer ago than a time
// stamp can hide a later one.
bool settled(const QString &folder) {
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return false;
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto ns = [](const timespec &t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    return ns(now) - std::max(ns(st.st_mtim), ns(st.st_ctim)) > trafficd::IdentityFiles::kSettledNs + 100'000'000;
}

QString addressOf(int i) { return QStringLiteral("52:54:00:00:00:%1").arg(i, 2, 16, QLatin1Char('0')); }

} // namespace

// The identities of the interfaces read once a second, their files kept
// open while their folders stay as they were: whatever happens to an
// interface, each sample tells what its folder holds now, as reading the
// files anew does.
TEST(IdentityFiles, EachSampleTellsWhatTheFoldersHoldNow) {
    testsupport::TempEnv env;
    NetFixture fx(env);
    const QString net = fx.root() + QStringLiteral("/sys/class/net/");
    using Change = std::function<void(const QString &name)>;
    struct Case {
        const char *what;
        Change change;
        int index;       // afterwards; -1 unknown
        QString address; // afterwards; empty unknown
    };
    const Case cases[] = {
        {"unchanged", [](const QString &) {}, 10, addressOf(0)},
        {"its address written in place (the same file)",
         [&](const QString &name) {
             QFile f(net + name + QStringLiteral("/address"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write("02:00:00:00:01:01\n");
         },
         11, QStringLiteral("02:00:00:00:01:01")},
        {"its address file replaced",
         [&](const QString &name) { NetFixture::put(net + name + QStringLiteral("/address"), "02:00:00:00:02:02\n"); },
         12, QStringLiteral("02:00:00:00:02:02")},
        {"deleted and made again with another index",
         [&](const QString &name) {
             fx.removeLink(name);
             fx.addLink(name, Link{53, 1, QString(), addressOf(3), QStringLiteral("1000"), true});
         },
         53, addressOf(3)},
        {"renamed, another made under its name",
         [&](const QString &name) {
             fx.renameLink(name, name + QStringLiteral("x"));
             fx.addLink(name, Link{54, 1, QString(), QStringLiteral("02:00:00:00:04:04"), QStringLiteral("1000"), true});
         },
         54, QStringLiteral("02:00:00:00:04:04")},
        {"its folder gone (a /sys of another namespace)", [&](const QString &name) { fx.hideFromSys(name); }, -1,
         QString()},
    };
    const int n = int(std::size(cases));
    const auto name = [](int i) { return QStringLiteral("if%1").arg(i); };
    for (int i = 0; i < n; ++i)
        fx.addLink(name(i), Link{10 + i, 1, QString(), addressOf(i), QStringLiteral("1000"), true});

    trafficd::IdentityFiles files;
    const auto sample = [&](const std::function<void(int, const trafficd::LinkIdentity &)> &check) {
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(cases[i].what);
            check(i, files.identityOf(name(i)));
        }
        files.sampleRead();
    };
    const auto asMade = [&](int i, const trafficd::LinkIdentity &identity) {
        EXPECT_EQ(identity.index, 10 + i);
        EXPECT_EQ(identity.addressText(), addressOf(i));
    };
    sample(asMade);
    // Once the folders have settled, their files are kept and read again.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            for (int i = 0; i < n; ++i)
                if (!settled(net + name(i)))
                    return false;
            return true;
        },
        30000));
    sample(asMade);
    sample(asMade);
    EXPECT_EQ(files.keptCount(), n);

    for (int i = 0; i < n; ++i)
        cases[i].change(name(i));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the sample after the change" : "the one after");
        sample([&](int i, const trafficd::LinkIdentity &identity) {
            EXPECT_EQ(identity.index, cases[i].index);
            if (cases[i].address.isEmpty())
                EXPECT_LT(identity.addressLength, 0) << identity.addressText().toStdString();
            else
                EXPECT_EQ(identity.addressText(), cases[i].address);
        });
        // Each as reading its files anew tells it.
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(cases[i].what);
            const trafficd::LinkIdentity read = trafficd::linkIdentityOf(name(i));
            EXPECT_EQ(files.identityOf(name(i)), read);
        }
        files.sampleRead();
    }

    // The interfaces a sample no longer lists have their files closed.
    files.identityOf(name(0));
    files.sampleRead();
    EXPECT_EQ(files.keptCount(), 1);
    files.clear();
    EXPECT_EQ(files.keptCount(), 0);
}
