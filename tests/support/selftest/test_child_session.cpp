// The test main's handling of the cases that run only inside a child X
// session: an ordinary run of a test program leaves their suites out (they are
// neither run nor reported as skipped); the child run, started with
// VONDREL_X_SESSION set, runs them.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

// The case names this program lists when started with environment env.
QString listedCases(const QProcessEnvironment &env, const QStringList &extra = {}) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--gtest_list_tests")} + extra);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("(the listing failed)");
    return QString::fromUtf8(p.readAll());
}

} // namespace

TEST(ChildSessionCases, AnOrdinaryRunLeavesThemOutAndTheChildRunHasThem) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("VONDREL_X_SESSION"));
    const QString ordinary = listedCases(env);
    EXPECT_TRUE(ordinary.contains(QStringLiteral("ChildSessionCases."))) << ordinary.toStdString();
    EXPECT_FALSE(ordinary.contains(QStringLiteral("SelfTestChildSession."))) << ordinary.toStdString();
    // A filter of the run's own keeps them out as well.
    const QString filtered = listedCases(env, {QStringLiteral("--gtest_filter=Self*:ChildSession*-Nothing.*")});
    EXPECT_FALSE(filtered.contains(QStringLiteral("SelfTestChildSession."))) << filtered.toStdString();

    env.insert(QStringLiteral("VONDREL_X_SESSION"), QStringLiteral("1"));
    const QString child = listedCases(env, {QStringLiteral("--gtest_filter=SelfTestChildSession.*")});
    EXPECT_TRUE(child.contains(QStringLiteral("SelfTestChildSession."))) << child.toStdString();
    EXPECT_TRUE(child.contains(QStringLiteral("RunsOnlyInTheChild"))) << child.toStdString();
}

TEST(SelfTestChildSession, RunsOnlyInTheChild) {
    EXPECT_TRUE(qEnvironmentVariableIsSet("VONDREL_X_SESSION"));
}
