// A temporary home for one test: its own store file, data folder and config
// folder, set through the environment the program reads.
#pragma once

#include "support/printers.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <map>

namespace testsupport {

class TempEnv {
public:
    TempEnv();
    ~TempEnv();
    QString root() const { return dir_.path(); }
    QString registryPath() const;   // the store file (VONDREL_REGISTRY)
    QString dataHome() const;       // XDG_DATA_HOME
    QString configHome() const;     // XDG_CONFIG_HOME
    QString dataFolder() const;     // dataHome() + "/Vondrel"
    // Sets an environment variable for the life of this object.
    void setEnv(const char *name, const QString &value);

private:
    QTemporaryDir dir_;
    std::map<QByteArray, std::pair<bool, QByteArray>> saved_;
};

// Installs a locale as the program's default for its lifetime.
class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale &locale);
    ~ScopedLocale();
private:
    QLocale previous_;
};

} // namespace testsupport
