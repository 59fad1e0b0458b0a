// A fake desktop for the browser tests: a mimeapps.list naming a desktop
// entry, and a browser script on PATH that records the arguments it was
// started with.
#pragma once

#include "support/tempenv.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <optional>

namespace fakebrowser {

class FakeDesktop {
public:
    explicit FakeDesktop(testsupport::TempEnv &env) : env_(env), root_(env.root()) {
        QDir(root_).mkpath(QStringLiteral("bin"));
        QDir(root_).mkpath(QStringLiteral("systemdata"));
        QDir(root_).mkpath(QStringLiteral("systemconfig"));
        QDir(env.dataHome()).mkpath(QStringLiteral("applications"));
        env.setEnv("PATH", root_ + QStringLiteral("/bin:") + qEnvironmentVariable("PATH"));
        env.setEnv("XDG_DATA_DIRS", root_ + QStringLiteral("/systemdata"));
        env.setEnv("XDG_CONFIG_DIRS", root_ + QStringLiteral("/systemconfig"));
        for (const char *v : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION",
                              "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "DISPLAY", "BROWSER"})
            env.setEnv(v, QString());
        env.setEnv("FAKE_BROWSER_LOG", log());
        // The browser writes its arguments, each ended by a NUL, then renames
        // the file into place so that the test sees it whole.
        writeFile(root_ + QStringLiteral("/bin/fakebrowser"),
                  "#!/bin/sh\n"
                  ": > \"$FAKE_BROWSER_LOG.part\"\n"
                  "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$FAKE_BROWSER_LOG.part\"; done\n"
                  "mv \"$FAKE_BROWSER_LOG.part\" \"$FAKE_BROWSER_LOG\"\n",
                  true);
        writeEntry(QStringLiteral("Exec=fakebrowser --new-window %u"));
        setHandler(QStringLiteral("fakebrowser.desktop"));
    }

    QString root() const { return root_; }
    QString log() const { return root_ + QStringLiteral("/browser-args"); }

    static bool writeFile(const QString &path, const QByteArray &text, bool executable = false) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        f.write(text);
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser);
        return true;
    }
    void writeEntry(const QString &execLine, const QString &name = QStringLiteral("fakebrowser.desktop")) {
        writeFile(env_.dataHome() + QStringLiteral("/applications/") + name,
                  ("[Desktop Entry]\nType=Application\nName=Fake Browser\n" + execLine + "\n").toUtf8());
    }
    void setHandler(const QString &desktopId) {
        writeFile(env_.configHome() + QStringLiteral("/mimeapps.list"),
                  ("[Default Applications]\ntext/html=" + desktopId + "\n").toUtf8());
    }
    void removeHandler() { QFile::remove(env_.configHome() + QStringLiteral("/mimeapps.list")); }

    // The arguments the browser was started with; nothing when it did not
    // run within timeoutMs.
    std::optional<QStringList> browserArguments(int timeoutMs = 30000) {
        if (!QTest::qWaitFor([&] { return QFile::exists(log()); }, timeoutMs))
            return std::nullopt;
        QFile f(log());
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        QStringList args;
        for (const QByteArray &part : f.readAll().split('\0'))
            args << QString::fromUtf8(part);
        args.removeLast(); // after the last NUL
        f.close();
        QFile::remove(log());
        return args;
    }

private:
    testsupport::TempEnv &env_;
    QString root_;
};

} // namespace fakebrowser
