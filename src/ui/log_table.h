// A log in memory as a table of text columns: the usage log a window shows
// in its grid and draws as its log bar graph, and the speed-test history.
#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

// A column's cells read as numbers with the locale's rules, once.
struct LogColumnNumbers {
    QLocale locale;               // the rules they were read with
    std::vector<double> values;   // rows 1..m at 0..m-1; NaN for a cell that is no number
    bool allNumbers = true;       // false when some cell is no number
    double maximum = 0;           // the largest value, at least 0 (when allNumbers)
};

// A log in memory: columns 1..N of text cells with rows 1..m in file
// order; index 0 of the columns and of the rows holds nothing. A column that
// was never given a row has no upper bound.
//
// The cells are pieces of one text: a log read from a file keeps the file's
// text once and each cell names where it lies in it, so a large log costs
// little more than its own characters. Copies share the text and the cells.
class LogTable {
public:
    // Where a cell lies in the table's text.
    struct Piece {
        qsizetype start = 0;
        qsizetype length = 0;
    };

    // Columns 0..columnCount, none with rows (the old rows go).
    void Resize(int columnCount);
    int ColumnCount() const { return columns_.empty() ? 0 : static_cast<int>(columns_.size()) - 1; }
    // The last row index of a column; nullopt when it is no column or has no rows.
    std::optional<int> UpperBound(int column) const;
    // A cell; nullopt outside the column's rows (row 0 included).
    std::optional<QString> Cell(int column, int row) const;
    // A cell without a copy, empty outside the column's rows; valid while the
    // table is neither changed nor destroyed.
    QStringView CellView(int column, int row) const;
    // Grows the column to rows 0..row, keeping its cells, and stores text in row.
    void SetCell(int column, int row, const QString &text);
    // Appends one row to columns 1..N (cells beyond N are ignored, missing ones left empty).
    void AppendRow(const QStringList &cells);

    // A table read from one text: the rows appended by AppendPieces name
    // pieces of it. Resize the table first; the text replaces the table's own.
    void UseText(const QString &text);
    // Appends one row to columns 1..N whose cells are pieces of the text given
    // to UseText (count pieces; missing ones left empty).
    void AppendPieces(const Piece *pieces, int count);

    // The column's cells read as numbers with the rules of the user's locale
    // (QLocale()), worked out once for the table's cells and that locale.
    // Empty values for a column without rows.
    const LogColumnNumbers &Numbers(int column) const;

    bool operator==(const LogTable &other) const;

private:
    struct Span {
        quint32 start = 0;
        quint32 length = 0;
    };
    Span store(QStringView text);
    void changed() { numbers_.clear(); }

    QString text_;                     // the characters of every cell
    std::vector<QList<Span>> columns_;
    mutable std::vector<std::shared_ptr<const LogColumnNumbers>> numbers_;
};

// The column's cells read as numbers, as Numbers() gives them: each cell
// through the locale-aware conversion (vb::ToDouble) with locale.
LogColumnNumbers ReadLogColumnNumbers(const LogTable &table, int column, const QLocale &locale);

} // namespace ui
