#include "mainwindow/log_grid.h"

#include "core/debuglog.h"
#include "mainwindow/usage_log.h"
#include "ui/heading_fit.h"
#include "ui/log_graph_widget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QSignalBlocker>

namespace mainwindow {

// ---- The rows ---------------------------------------------------------------------

void LogGridModel::setColumns(const QStringList &headers, const QFont &headerFont) {
    beginResetModel();
    headers_ = headers;
    headerFont_ = headerFont;
    headerFonts_ = QList<QFont>(headers.size(), headerFont);
    table_ = ui::LogTable();
    rows_ = 0;
    bottomLeft_ = false;
    endResetModel();
}

void LogGridModel::setHeaderFont(int section, const QFont &font) {
    if (section < 0 || section >= headerFonts_.size() || headerFonts_.at(section) == font)
        return;
    headerFonts_[section] = font;
    emit headerDataChanged(Qt::Horizontal, section, section);
}

void LogGridModel::setRows(const ui::LogTable &table, const QString &provider, std::optional<bool> gigabytes,
                           bool reverse) {
    // Rows come and go without a reset, so the columns keep their widths.
    const int before = rowCount();
    const int rows = table.UpperBound(1).value_or(0);
    const int after = qMax(rows, 1);
    if (after > before)
        beginInsertRows(QModelIndex(), before, after - 1);
    else if (after < before)
        beginRemoveRows(QModelIndex(), after, before - 1);
    table_ = table;
    rows_ = rows;
    ++rowsSet_;
    provider_ = provider;
    gigabytes_ = gigabytes;
    reverse_ = reverse;
    if (after > before)
        endInsertRows();
    else if (after < before)
        endRemoveRows();
    if (!headers_.isEmpty())
        emit dataChanged(index(0, 0), index(after - 1, columnCount() - 1));
}

void LogGridModel::setFirstColumnBottomLeft(bool on) {
    bottomLeft_ = on;
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::TextAlignmentRole});
}

int LogGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : qMax(rows_, 1); }

int LogGridModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant LogGridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columnCount())
        return QVariant();
    if (role == Qt::TextAlignmentRole && bottomLeft_ && index.column() == 0)
        return int(Qt::AlignLeft | Qt::AlignBottom);
    if (role != Qt::DisplayRole)
        return QVariant();
    const int row = reverse_ ? rows_ - index.row() : index.row() + 1;
    const int column = index.column() + 1;
    return LogCellText(provider_, column, table_.Cell(column, row).value_or(QString()), gigabytes_);
}

QVariant LogGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= headers_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole: return headers_.at(section);
    case Qt::FontRole: return headerFonts_.value(section, headerFont_);
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    default: return QVariant();
    }
}

Qt::ItemFlags LogGridModel::flags(const QModelIndex &index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---- The grid ---------------------------------------------------------------------

int LogGridRowHeight(const QFont &font) { return QFontMetrics(font).height() + 4; }

// The table the grid builds: read-only, one row selected at a time, rows as
// high as a line of its font and a small margin, a cell too long for its
// column squeezed into it as a heading is ("Décembre 2026").
class LogGridTable : public QTableView {
public:
    explicit LogGridTable(LogGrid *grid) : QTableView(grid), grid_(grid) {
        // Hidden before the model comes, so that no size is worked out for it.
        verticalHeader()->setVisible(false);
        setItemDelegate(new ui::FittingCellDelegate(this));
        setModel(grid->model_);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setSortingEnabled(false);
        setWordWrap(false);
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        fitRowHeight();
    }
    using QTableView::executeDelayedItemsLayout;
    using QTableView::updateGeometries;

protected:
    void mousePressEvent(QMouseEvent *event) override {
        emit grid_->mouseDown(ui::MouseButtonCode(event->button()));
        QTableView::mousePressEvent(event);
    }
    void changeEvent(QEvent *event) override {
        if (event->type() == QEvent::FontChange)
            fitRowHeight();
        QTableView::changeEvent(event);
    }
    // The first drawing of each set of log rows is traced in the debug log
    // ("Log view drawn (rows: N)"): the time it takes a log to reach the
    // screen can be read from there.
    void paintEvent(QPaintEvent *event) override {
        QTableView::paintEvent(event);
        const LogGridModel *model = grid_->model_;
        if (model->rowsShown() > 0 && drawnRowsSet_ != model->rowsSet()) {
            drawnRowsSet_ = model->rowsSet();
            core::WriteDebugLog(QStringLiteral("Log view drawn (rows: %1)").arg(model->rowsShown()), false, false);
        }
    }

private:
    // A row is the height of a line of the grid's font and a small margin.
    void fitRowHeight() {
        const int height = LogGridRowHeight(font());
        verticalHeader()->setMinimumSectionSize(height);
        verticalHeader()->setDefaultSectionSize(height);
    }

    LogGrid *grid_;
    int drawnRowsSet_ = 0;
};

LogGrid::LogGrid(QWidget *parent) : QWidget(parent), model_(new LogGridModel(this)) {
    setObjectName(QStringLiteral("Grid"));
}

LogGrid::~LogGrid() = default;

QTableView *LogGrid::table() {
    if (!table_) {
        table_ = new LogGridTable(this);
        table_->setGeometry(rect());
        applyColumnWidths();
        table_->show();
    }
    return table_;
}

void LogGrid::showEvent(QShowEvent *event) {
    table();
    QWidget::showEvent(event);
}

void LogGrid::resizeEvent(QResizeEvent *event) {
    if (table_)
        table_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

QString LogGrid::text(int row, int column) const { return model_->index(row, column).data().toString(); }

QString LogGrid::headerText(int column) const { return model_->headerData(column, Qt::Horizontal).toString(); }

void LogGrid::setColumnWidths(const QList<int> &widths) {
    widths_ = widths;
    if (table_)
        applyColumnWidths();
}

void LogGrid::applyColumnWidths() {
    QHeaderView *header = table_->horizontalHeader();
    {
        // Each resized column would otherwise queue its own relayout and
        // redrawing of the grid from that column on, done after the next
        // drawing.
        const QSignalBlocker quiet(header);
        for (int i = 0; i < widths_.size() && i < header->count(); ++i)
            header->resizeSection(i, widths_.at(i));
    }
    table_->updateGeometries();
    table_->viewport()->update();
    // A heading too long for its column ("Téléchargement") is squeezed into it.
    const QFont &bold = model_->headerFont();
    for (int i = 0; i < widths_.size() && i < header->count(); ++i)
        model_->setHeaderFont(i, ui::HeadingFont(header, i, headerText(i), bold));
}

void LogGrid::settleLayout() {
    if (!table_)
        return;
    table_->executeDelayedItemsLayout();
    // The scroll area shows or hides its scroll bars from queued calls.
    QCoreApplication::sendPostedEvents(table_, QEvent::MetaCall);
}

} // namespace mainwindow
