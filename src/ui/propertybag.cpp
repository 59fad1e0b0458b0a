#include "ui/propertybag.h"

namespace ui {

qsizetype PropertyBag::find(const QString &name) const {
    for (qsizetype i = 0; i < entries_.size(); ++i)
        if (entries_[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant PropertyBag::ReadProperty(const QString &name, const QVariant &defaultValue) const {
    const qsizetype i = find(name);
    return i < 0 ? defaultValue : entries_[i].second;
}

void PropertyBag::WriteProperty(const QString &name, const QVariant &value, const QVariant &defaultValue) {
    const QVariant stored = value.isValid() ? value : defaultValue;
    const qsizetype i = find(name);
    if (i < 0)
        entries_.append({name, stored});
    else
        entries_[i].second = stored;
}

bool PropertyBag::Contains(const QString &name) const { return find(name) >= 0; }

void PropertyBag::Remove(const QString &name) {
    const qsizetype i = find(name);
    if (i >= 0)
        entries_.removeAt(i);
}

QStringList PropertyBag::Keys() const {
    QStringList keys;
    for (const auto &e : entries_)
        keys << e.first;
    return keys;
}

} // namespace ui
