/*
 * Gives a test surroundings of its own and, when the guard objects go, puts back the process state
 * they changed: environment variables, locales and effective ids. That state belongs to the whole
 * process, so guards that overlap must end in the reverse order of their making, as local
 * variables do. A locale or user change that fails is reported without ending the test body.
 * PlantedLink restores nothing; a test checks planted() before relying on it.
 */
#include "support/tempenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <clocale>
#include <unistd.h>
#include <gtest/gtest.h>

namespace testsupport {

TempEnv::TempEnv() {
    QDir(dir_.path()).mkpath("data");
    QDir(dir_.path()).mkpath("config");
    QDir(dir_.path()).mkpath("runtime");
    // A session's runtime folder is its user's alone (the toolkit warns of any other).
    QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setEnv("VONDREL_REGISTRY", registryPath());
    setEnv("XDG_DATA_HOME", dataHome());
    setEnv("XDG_CONFIG_HOME", configHome());
    setEnv("XDG_RUNTIME_DIR", runtimeDir());
}

TempEnv::~TempEnv() {
    // A variable that was unset before is removed again, not left empty.
    for (auto &[name, old] : saved_) {
        if (old.first)
            qputenv(name.constData(), old.second);
        else
            qunsetenv(name.constData());
    }
}

// The constructor makes config, but not the vondrel folder inside it.
QString TempEnv::registryPath() const { return dir_.path() + "/config/vondrel/registry.sqlite"; }
QString TempEnv::dataHome() const { return dir_.path() + "/data"; }
QString TempEnv::configHome() const { return dir_.path() + "/config"; }
QString TempEnv::runtimeDir() const { return dir_.path() + "/runtime"; }
QString TempEnv::dataFolder() const { return dataHome() + "/Vondrel"; }

void TempEnv::setEnv(const char *name, const QString &value) {
    QByteArray key(name);
    // Only the first call for a name saves: a second would record the test's own value as the old
    // one.
    if (!saved_.count(key))
        saved_[key] = {qEnvironmentVariableIsSet(name), qgetenv(name)};
    qputenv(name, value.toUtf8());
}

// A null name only queries. The result is copied because a later setlocale may overwrite it.
ScopedCLocale::ScopedCLocale(const char *name) : previous_(std::setlocale(LC_ALL, nullptr)) {
    if (!std::setlocale(LC_ALL, name))
        ADD_FAILURE() << "the locale " << name << " is not generated on this machine (scripts/test.sh generates it)";
}

ScopedCLocale::~ScopedCLocale() { std::setlocale(LC_ALL, previous_.constData()); }

ScopedLocale::ScopedLocale(const QLocale &locale)
    : previous_(QLocale()), previousC_(std::setlocale(LC_ALL, nullptr)) {
    QLocale::setDefault(locale);
    // For nl_BE the name is "nl_BE.UTF-8"; QLocale::C leaves the C library's locale as it stands.
    if (locale.language() != QLocale::C) {
        const QByteArray name = locale.name().toLatin1() + ".UTF-8";
        if (!std::setlocale(LC_ALL, name.constData()))
            ADD_FAILURE() << "the locale " << name.constData()
                          << " is not generated on this machine (scripts/test.sh generates it)";
    }
}

ScopedLocale::~ScopedLocale() {
    QLocale::setDefault(previous_);
    std::setlocale(LC_ALL, previousC_.constData());
}

namespace {
constexpr uid_t kNobody = 65534;
// Besides the bits of 0604, permissions() reports what the current user may do, hence the User
// flags.
const QFileDevice::Permissions kVictimMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                             QFileDevice::WriteUser | QFileDevice::ReadOther;
} // namespace

PlantedLink::PlantedLink(const QString &linkPath, const QString &victimPath) : link_(linkPath), victim_(victimPath) {
    QFile v(victim_);
    planted_ = v.open(QIODevice::WriteOnly) && v.write("keep") == 4;
    v.close();
    // Linking fails when linkPath already exists.
    planted_ = planted_ && v.setPermissions(kVictimMode) && QFile::link(victim_, link_);
}

bool PlantedLink::victimUntouched() const {
    QFile v(victim_);
    return v.open(QIODevice::ReadOnly) && v.readAll() == "keep" && v.permissions() == kVictimMode;
}

// exists() follows links, so a dangling link and a missing path both give false.
bool PlantedLink::linkReplaced() const { return QFileInfo::exists(link_) && !QFileInfo(link_).isSymLink(); }

AsOrdinaryUser::AsOrdinaryUser() : wasRoot_(::geteuid() == 0) {
    // The group goes first: without root's effective id, setegid would be refused.
    if (wasRoot_ && (::setegid(kNobody) != 0 || ::seteuid(kNobody) != 0))
        ADD_FAILURE() << "cannot become an ordinary user";
}

AsOrdinaryUser::~AsOrdinaryUser() {
    if (wasRoot_) {
        // The user comes back first, as restoring the group needs root.
        [[maybe_unused]] const int u = ::seteuid(0);
        [[maybe_unused]] const int g = ::setegid(0);
    }
}

// Gives 65534 both before and during a root run's switch.
unsigned AsOrdinaryUser::owner() { return ::geteuid() == 0 ? kNobody : ::geteuid(); }

} // namespace testsupport
