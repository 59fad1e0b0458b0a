// A log in memory as a table of text columns: the usage log a window shows
// in its grid and draws as its log bar graph, and the speed-test history.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace ui {

// A log in memory: columns 1..N of text cells with rows 1..m in file
// order; index 0 of the columns and of the rows holds nothing. A column that
// was never given a row has no upper bound.
class LogTable {
public:
    // Columns 0..columnCount, none with rows (the old rows go).
    void Resize(int columnCount);
    int ColumnCount() const { return columns_.empty() ? 0 : static_cast<int>(columns_.size()) - 1; }
    // The last row index of a column; nullopt when it is no column or has no rows.
    std::optional<int> UpperBound(int column) const;
    // A cell; nullopt outside the column's rows (row 0 included).
    std::optional<QString> Cell(int column, int row) const;
    // Grows the column to rows 0..row, keeping its cells, and stores text in row.
    void SetCell(int column, int row, const QString &text);
    // Appends one row to columns 1..N (cells beyond N are ignored, missing ones left empty).
    void AppendRow(const QStringList &cells);
    bool operator==(const LogTable &other) const { return columns_ == other.columns_; }

private:
    std::vector<QStringList> columns_;
};

} // namespace ui
