#include "support/tempenv.h"

#include <QDir>
#include <QLocale>

namespace testsupport {

TempEnv::TempEnv() {
    QDir(dir_.path()).mkpath("data");
    QDir(dir_.path()).mkpath("config");
    setEnv("VONDREL_REGISTRY", registryPath());
    setEnv("XDG_DATA_HOME", dataHome());
    setEnv("XDG_CONFIG_HOME", configHome());
}

TempEnv::~TempEnv() {
    for (auto &[name, old] : saved_) {
        if (old.first)
            qputenv(name.constData(), old.second);
        else
            qunsetenv(name.constData());
    }
}

QString TempEnv::registryPath() const { return dir_.path() + "/config/vondrel/registry.sqlite"; }
QString TempEnv::dataHome() const { return dir_.path() + "/data"; }
QString TempEnv::configHome() const { return dir_.path() + "/config"; }
QString TempEnv::dataFolder() const { return dataHome() + "/Vondrel"; }

void TempEnv::setEnv(const char *name, const QString &value) {
    QByteArray key(name);
    if (!saved_.count(key))
        saved_[key] = {qEnvironmentVariableIsSet(name), qgetenv(name)};
    qputenv(name, value.toUtf8());
}

ScopedLocale::ScopedLocale(const QLocale &locale) : previous_(QLocale()) { QLocale::setDefault(locale); }
ScopedLocale::~ScopedLocale() { QLocale::setDefault(previous_); }

} // namespace testsupport
