/*
 * Starts a Python script that acts as a media player on a given bus and steers it from the test.
 * start opens a connection under a unique name, launches the script and waits until its bus name
 * appears. The setters, calls and leave then go through control, which sends a blocking call over
 * that connection to the script's own test interface. freeze and thaw act on the process itself by
 * signals, and frozen_ remembers which state it is in.
 */
#include "support/mpris_player.h"

#include "support/processes.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QUuid>
#include <csignal>
#include <signal.h>
#include <sys/types.h>

namespace testsupport {

namespace {
const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kControl = QStringLiteral("org.vondrel.test.FakePlayer");
} // namespace

QString FakeMprisPlayer::scriptPath() {
    const QString source = qEnvironmentVariable("VONDREL_SOURCE_DIR");
    if (!source.isEmpty())
        return source + QStringLiteral("/tests/support/fake_mpris_player.py");
    // Run by hand: this file's name as the compiler saw it, relative to the
    // support library's build folder when the build made it relative.
    QFileInfo self(QStringLiteral(__FILE__));
    if (self.isRelative())
        self = QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../support/") + QStringLiteral(__FILE__));
    return self.absolutePath() + QStringLiteral("/fake_mpris_player.py");
}

bool FakeMprisPlayer::available(QString *why) {
    if (!QFile::exists(kPython) || !QFile::exists(scriptPath())) {
        *why = QStringLiteral("/usr/bin/python3 or the fake player script is missing");
        return false;
    }
    // Imports the needed modules in the same interpreter that will run the script; a missing one
    // makes Python exit with a nonzero code.
    QProcess check;
    check.start(kPython, {QStringLiteral("-c"), QStringLiteral("import dbus, dbus.mainloop.glib; from gi.repository import GLib")});
    if (!check.waitForFinished(30000) || check.exitStatus() != QProcess::NormalExit || check.exitCode() != 0) {
        *why = QStringLiteral("python3-dbus or python3-gi is not installed");
        return false;
    }
    return true;
}

// The bus interface is null for a connection that is not up, which counts here as the name not
// being owned.
bool NameOwned(const QDBusConnection &bus, const QString &name) {
    return bus.interface() && bus.interface()->isServiceRegistered(name).value();
}

bool FakeMprisPlayer::start(const QString &busAddress, const QString &suffix, const QString &identity, QString *why) {
    if (!available(why))
        return false;
    suffix_ = suffix;
    connectionName_ = QStringLiteral("fake-player-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, connectionName_);
    if (!bus.isConnected()) {
        *why = QStringLiteral("cannot connect to the private bus");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    process_.setProcessEnvironment(env);
    // The script's output goes straight to the test's own, so its errors are seen there and no
    // pipe has to be read.
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start(kPython, {scriptPath(), suffix, identity});
    if (!process_.waitForStarted(30000)) {
        *why = QStringLiteral("the fake player did not start");
        return false;
    }
    // The wait also ends when the process does, so a script that fails at once does not cost the
    // full 30 seconds. The second check then tells a taken name from an ended process.
    if (!WaitUntil([&] { return NameOwned(bus, name()) || process_.state() == QProcess::NotRunning; }, 30000) ||
        !NameOwned(bus, name())) {
        *why = QStringLiteral("the fake player did not take its name");
        return false;
    }
    return true;
}

FakeMprisPlayer::~FakeMprisPlayer() {
    if (process_.state() != QProcess::NotRunning) {
        // A stopped process does not act on the terminate signal until it is continued, so it is
        // thawed first.
        thaw();
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
    if (!connectionName_.isEmpty())
        QDBusConnection::disconnectFromBus(connectionName_);
}

bool FakeMprisPlayer::control(const QString &method, const QVariantList &args, QDBusMessage *reply) {
    QDBusMessage call = QDBusMessage::createMethodCall(name(), kPath, kControl, method);
    call.setArguments(args);
    // Finds the connection that start opened by its name, so start must come first. The call
    // blocks for up to 30 seconds, which is what a frozen player costs.
    const QDBusMessage answer = QDBusConnection(connectionName_).call(call, QDBus::Block, 30000);
    if (reply)
        *reply = answer;
    return answer.type() == QDBusMessage::ReplyMessage;
}

bool FakeMprisPlayer::setStatus(const QString &status) { return control(QStringLiteral("SetStatus"), {status}); }
bool FakeMprisPlayer::setMetadata(const QByteArray &json) {
    return control(QStringLiteral("SetMetadata"), {QString::fromUtf8(json)});
}
bool FakeMprisPlayer::setPosition(qint64 microseconds) {
    // The explicit 64-bit type fixes the D-Bus type that the position is sent as.
    return control(QStringLiteral("SetPosition"), {QVariant::fromValue(qlonglong(microseconds))});
}
bool FakeMprisPlayer::setTrackCount(int count) { return control(QStringLiteral("SetTrackCount"), {count}); }

QStringList FakeMprisPlayer::calls() {
    QDBusMessage reply;
    // The marker entry keeps a failed call apart from an empty list, which means that the player
    // recorded no calls.
    if (!control(QStringLiteral("Calls"), {}, &reply))
        return {QStringLiteral("<no answer>")};
    return reply.arguments().value(0).toStringList();
}

// A stopped process keeps its bus connection and name but answers nothing, like a hung player. The
// check for a positive id matters because kill with 0 would signal the test's whole process group.
void FakeMprisPlayer::freeze() {
    if (process_.processId() > 0 && !frozen_) {
        ::kill(static_cast<pid_t>(process_.processId()), SIGSTOP);
        frozen_ = true;
    }
}

void FakeMprisPlayer::thaw() {
    if (process_.processId() > 0 && frozen_) {
        ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);
        frozen_ = false;
    }
}

bool FakeMprisPlayer::leave() {
    thaw();
    // The reply is ignored, since the player may be gone before it answers. Success is judged by a
    // normal exit with code 0 within 30 seconds.
    control(QStringLiteral("Leave"), {});
    if (!process_.waitForFinished(30000))
        return false;
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

} // namespace testsupport
