#include "ui/log_table.h"

#include "base/codepage.h"
#include "base/values.h"

#include <charconv>
#include <cmath>

namespace ui {

void LogTable::Resize(int columnCount) {
    // One more than columnCount, because column 0 exists but is not used; a negative count leaves
    // column 0 alone.
    columns_.assign(static_cast<size_t>(qMax(0, columnCount) + 1), QList<quint32>());
    bytes_.clear();
    text_.clear();
    own_ = {Span()};
    changed();
}

std::optional<int> LogTable::UpperBound(int column) const {
    if (column < 0 || column >= static_cast<int>(columns_.size()))
        return std::nullopt;
    const QList<quint32> &cells = columns_[static_cast<size_t>(column)];
    if (cells.isEmpty())
        return std::nullopt;
    // Row 0 takes an entry too, so a column with three rows has four cells and gives 3.
    return static_cast<int>(cells.size()) - 1;
}

const quint32 *LogTable::cell(int column, int row) const {
    const std::optional<int> last = UpperBound(column);
    if (!last || row < 1 || row > *last)
        return nullptr;
    return &columns_[static_cast<size_t>(column)].at(row);
}

QByteArrayView LogTable::CellBytes(int column, int row) const {
    const quint32 *c = cell(column, row);
    // The null view tells a text cell from an empty field of the file, which gives a view of
    // length 0 that is not null.
    if (!c || (*c & kOwnText))
        return {};
    const char *first = bytes_.constData() + *c;
    const char *end = bytes_.constData() + bytes_.size();
    const char *last = first;
    // A NUL byte (what a power cut leaves in a file) ends a cell too.
    while (last != end && *last != ';' && *last != '\r' && *last != '\n' && *last != '\0')
        ++last;
    return QByteArrayView(first, last - first);
}

std::optional<QString> LogTable::Cell(int column, int row) const {
    const quint32 *c = cell(column, row);
    if (!c)
        return std::nullopt;
    if (*c & kOwnText) {
        // value() gives an empty span for an index that is not there, so the bare kOwnText reads
        // as empty text even while own_ has no entries.
        const Span s = own_.value(*c & ~kOwnText);
        return text_.mid(s.start, s.length);
    }
    const QByteArrayView bytes = CellBytes(column, row);
    return vb::FromWindows1252(QByteArray::fromRawData(bytes.data(), bytes.size()));
}

// Returns the cell value for text. Characters are only appended, so overwriting a cell leaves its
// old text in text_ until Resize clears it.
quint32 LogTable::store(const QString &text) {
    if (text.isEmpty())
        return kOwnText;   // the empty text
    // Index 0 stays reserved in a table that was never resized too; otherwise the first stored
    // text would get the cell value that means empty.
    if (own_.isEmpty())
        own_.append(Span());
    own_.append(Span{static_cast<quint32>(text_.size()), static_cast<quint32>(text.size())});
    text_.append(text);
    return static_cast<quint32>(own_.size() - 1) | kOwnText;
}

void LogTable::SetCell(int column, int row, const QString &text) {
    if (column < 0 || row < 0)
        return;
    if (column >= static_cast<int>(columns_.size()))
        columns_.resize(static_cast<size_t>(column) + 1);
    QList<quint32> &cells = columns_[static_cast<size_t>(column)];
    // Rows skipped on the way become empty text: setting row 3 of an empty column creates rows 0
    // to 3, with 1 and 2 empty.
    if (cells.size() <= row)
        cells.resize(row + 1, kOwnText);
    cells[row] = store(text);
    changed();
}

void LogTable::AppendRow(const QStringList &cells) {
    const int n = ColumnCount();
    for (int c = 1; c <= n; ++c) {
        QList<quint32> &column = columns_[static_cast<size_t>(c)];
        if (column.isEmpty())
            column.append(kOwnText);   // row 0
        column.append(c - 1 < cells.size() ? store(cells.at(c - 1)) : kOwnText);
    }
    changed();
}

void LogTable::UseBytes(const QByteArray &windows1252) {
    bytes_ = windows1252;
    changed();
}

void LogTable::Reserve(int rows) {
    // The extra one is for row 0, which a column still empty gets with its first row.
    for (size_t c = 1; c < columns_.size(); ++c)
        columns_[c].reserve(columns_[c].size() + rows + 1);
}

void LogTable::AppendFields(const qsizetype *starts, int count) {
    const int n = ColumnCount();
    for (int c = 1; c <= n; ++c) {
        QList<quint32> &column = columns_[static_cast<size_t>(c)];
        if (column.isEmpty())
            column.append(kOwnText);   // row 0
        // Only the start is stored; CellBytes finds the end at each read. The top bit marks own
        // text, which leaves 31 bits for the offset.
        column.append(c - 1 < count ? static_cast<quint32>(starts[c - 1]) : kOwnText);
    }
    changed();
}

// Compares the decoded text, so a cell lying in a file's bytes equals one set as text with the
// same characters. Row 0 counts only through the column sizes.
bool LogTable::operator==(const LogTable &other) const {
    if (columns_.size() != other.columns_.size())
        return false;
    for (size_t c = 0; c < columns_.size(); ++c) {
        if (columns_[c].size() != other.columns_[c].size())
            return false;
        for (int r = 1; r < columns_[c].size(); ++r)
            if (Cell(static_cast<int>(c), r) != other.Cell(static_cast<int>(c), r))
                return false;
    }
    return true;
}

namespace {

// The locale's decimal mark when plain digits with at most one such mark
// read alike through every rule of the locale-aware conversion; 0 when the
// locale's digits or signs make the shortcut unsafe.
char16_t plainDecimalMark(const QLocale &locale) {
    const QString mark = locale.decimalPoint();
    if (locale.zeroDigit() != QLatin1String("0") || mark.size() != 1 || mark == locale.groupSeparator())
        return 0;
    return mark.at(0).unicode();
}

// Digits with at most one decimal mark between digits, read directly.
template <typename Char>
std::optional<double> plainDecimal(const Char *chars, qsizetype n, char16_t mark) {
    // The buffer takes up to 63 characters; longer cells go to the full conversion.
    if (mark == 0 || n == 0 || n >= 64)
        return std::nullopt;
    char buf[64];
    qsizetype before = 0, after = 0;
    bool seen = false;
    for (qsizetype i = 0; i < n; ++i) {
        // Going through the unsigned type keeps a byte above 127 from being sign-extended: where
        // char is signed, 0xA0 would otherwise become 0xFFA0.
        const auto u = static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(chars[i]));
        if (u >= '0' && u <= '9') {
            ++(seen ? after : before);
            buf[i] = static_cast<char>(u);
        } else if (u == mark && !seen) {
            seen = true;
            buf[i] = '.';
        } else {
            return std::nullopt;
        }
    }
    // "12" and "0.5" pass with the mark "."; ".5" and "5." are left to the full conversion.
    if (before == 0 || (seen && after == 0))
        return std::nullopt;
    double v = 0;
    // from_chars ignores the locale and knows only ".", which is why the mark was replaced: "12,5"
    // with the mark "," arrives here as "12.5". It needs no terminating NUL.
    const auto read = std::from_chars(buf, buf + n, v, std::chars_format::fixed);
    if (read.ec != std::errc() || read.ptr != buf + n || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<double> cellNumber(const LogTable &table, int column, int row, const QLocale &locale,
                                 char16_t mark) {
    const QByteArrayView bytes = table.CellBytes(column, row);
    if (!bytes.isNull()) {
        if (const std::optional<double> v = plainDecimal(bytes.data(), bytes.size(), mark))
            return v;
    }
    const std::optional<QString> cell = table.Cell(column, row);
    if (!cell)
        return std::nullopt;
    if (const std::optional<double> v = plainDecimal(cell->utf16(), cell->size(), mark))
        return v;
    return vb::ToDouble(*cell, locale);
}

} // namespace

std::optional<double> LogTable::CellNumber(int column, int row, const QLocale &locale) const {
    return cellNumber(*this, column, row, locale, plainDecimalMark(locale));
}

LogColumnNumbers ReadLogColumnNumbers(const LogTable &table, int column, const QLocale &locale) {
    LogColumnNumbers out;
    out.locale = locale;
    // A missing column or one without rows gives 0, so the loop is skipped and the result says all
    // numbers with a maximum of 0.
    const int rows = table.UpperBound(column).value_or(0);
    const char16_t mark = plainDecimalMark(locale);
    for (int r = 1; r <= rows; ++r) {
        const std::optional<double> value = cellNumber(table, column, r, locale, mark);
        if (!value) {
            // Reading stops here, so maximum covers only the rows above this one; check allNumbers
            // before using it.
            out.allNumbers = false;
            break;
        }
        if (*value > out.maximum)
            out.maximum = *value;
    }
    return out;
}

const LogColumnNumbers &LogTable::Numbers(int column) const {
    static const LogColumnNumbers none;
    if (column < 0 || column >= static_cast<int>(columns_.size()))
        return none;
    // changed() empties numbers_, so a differing size means that no column has a valid result yet.
    if (numbers_.size() != columns_.size())
        numbers_.assign(columns_.size(), nullptr);
    std::shared_ptr<const LogColumnNumbers> &slot = numbers_[static_cast<size_t>(column)];
    const QLocale locale;
    // A result read under another default locale is replaced. The returned reference therefore
    // holds only until the table changes or this column is asked for under a new locale.
    if (!slot || slot->locale != locale)
        slot = std::make_shared<const LogColumnNumbers>(ReadLogColumnNumbers(*this, column, locale));
    return *slot;
}

} // namespace ui
