/*
 * Runs the program's start up to its first window. The data folder is prepared and stored data is
 * migrated before any window loads, so windows find the settings already converted. Then the start
 * chooses between the first-run wizard, if one was handed over, and the main window. The migration
 * steps are chosen by the data version found in the store, which is replaced by the current one.
 */
#include "mainwindow/startup.h"

#include "base/values.h"
#include "core/context.h"
#include "core/datafolder.h"
#include "core/regkeys.h"
#include "core/utils.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "platform/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

namespace mainwindow {

namespace {

// One stored feed: its name, its address, the tag that marks an entry and the pair of tags around
// an entry's link.
struct Feed {
    const char *name;
    const char *address;
    const char *item;
    const char *link[2];
};

// News feeds kept for the compatibility of stored settings; nothing reads them.
const Feed kFeeds[11] = {
    {"World News", "https://news.example.org/world/rss.xml", "<item>", {"<link>", "</link>"}},
    {"Technology", "https://news.example.org/technology/rss.xml", "<item>", {"<link>", "</link>"}},
    {"Weather", "https://weather.example.org/rss.xml", "<item>", {"<location>", "</location>"}},
    {"Science", "https://news.example.org/science/rss.xml", "<item>", {"<link>", "</link>"}},
    {"Headlines", "https://headlines.example.org/stories.xml", "<story>", {"<url>", "</url>"}},
    {"Business", "https://news.example.org/business/rss.xml", "<item>", {"<link>", "</link>"}},
    {"Sports", "https://news.example.org/sports/rss.xml", "<item>", {"<link>", "</link>"}},
    {"Culture", "https://news.example.org/culture/rss.xml", "<item>", {"<link>", "</link>"}},
    {"Internet", "https://news.example.org/internet/rss.xml", "<item>", {"<link>", "</link>"}},
    {"Games", "https://news.example.org/games/rss.xml", "<item>", {"<link>", "</link>"}},
    {"Software", "https://software.example.org/channel.xml", "</channel>", {"<link>", "</link>"}},
};

} // namespace

// The version is read before the save replaces it, and the steps below go by the value that was
// read. A found 5100 runs both steps, 5300 only the second and 5460 neither.
QString MigrateData() {
    const QString found = core::GetSetting(QStringLiteral("InternalDataVersion"), QStringLiteral("0"),
                                           QStringLiteral("0"), QStringLiteral("9999"), 0, QStringLiteral("-1"))
                              .value_or(QString());
    core::SaveSetting(QStringLiteral("InternalDataVersion"), QString::number(kDataVersion), QString(),
                      QStringLiteral("-1"), platform::HKEY_CURRENT_USER);
    const double version = vb::Val(found);
    if (version < 5199) {
        for (int i = 0; i < 11; ++i) {
            const Feed &f = kFeeds[i];
            const QStringList fields = {QString::fromLatin1(f.name), QString::fromLatin1(f.address),
                                        QString::fromLatin1(f.item), QStringLiteral("<title>"),
                                        QStringLiteral("</title>"), QString::fromLatin1(f.link[0]),
                                        QString::fromLatin1(f.link[1]), QStringLiteral("0")};
            // Writes Feed1 to Feed11, each with eight fields joined by semicolons: name, address,
            // entry tag, two title tags, two link tags and "0".
            core::SaveSetting(QStringLiteral("Feed%1").arg(i + 1), fields.join(u';'), QString(), QStringLiteral("News"),
                              platform::HKEY_CURRENT_USER);
        }
    }
    if (version < kDataVersion) {
        // The speed-test log once lived beside the program.
        const QString old = QCoreApplication::applicationDirPath() + QStringLiteral("/PELLOR-SpeedTest.log");
        const QString name = QStringLiteral("PELLOR-SpeedTest.log");
        const platform::OwnFolder folder = core::OpenDataFolder();
        struct stat st {};
        // The log moves only when the data folder has no entry of that name, because a rename
        // would silently replace it. The target is given relative to the open folder's descriptor,
        // so the folder's path is not looked up again.
        if (folder.isOpen() && QFile::exists(old) && !folder.statAt(name, &st))
            ::renameat(AT_FDCWD, QFile::encodeName(old).constData(), folder.fd(), QFile::encodeName(name).constData());
    }
    return found;
}

void Main() {
    core::Context &c = core::ctx();
    c.app.AppDataPath = core::RegGetString(platform::HKEY_CURRENT_USER,
                                           QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"),
                                           QStringLiteral("AppData"));
    // Made private (0700) when missing, never through a link.
    core::OpenDataFolder();
    MigrateData();
    Forms &f = forms();
    // Without a wizard the command line and the provider are not looked at.
    if (f.openFirstRunWizard) {
        // The whole command line must match: "/FirstRun" does, but the same switch with another
        // argument does not.
        if (c.app.CommandLine.toLower() == QLatin1String("/firstrun")) {
            f.openFirstRunWizard();
            return;
        }
        const QString provider = core::GetSetting(QStringLiteral("Provider"), QString(), QStringLiteral("0"),
                                                  QStringLiteral("1"), -1, QStringLiteral("Account"))
                                     .value_or(QString());
        if (provider.isEmpty()) {
            // Returning here leaves the main window unloaded, so wizard and main window are not
            // both started from this function.
            f.openFirstRunWizard();
            return;
        }
    }
    f.main()->Form_Load();
}

// Has to run before Main, which looks at the stored function only once.
void SetFirstRunWizard(std::function<void()> open) { forms().openFirstRunWizard = std::move(open); }

} // namespace mainwindow
