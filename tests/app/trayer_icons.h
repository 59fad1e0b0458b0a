// The program's icon windows that trayer (a real tray host on a private X
// server) has embedded in its panel.
#pragma once

#include "support/xserver.h"

#include <QRegularExpression>
#include <QStringList>

namespace traytest {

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

} // namespace traytest
