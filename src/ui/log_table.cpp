#include "ui/log_table.h"

namespace ui {

void LogTable::Resize(int columnCount) {
    columns_.assign(static_cast<size_t>(qMax(0, columnCount) + 1), QStringList());
}

std::optional<int> LogTable::UpperBound(int column) const {
    if (column < 0 || column >= static_cast<int>(columns_.size()))
        return std::nullopt;
    const QStringList &cells = columns_[static_cast<size_t>(column)];
    if (cells.isEmpty())
        return std::nullopt;
    return static_cast<int>(cells.size()) - 1;
}

std::optional<QString> LogTable::Cell(int column, int row) const {
    const std::optional<int> last = UpperBound(column);
    if (!last || row < 1 || row > *last)
        return std::nullopt;
    return columns_[static_cast<size_t>(column)].at(row);
}

void LogTable::SetCell(int column, int row, const QString &text) {
    if (column < 0 || row < 0)
        return;
    if (column >= static_cast<int>(columns_.size()))
        columns_.resize(static_cast<size_t>(column) + 1);
    QStringList &cells = columns_[static_cast<size_t>(column)];
    while (cells.size() <= row)
        cells.append(QString());
    cells[row] = text;
}

void LogTable::AppendRow(const QStringList &cells) {
    const int n = ColumnCount();
    for (int c = 1; c <= n; ++c) {
        QStringList &column = columns_[static_cast<size_t>(c)];
        if (column.isEmpty())
            column.append(QString());   // row 0
        column.append(c - 1 < cells.size() ? cells.at(c - 1) : QString());
    }
}

} // namespace ui
