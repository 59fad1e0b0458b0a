// A log in memory as a table of text columns: the usage log a window shows
// in its grid and draws as its log bar graph, and the speed-test history.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

// What a column's cells give read as numbers with the locale's rules.
struct LogColumnNumbers {
    QLocale locale;           // the rules they were read with
    bool allNumbers = true;   // false when some cell is no number
    double maximum = 0;       // the largest value, at least 0 (when allNumbers)
};

// A log in memory: columns 1..N of text cells with rows 1..m in file
// order; index 0 of the columns and of the rows holds nothing. A column that
// was never given a row has no upper bound.
//
// A log read from a file keeps the file's bytes (Windows-1252) once and each
// cell names where it starts in them, so a large log costs little more than
// its own bytes; cells set as text are kept beside them. Copies share the
// bytes and the cells.
class LogTable {
public:
    // Columns 0..columnCount, none with rows (the old rows go).
    void Resize(int columnCount);
    int ColumnCount() const { return columns_.empty() ? 0 : static_cast<int>(columns_.size()) - 1; }
    // The last row index of a column; nullopt when it is no column or has no rows.
    std::optional<int> UpperBound(int column) const;
    // A cell; nullopt outside the column's rows (row 0 included).
    std::optional<QString> Cell(int column, int row) const;
    // The Windows-1252 bytes of a cell read from a file, without a copy; a
    // null view for a cell set as text or outside the rows (read it with
    // Cell). Valid while the table is neither changed nor destroyed.
    QByteArrayView CellBytes(int column, int row) const;
    // A cell read as a number with the rules of locale (vb::ToDouble);
    // nullopt for no number or outside the rows.
    std::optional<double> CellNumber(int column, int row, const QLocale &locale) const;
    // Grows the column to rows 0..row, keeping its cells, and stores text in row.
    void SetCell(int column, int row, const QString &text);
    // Appends one row to columns 1..N (cells beyond N are ignored, missing ones left empty).
    void AppendRow(const QStringList &cells);

    // A table read from a file's bytes (Windows-1252): the rows appended by
    // AppendFields name fields of them. Resize the table first.
    void UseBytes(const QByteArray &windows1252);
    // Room for rows more rows in every column.
    void Reserve(int rows);
    // Appends one row to columns 1..N whose cells are fields of the bytes
    // given to UseBytes: each starts at its offset (count of them; missing
    // ones left empty) and runs to the next ";", CR, LF or the bytes' end.
    void AppendFields(const qsizetype *starts, int count);

    // The column's cells read as numbers with the rules of the user's locale
    // (QLocale()), worked out once for the table's cells and that locale.
    const LogColumnNumbers &Numbers(int column) const;

    bool operator==(const LogTable &other) const;

private:
    // A cell: the offset of a field in bytes_, or with kOwnText the index of
    // a piece of text_ in own_ (index 0: the empty text).
    struct Span {
        quint32 start = 0;
        quint32 length = 0;
    };
    static constexpr quint32 kOwnText = 0x80000000u;
    quint32 store(const QString &text);
    const quint32 *cell(int column, int row) const;
    void changed() { numbers_.clear(); }

    QByteArray bytes_;                 // a file's bytes that cells lie in
    QString text_;                     // the characters of cells set as text
    QList<Span> own_;                  // where those cells lie in text_
    std::vector<QList<quint32>> columns_;
    mutable std::vector<std::shared_ptr<const LogColumnNumbers>> numbers_;
};

// The column's cells read as numbers, as Numbers() gives them: each cell
// through the locale-aware conversion (vb::ToDouble) with locale.
LogColumnNumbers ReadLogColumnNumbers(const LogTable &table, int column, const QLocale &locale);

} // namespace ui
