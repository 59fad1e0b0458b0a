// The user-idle counter against a real X server (Xvfb) driven by xdotool.
#include "core/context.h"
#include "core/timeutils.h"
#include "support/tempenv.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

using namespace core;
using testsupport::TempEnv;

namespace {

// Lets real time pass while events are served.
void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class XServer {
public:
    // Starts Xvfb on a display it picks itself; false with a reason when it
    // cannot.
    bool start(QString *why) {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty()) {
            *why = "Xvfb is not installed";
            return false;
        }
        // -displayfd: the server chooses a free display and writes its
        // number once it accepts connections. -noreset: the server would
        // otherwise reset (and with it the idle time) whenever its last
        // client leaves, as each query here does.
        process_.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "640x480x24"});
        if (!process_.waitForStarted(5000)) {
            *why = "Xvfb did not start";
            return false;
        }
        QByteArray out;
        QElapsedTimer timer;
        timer.start();
        while (!out.contains('\n') && timer.elapsed() < 15000 && process_.waitForReadyRead(15000))
            out += process_.readAllStandardOutput();
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (!ok) {
            *why = "Xvfb gave no display number: " + QString::fromLocal8Bit(process_.readAllStandardError());
            return false;
        }
        display_ = ":" + QString::number(number);
        return true;
    }
    ~XServer() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000))
                process_.kill();
            process_.waitForFinished(2000);
        }
    }
    QString display() const { return display_; }

private:
    QProcess process_;
    QString display_;
};

void xdotool(const QStringList &args) {
    QProcess p;
    p.start("xdotool", args);
    ASSERT_TRUE(p.waitForFinished(30000)) << args.join(' ').toStdString();
    ASSERT_EQ(p.exitCode(), 0) << args.join(' ').toStdString() << ": " << p.readAllStandardError().toStdString();
}

} // namespace

TEST(UpdateIdleCounter, WithoutAnXDisplayTheUserCountsAsActive) {
    TempEnv env;
    env.setEnv("DISPLAY", "");
    ScopedContext context;
    int32_t counter = 4;
    for (int i = 0; i < 3; ++i) {
        UpdateIdleCounter(counter);
        EXPECT_EQ(counter, 0);
        counter = 4;
    }
}

TEST(UpdateIdleCounter, CountsCallsWithoutInputAndResetsOnPointerOrKey) {
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    XServer server;
    QString why;
    if (!server.start(&why)) {
        if (why.contains("not installed"))
            GTEST_SKIP() << why.toStdString();
        FAIL() << why.toStdString();
    }
    TempEnv env;
    env.setEnv("DISPLAY", server.display());
    ScopedContext context;

    int32_t counter = 4;
    UpdateIdleCounter(counter);   // nothing to compare with yet: counts as activity
    EXPECT_EQ(counter, 0);

    counter = 4;
    UpdateIdleCounter(counter);   // no input, but less than a second since the last activity
    EXPECT_EQ(counter, 4);

    pause(1100);
    UpdateIdleCounter(counter);   // no input for over a second
    EXPECT_EQ(counter, 5);

    xdotool({"mousemove", "200", "150"});
    UpdateIdleCounter(counter);
    EXPECT_EQ(counter, 0) << "pointer movement";

    pause(1100);
    UpdateIdleCounter(counter);
    EXPECT_EQ(counter, 1);

    pause(200);
    xdotool({"key", "a"});
    UpdateIdleCounter(counter);
    EXPECT_EQ(counter, 0) << "key press";
}
