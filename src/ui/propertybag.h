// A keyed property store: the place where a host keeps the design-time
// properties of its controls, one key per property. Keys are compared without
// regard to letter case; the store keeps the order in which keys were first
// written.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <limits>

namespace ui {

class PropertyBag {
public:
    // The stored value of name, or defaultValue when the key is missing.
    QVariant ReadProperty(const QString &name, const QVariant &defaultValue = QVariant()) const;
    // Stores value under name; a null value stores defaultValue, so reading
    // and writing share one default.
    void WriteProperty(const QString &name, const QVariant &value, const QVariant &defaultValue = QVariant());

    bool Contains(const QString &name) const;
    void Remove(const QString &name);
    QStringList Keys() const;
    int Count() const { return static_cast<int>(entries_.size()); }
    void Clear() { entries_.clear(); }

private:
    qsizetype find(const QString &name) const;
    QList<QPair<QString, QVariant>> entries_;
};

// Typed reads: a missing key, or a stored value that does not fit the kind,
// reads as the default.
int ReadIntProperty(const PropertyBag &bag, const char *key, int def, int lo = std::numeric_limits<int>::min(),
                    int hi = std::numeric_limits<int>::max());
// A colour as its 32-bit value (system colours keep their high bit).
int64_t ReadColourProperty(const PropertyBag &bag, const char *key, int64_t def);
bool ReadBoolProperty(const PropertyBag &bag, const char *key, bool def);
QString ReadTextProperty(const PropertyBag &bag, const char *key, const QString &def);

} // namespace ui
