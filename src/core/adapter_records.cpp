/*
 * Splits an adapter record at its semicolons first and decodes each field afterwards, so a decoded
 * ";" cannot split a field.
 */
#include "core/adapter_records.h"

namespace core {

namespace {

QString decoded(const QString &field) {
    if (!field.contains(QLatin1Char('%')))
        return field;
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Near the end this view is shorter than three characters and matches neither code, so a
        // trailing "%" is kept.
        const QStringView next = QStringView(field).mid(i, 3);
        if (next.compare(QLatin1String("%3B"), Qt::CaseInsensitive) == 0) {
            out += QLatin1Char(';');
            i += 2;
        } else if (next == QLatin1String("%25")) {
            out += QLatin1Char('%');
            // Decoded text is not scanned again: "%253B" gives "%3B", not ";".
            i += 2;
        } else {
            out += field[i];
        }
    }
    return out;
}

} // namespace

QStringList AdapterRecordFields(const QString &record) {
    QStringList fields = record.split(QLatin1Char(';'));
    for (QString &field : fields)
        field = decoded(field);
    return fields;
}

} // namespace core
