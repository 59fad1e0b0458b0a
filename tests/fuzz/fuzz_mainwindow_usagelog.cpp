// The usage-log reader on an arbitrary file, read with each column count as
// an account log and as the traffic-monitor log, the grid's cell and period
// texts of what it gives, and the traffic-monitor log's months.
#include "mainwindow/usage_log.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/log.txt");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    // The traffic-monitor log's reading (damaged lines passed over, each
    // day and figure checked) with every column count, and its days folded
    // into months and years.
    for (int columns = 0; columns <= 5; ++columns) {
        const mainwindow::LogFileRead read = mainwindow::ReadLogFile(path, columns, mainwindow::DamagedLines::Skip);
        if (columns == 4) {
            (void)mainwindow::FoldLogByPeriod(read.table, 1);
            (void)mainwindow::FoldLogByPeriod(read.table, 2);
            (void)mainwindow::FoldLogByPeriod(read.table, 1, true);
        }
    }
    for (int columns = 1; columns <= 5; ++columns) {
        const mainwindow::LogFileRead read = mainwindow::ReadLogFile(path, columns);
        const int rows = read.table.UpperBound(1).value_or(0);
        for (int r = 1; r <= rows && r <= 64; ++r) {
            for (int c = 1; c <= columns; ++c) {
                const QString cell = read.table.Cell(c, r).value_or(QString());
                (void)mainwindow::LogCellText(QStringLiteral("Telenet"), c, cell, true);
            }
            const QString date = read.table.Cell(1, r).value_or(QString());
            (void)mainwindow::LogPeriodLabel(date, 1);
            (void)mainwindow::LogPeriodLabel(date, 2);
        }
    }
    return 0;
}
