// The log grid: a read-only table whose header row names the log's columns.
// Its cells are worked out from the log table as they are shown, so a log of
// any length costs the grid no more than the rows in sight. A mouse press
// reports its button.
#pragma once

#include "ui/log_table.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QStringList>
#include <QTableView>
#include <QWidget>
#include <optional>

namespace mainwindow {

// The grid's rows over a log table: grid row g (from 0) shows table row g + 1,
// or row m - g when reversed; each cell's text is LogCellText of the
// provider's column. With no rows shown the grid holds one empty row.
class LogGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The columns and their header texts (drawn in headerFont, centred); no
    // rows but the one empty row.
    void setColumns(const QStringList &headers, const QFont &headerFont);
    // The font one column's header is drawn in instead (a heading squeezed
    // into its column).
    void setHeaderFont(int section, const QFont &font);
    // The headers' font as setColumns gave it.
    const QFont &headerFont() const { return headerFont_; }
    // Shows the rows of table (a copy sharing its cells) with the texts of
    // provider's columns in GB when gigabytes (the LogSize flag), in MB when
    // not, with no size text when the stored unit is neither.
    void setRows(const ui::LogTable &table, const QString &provider, std::optional<bool> gigabytes, bool reverse);
    // The first column's texts at the cell's bottom left.
    void setFirstColumnBottomLeft(bool on);
    // The log rows shown (0 with only the empty row), and a count that moves
    // on with every setRows.
    int rowsShown() const { return rows_; }
    int rowsSet() const { return rowsSet_; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList headers_;
    QFont headerFont_;
    QList<QFont> headerFonts_;   // per column
    ui::LogTable table_;
    int rows_ = 0;
    int rowsSet_ = 0;
    QString provider_;
    std::optional<bool> gigabytes_ = false;
    bool reverse_ = false;
    bool bottomLeft_ = false;
};

class LogGridTable;

// The grid's place in its window. Its table (whose headers measure their font
// as they are made, which takes the font system) is built when the grid is
// first shown or its table is first asked for; until then the rows, the
// columns and their widths wait in the model and here. A window that starts in
// the tray and is never opened builds no table. A cell whose text is wider
// than its column is drawn in the narrow face that fits it, by the headings'
// rule (ui::CellFont), before any of it would be cut.
class LogGrid : public QWidget {
    Q_OBJECT
public:
    explicit LogGrid(QWidget *parent = nullptr);
    ~LogGrid() override;
    LogGridModel *logModel() const { return model_; }
    QAbstractItemModel *model() const { return model_; }
    // What the grid shows: its rows (the empty row included) and columns, a
    // cell's text (empty for the empty row) and a header's text.
    int rowCount() const { return model_->rowCount(); }
    int columnCount() const { return model_->columnCount(); }
    QString text(int row, int column) const;
    QString headerText(int column) const;
    // Sets the columns' widths in pixels (column i from widths[i]) at once:
    // the grid's geometry is worked out once, not once per column on a later
    // turn of the event loop. A heading too long for its column is drawn in
    // a narrower or smaller font that fits. Kept for the table until it is built.
    void setColumnWidths(const QList<int> &widths);
    // Lays out now what would otherwise be laid out on later turns of the
    // event loop (the rows, the header, the scroll bars shown or hidden), so
    // that the grid is drawn once with what it was given, not once before
    // its scroll bars settle and again after. A log of years is costly to
    // draw twice. Nothing to do before the table is built.
    void settleLayout();

    // The table, built on the first call.
    QTableView *table();
    bool tableBuilt() const { return table_ != nullptr; }
    // The table's parts (building it).
    QWidget *viewport() { return table()->viewport(); }
    QHeaderView *horizontalHeader() { return table()->horizontalHeader(); }
    QScrollBar *verticalScrollBar() { return table()->verticalScrollBar(); }
    QScrollBar *horizontalScrollBar() { return table()->horizontalScrollBar(); }
    int columnWidth(int column) { return table()->columnWidth(column); }
    int rowHeight(int row) { return table()->rowHeight(row); }

signals:
    // Button in the original's codes: 1 left, 2 right, 4 middle.
    void mouseDown(int button);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class LogGridTable;
    // Puts the widths on the table's columns and fits the headings into them.
    void applyColumnWidths();

    LogGridModel *model_;
    LogGridTable *table_ = nullptr;
    QList<int> widths_;
};

// The height of a grid row for a font: its line height and 4 pixels.
int LogGridRowHeight(const QFont &font);

} // namespace mainwindow
