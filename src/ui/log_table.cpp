#include "ui/log_table.h"

#include "base/values.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace ui {

void LogTable::Resize(int columnCount) {
    columns_.assign(static_cast<size_t>(qMax(0, columnCount) + 1), QList<Span>());
    text_.clear();
    changed();
}

std::optional<int> LogTable::UpperBound(int column) const {
    if (column < 0 || column >= static_cast<int>(columns_.size()))
        return std::nullopt;
    const QList<Span> &cells = columns_[static_cast<size_t>(column)];
    if (cells.isEmpty())
        return std::nullopt;
    return static_cast<int>(cells.size()) - 1;
}

QStringView LogTable::CellView(int column, int row) const {
    const std::optional<int> last = UpperBound(column);
    if (!last || row < 1 || row > *last)
        return {};
    const Span s = columns_[static_cast<size_t>(column)].at(row);
    return QStringView(text_).mid(s.start, s.length);
}

std::optional<QString> LogTable::Cell(int column, int row) const {
    const std::optional<int> last = UpperBound(column);
    if (!last || row < 1 || row > *last)
        return std::nullopt;
    return CellView(column, row).toString();
}

LogTable::Span LogTable::store(QStringView text) {
    const Span s{static_cast<quint32>(text_.size()), static_cast<quint32>(text.size())};
    text_.append(text);
    return s;
}

void LogTable::SetCell(int column, int row, const QString &text) {
    if (column < 0 || row < 0)
        return;
    if (column >= static_cast<int>(columns_.size()))
        columns_.resize(static_cast<size_t>(column) + 1);
    QList<Span> &cells = columns_[static_cast<size_t>(column)];
    if (cells.size() <= row)
        cells.resize(row + 1);
    cells[row] = store(text);
    changed();
}

void LogTable::AppendRow(const QStringList &cells) {
    const int n = ColumnCount();
    for (int c = 1; c <= n; ++c) {
        QList<Span> &column = columns_[static_cast<size_t>(c)];
        if (column.isEmpty())
            column.append(Span());   // row 0
        column.append(c - 1 < cells.size() ? store(cells.at(c - 1)) : Span());
    }
    changed();
}

void LogTable::UseText(const QString &text) {
    text_ = text;
    changed();
}

void LogTable::AppendPieces(const Piece *pieces, int count) {
    const int n = ColumnCount();
    for (int c = 1; c <= n; ++c) {
        QList<Span> &column = columns_[static_cast<size_t>(c)];
        if (column.isEmpty())
            column.append(Span());   // row 0
        const Piece p = c - 1 < count ? pieces[c - 1] : Piece();
        column.append(Span{static_cast<quint32>(p.start), static_cast<quint32>(p.length)});
    }
    changed();
}

bool LogTable::operator==(const LogTable &other) const {
    if (columns_.size() != other.columns_.size())
        return false;
    for (size_t c = 0; c < columns_.size(); ++c) {
        if (columns_[c].size() != other.columns_[c].size())
            return false;
        for (int r = 1; r < columns_[c].size(); ++r)
            if (CellView(static_cast<int>(c), r) != other.CellView(static_cast<int>(c), r))
                return false;
    }
    return true;
}

namespace {

// The locale-aware conversion of a cell. Plain digits with at most one of
// the locale's decimal marks read alike through every rule it tries, so they
// are read directly; every other text goes through the conversion itself.
struct CellNumberReader {
    const QLocale &locale;
    char16_t decimalMark = 0;

    explicit CellNumberReader(const QLocale &l) : locale(l) {
        const QString mark = l.decimalPoint();
        const QString group = l.groupSeparator();
        if (l.zeroDigit() == QLatin1String("0") && mark.size() == 1 && mark != group &&
            l.negativeSign() == QLatin1String("-"))
            decimalMark = mark.at(0).unicode();
    }

    std::optional<double> operator()(QStringView cell) const {
        const qsizetype n = cell.size();
        if (decimalMark != 0 && n > 0 && n < 64) {
            char buf[64];
            qsizetype digitsBefore = 0, digitsAfter = 0;
            bool mark = false, plain = true;
            for (qsizetype i = 0; i < n && plain; ++i) {
                const char16_t u = cell[i].unicode();
                if (u >= '0' && u <= '9') {
                    (mark ? digitsAfter : digitsBefore) += 1;
                    buf[i] = static_cast<char>(u);
                } else if (u == decimalMark && !mark) {
                    mark = true;
                    buf[i] = '.';
                } else {
                    plain = false;
                }
            }
            if (plain && digitsBefore > 0 && (!mark || digitsAfter > 0)) {
                double v = 0;
                const auto read = std::from_chars(buf, buf + n, v, std::chars_format::fixed);
                if (read.ec == std::errc() && read.ptr == buf + n && std::isfinite(v))
                    return v;
            }
        }
        return vb::ToDouble(QString::fromRawData(reinterpret_cast<const QChar *>(cell.data()), n), locale);
    }
};

} // namespace

LogColumnNumbers ReadLogColumnNumbers(const LogTable &table, int column, const QLocale &locale) {
    LogColumnNumbers out;
    out.locale = locale;
    const int rows = table.UpperBound(column).value_or(0);
    out.values.reserve(static_cast<size_t>(rows));
    const CellNumberReader read(locale);
    for (int r = 1; r <= rows; ++r) {
        const std::optional<double> value = read(table.CellView(column, r));
        if (!value) {
            out.allNumbers = false;
            out.values.push_back(std::numeric_limits<double>::quiet_NaN());
            continue;
        }
        out.values.push_back(*value);
        if (*value > out.maximum)
            out.maximum = *value;
    }
    return out;
}

const LogColumnNumbers &LogTable::Numbers(int column) const {
    static const LogColumnNumbers none;
    if (column < 0 || column >= static_cast<int>(columns_.size()))
        return none;
    if (numbers_.size() != columns_.size())
        numbers_.assign(columns_.size(), nullptr);
    std::shared_ptr<const LogColumnNumbers> &slot = numbers_[static_cast<size_t>(column)];
    const QLocale locale;
    if (!slot || slot->locale != locale)
        slot = std::make_shared<const LogColumnNumbers>(ReadLogColumnNumbers(*this, column, locale));
    return *slot;
}

} // namespace ui
