// The private display's wait for its window manager.
#include "support/xserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The process's PATH for the length of a scope.
class PathFor {
public:
    explicit PathFor(const QByteArray &path) : old_(qgetenv("PATH")) { qputenv("PATH", path); }
    ~PathFor() { qputenv("PATH", old_); }

private:
    QByteArray old_;
};

} // namespace

// xprop prints the root window's properties before it starts to watch them,
// so a change made in between never shows. Here its watch starts a second and
// a half late, every time: the window manager has carried out the first
// request by then, and asking for the same number again changes nothing.
TEST(TestXServer, TheWindowManagerIsFoundAnsweringWhenTheWatchStartsLate) {
    const QString xprop = QStandardPaths::findExecutable("xprop");
    for (const char *tool : {"openbox", "xprop", "xdotool", "strace"})
        if (!XServer::Available() || QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << "needs Xvfb and " << tool;
    XServer x;
    ASSERT_TRUE(x.isRunning());
    QProcess openbox;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display());
    openbox.setProcessEnvironment(env);
    openbox.start("openbox", {"--sm-disable"});
    ASSERT_TRUE(openbox.waitForStarted(30000));
    // Up and answering before the late watch begins.
    ASSERT_TRUE(x.waitForWindowManager());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile late(dir.filePath("xprop"));
    ASSERT_TRUE(late.open(QIODevice::WriteOnly));
    late.write("#!/bin/sh\nexec strace -qq -o /dev/null -e trace=write -e inject=write:delay_exit=1500000 '" +
               xprop.toUtf8() + "' \"$@\"\n");
    late.close();
    ASSERT_TRUE(late.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    {
        PathFor path(QFile::encodeName(dir.path()) + ':' + qgetenv("PATH"));
        ASSERT_EQ(QStandardPaths::findExecutable("xprop"), late.fileName());
        EXPECT_TRUE(x.waitForWindowManager());
    }
    EXPECT_EQ(openbox.state(), QProcess::Running) << "openbox ended on its own";
    openbox.terminate();
    ASSERT_TRUE(openbox.waitForFinished(30000));
    EXPECT_EQ(openbox.exitStatus(), QProcess::NormalExit);
}
