/*
 * Holds properties in an ordered list that lookups scan from the front, ignoring letter case. The
 * typed readers go through ReadProperty and convert what it returns.
 */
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

// Rewriting a key changes its value but keeps its place and first spelling. With value and default
// both null, the key is still added and later reads give a null value, not the reader's default.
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

// A number outside lo..hi gives def rather than the nearest limit: 40000 with a limit of 32767
// reads as def.
int ReadIntProperty(const PropertyBag &bag, const char *key, int def, int lo, int hi) {
    bool ok = false;
    const qlonglong v = bag.ReadProperty(QLatin1String(key), def).toLongLong(&ok);
    return ok && v >= lo && v <= hi ? static_cast<int>(v) : def;
}

int64_t ReadColourProperty(const PropertyBag &bag, const char *key, int64_t def) {
    bool ok = false;
    // Negative values keep their low 32 bits, so -2147483633 reads as 0x8000000F.
    const qlonglong v = bag.ReadProperty(QLatin1String(key), qlonglong(def)).toLongLong(&ok);
    return ok ? static_cast<int64_t>(static_cast<uint32_t>(v)) : def;
}

bool ReadBoolProperty(const PropertyBag &bag, const char *key, bool def) {
    const QVariant v = bag.ReadProperty(QLatin1String(key), def);
    // Numbers, also as text, are tested first: "-1" is true. Other text follows QVariant's toBool.
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (ok)
        return n != 0;
    return v.toBool();
}

QString ReadTextProperty(const PropertyBag &bag, const char *key, const QString &def) {
    return bag.ReadProperty(QLatin1String(key), def).toString();
}

} // namespace ui
