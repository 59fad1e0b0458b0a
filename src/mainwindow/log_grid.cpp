#include "mainwindow/log_grid.h"

#include "core/debuglog.h"
#include "mainwindow/usage_log.h"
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

LogGrid::LogGrid(QWidget *parent) : QTableView(parent), model_(new LogGridModel(this)) {
    setObjectName(QStringLiteral("Grid"));
    // Hidden before the model comes, so that no size is worked out for it.
    verticalHeader()->setVisible(false);
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    fitRowHeight();
}

QString LogGrid::text(int row, int column) const { return model_->index(row, column).data().toString(); }

QString LogGrid::headerText(int column) const { return model_->headerData(column, Qt::Horizontal).toString(); }

void LogGrid::setColumnWidths(const QList<int> &widths) {
    QHeaderView *header = horizontalHeader();
    {
        // Each resized column would otherwise queue its own relayout and
        // redrawing of the grid from that column on, done after the next
        // drawing.
        const QSignalBlocker quiet(header);
        for (int i = 0; i < widths.size() && i < header->count(); ++i)
            header->resizeSection(i, widths.at(i));
    }
    updateGeometries();
    viewport()->update();
}

void LogGrid::settleLayout() {
    executeDelayedItemsLayout();
    // The scroll area shows or hides its scroll bars from queued calls.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void LogGrid::fitRowHeight() {
    const int height = LogGridRowHeight(font());
    verticalHeader()->setMinimumSectionSize(height);
    verticalHeader()->setDefaultSectionSize(height);
}

void LogGrid::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange)
        fitRowHeight();
    QTableView::changeEvent(event);
}

void LogGrid::paintEvent(QPaintEvent *event) {
    QTableView::paintEvent(event);
    if (model_->rowsShown() > 0 && drawnRowsSet_ != model_->rowsSet()) {
        drawnRowsSet_ = model_->rowsSet();
        core::WriteDebugLog(QStringLiteral("Log view drawn (rows: %1)").arg(model_->rowsShown()), false, false);
    }
}

void LogGrid::mousePressEvent(QMouseEvent *event) {
    emit mouseDown(ui::MouseButtonCode(event->button()));
    QTableView::mousePressEvent(event);
}

} // namespace mainwindow
