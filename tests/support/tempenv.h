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
    QString runtimeDir() const;     // XDG_RUNTIME_DIR (the live store's folder)
    QString dataFolder() const;     // dataHome() + "/Vondrel"
    // Sets an environment variable for the life of this object.
    void setEnv(const char *name, const QString &value);

private:
    QTemporaryDir dir_;
    std::map<QByteArray, std::pair<bool, QByteArray>> saved_;
};

// Installs a locale as the program's default for its lifetime, and sets the
// C library's locale to the same generated UTF-8 locale (LC_ALL), as a real
// start under that locale does. A locale that is not generated on the machine
// fails the test that asks for it.
class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale &locale);
    ~ScopedLocale();
private:
    QLocale previous_;
    QByteArray previousC_;
};

// Sets the C library's locale (LC_ALL) to `name` (e.g. "nl_BE.UTF-8") for its
// lifetime; fails the running test when the locale is not generated.
class ScopedCLocale {
public:
    explicit ScopedCLocale(const char *name);
    ~ScopedCLocale();
private:
    QByteArray previous_;
};

// A symbolic link planted at a path the program writes, pointing to a file
// of someone else's ("victim": text "keep", mode 0604).
class PlantedLink {
public:
    PlantedLink(const QString &linkPath, const QString &victimPath);
    bool planted() const { return planted_; }
    // The victim still holds "keep" with its mode, and the path is no link.
    bool victimUntouched() const;
    bool linkReplaced() const;

private:
    QString link_, victim_;
    bool planted_ = false;
};

// Runs as an ordinary user (effective ids 65534) for its lifetime when the
// tests run as root, who writes whatever the modes say; otherwise nothing.
class AsOrdinaryUser {
public:
    AsOrdinaryUser();
    ~AsOrdinaryUser();
    AsOrdinaryUser(const AsOrdinaryUser &) = delete;
    AsOrdinaryUser &operator=(const AsOrdinaryUser &) = delete;
    // The owner to give files that the ordinary user is to own.
    static unsigned owner();

private:
    bool wasRoot_;
};

} // namespace testsupport
