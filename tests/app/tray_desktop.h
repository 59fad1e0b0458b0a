// The program on a private X server with trayer as its tray host: its
// environment, the tray host's start and the icon windows in the panel.
#pragma once

#include "support/processes.h"
#include "support/tempenv.h"
#include "support/xserver.h"

#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>

namespace traytest {

// The program on the X server with the store and folders of env; without a
// session bus unless one is given.
inline QProcessEnvironment ProgramEnvironment(const testsupport::XServer &x, const testsupport::TempEnv &env,
                                              const QString &busAddress = QStringLiteral("unix:path=/nonexistent")) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("DISPLAY"), x.display());
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    e.insert(QStringLiteral("VONDREL_REGISTRY"), env.registryPath());
    e.insert(QStringLiteral("XDG_DATA_HOME"), env.dataHome());
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), env.configHome());
    e.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    e.insert(QStringLiteral("VONDREL_NO_SERVICE_START"), QStringLiteral("1"));
    return e;
}

// trayer along the top edge; the process once its panel is up, else nullptr.
inline QProcess *StartTrayer(testsupport::Programs &programs, const testsupport::XServer &x,
                             const QProcessEnvironment &env) {
    QProcess *trayer = programs.start(QStringLiteral("trayer"),
                                      {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                       QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                                       QStringLiteral("--height"), QStringLiteral("22")},
                                      env);
    const bool up = testsupport::WaitUntil(
        [&] {
            return x.run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")})
                .contains(QLatin1String("\"panel\""));
        },
        30000);
    return up ? trayer : nullptr;
}

// One "window-id x y" per embedded icon, in the panel's order.
inline QStringList EmbeddedIcons(const testsupport::XServer &x) {
    const QString tree = x.run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    QStringList icons;
    static const QRegularExpression iconLine(
        QStringLiteral(R"((0x[0-9a-f]+) "pellor": \("pellor" "pellor"\)\s+(\d+)x(\d+)\+\S+\s+\+(-?\d+)\+(-?\d+))"));
    static const QRegularExpression topLevel(QStringLiteral(R"(^\s{5}0x)"));
    bool inPanel = false;
    for (const QString &line : tree.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("\"panel\"")))
            inPanel = true;
        else if (inPanel && topLevel.match(line).hasMatch())
            inPanel = false;   // the next top-level window
        const auto m = iconLine.match(line);
        if (inPanel && m.hasMatch())
            icons.append(m.captured(1) + QLatin1Char(' ') + m.captured(4) + QLatin1Char(' ') + m.captured(5));
    }
    return icons;
}

// True when every window of ids is mapped and viewable: an embedded icon
// takes clicks once its tray host has shown it.
inline bool Viewable(const testsupport::XServer &x, const QStringList &ids) {
    for (const QString &id : ids)
        if (!x.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).contains(QLatin1String("IsViewable")))
            return false;
    return !ids.isEmpty();
}

} // namespace traytest
