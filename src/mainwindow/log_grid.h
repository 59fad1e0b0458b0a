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

class LogGrid : public QTableView {
    Q_OBJECT
public:
    explicit LogGrid(QWidget *parent = nullptr);

    LogGridModel *logModel() const { return model_; }
    // What the grid shows: its rows (the empty row included) and columns, a
    // cell's text (empty for the empty row) and a header's text.
    int rowCount() const { return model_->rowCount(); }
    int columnCount() const { return model_->columnCount(); }
    QString text(int row, int column) const;
    QString headerText(int column) const;

    // Sets the columns' widths in pixels (column i from widths[i]) at once:
    // the grid's geometry is worked out once, not once per column on a later
    // turn of the event loop.
    void setColumnWidths(const QList<int> &widths);
    // Lays out now what would otherwise be laid out on later turns of the
    // event loop (the rows, the header, the scroll bars shown or hidden), so
    // that the grid is drawn once with what it was given, not once before
    // its scroll bars settle and again after. A log of years is costly to
    // draw twice.
    void settleLayout();

signals:
    // Button in the original's codes: 1 left, 2 right, 4 middle.
    void mouseDown(int button);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    // The first drawing of each set of log rows is traced in the debug log
    // ("Log view drawn (rows: N)"): the time it takes a log to reach the
    // screen can be read from there.
    void paintEvent(QPaintEvent *event) override;

private:
    // A row is the height of a line of the grid's font and a small margin.
    void fitRowHeight();

    LogGridModel *model_;
    int drawnRowsSet_ = 0;
};

// The height of a grid row for a font: its line height and 4 pixels.
int LogGridRowHeight(const QFont &font);

} // namespace mainwindow
