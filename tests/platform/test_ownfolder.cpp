// Folders of the user's own reached by descriptor: a folder link the user
// made (a dotfiles set-up) is followed, one that another user made or could
// change is refused with its reason, and files inside are never reached
// through a link either way.
#include "platform/ownfolder.h"
#include "support/tempenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using platform::OwnFolder;

namespace {

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Another user: as root, a real other uid (nobody); as an ordinary user,
// nobody else's file can be made, so only the modes are tried.
constexpr uid_t kOtherUser = 65534;
bool canMakeOthersFiles() { return ::geteuid() == 0; }

// config/vondrel is a link into dotfiles/vondrel, as a dotfiles repository
// keeps it.
struct DotfilesHome {
    testsupport::TempEnv env;
    QString config() const { return env.root() + "/config"; }
    QString link() const { return config() + "/vondrel"; }
    QString repo() const { return env.root() + "/dotfiles"; }
    QString target() const { return repo() + "/vondrel"; }
    DotfilesHome() {
        QDir().mkpath(target());
        ::chmod(QFile::encodeName(repo()).constData(), 0755);
        ::chmod(QFile::encodeName(target()).constData(), 0700);
        QFile::link(target(), link());
    }
};

} // namespace

TEST(OwnFolderLinks, TheUsersOwnFolderLinkIsFollowedAndFilesInsideStillAreNot) {
    DotfilesHome home;
    ASSERT_TRUE(QFileInfo(home.link()).isSymLink());
    QString why;
    const OwnFolder folder = OwnFolder::open(home.config(), "vondrel", &why);
    ASSERT_TRUE(folder.isOpen()) << why.toStdString();
    ASSERT_TRUE(folder.replaceFile("settings.txt", "written", 0600));
    EXPECT_EQ(readFile(home.target() + "/settings.txt"), QByteArray("written"));
    // Below the followed folder, sub-folders are its own too.
    const OwnFolder sub = folder.sub("Update", &why);
    ASSERT_TRUE(sub.isOpen()) << why.toStdString();
    EXPECT_TRUE(QFileInfo(home.target() + "/Update").isDir());
    // A link planted at a file's place inside is replaced, not followed.
    testsupport::PlantedLink planted(home.target() + "/live.log", home.env.root() + "/victim");
    ASSERT_TRUE(planted.planted());
    const int fd = folder.openFile("live.log", O_WRONLY | O_APPEND, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_TRUE(planted.linkReplaced());
    EXPECT_TRUE(planted.victimUntouched());
    // A link through a link (the repository itself linked) is followed too.
    const QString chain = home.env.root() + "/config/chain";
    ASSERT_TRUE(QFile::link(home.link(), chain));
    EXPECT_TRUE(OwnFolder::openPath(chain, &why, false).isOpen()) << why.toStdString();
}

TEST(OwnFolderLinks, ALinkAnotherUserCouldHaveMadeOrCouldChangeIsRefusedWithItsReason) {
    struct Case {
        const char *what;
        std::function<bool(const DotfilesHome &)> spoil;
        bool needsRoot;
    } cases[] = {
        {"the target's folder writable by everyone",
         [](const DotfilesHome &h) { return ::chmod(QFile::encodeName(h.repo()).constData(), 0777) == 0; }, false},
        {"the target's folder writable by its group",
         [](const DotfilesHome &h) { return ::chmod(QFile::encodeName(h.repo()).constData(), 0775) == 0; }, false},
        {"the target writable by everyone",
         [](const DotfilesHome &h) { return ::chmod(QFile::encodeName(h.target()).constData(), 0777) == 0; }, false},
        {"the link's folder writable by everyone",
         [](const DotfilesHome &h) { return ::chmod(QFile::encodeName(h.config()).constData(), 0777) == 0; }, false},
        {"a link to nowhere",
         [](const DotfilesHome &h) { return QDir(h.target()).removeRecursively(); }, false},
        {"the target another user's",
         [](const DotfilesHome &h) {
             return ::chown(QFile::encodeName(h.target()).constData(), kOtherUser, kOtherUser) == 0;
         },
         true},
        {"a folder on the way another user's",
         [](const DotfilesHome &h) {
             return ::chown(QFile::encodeName(h.repo()).constData(), kOtherUser, kOtherUser) == 0;
         },
         true},
        {"the link another user's",
         [](const DotfilesHome &h) {
             return ::lchown(QFile::encodeName(h.link()).constData(), kOtherUser, kOtherUser) == 0;
         },
         true},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.what);
        if (tc.needsRoot && !canMakeOthersFiles())
            continue;
        DotfilesHome home;
        ASSERT_TRUE(tc.spoil(home));
        for (bool create : {false, true}) {
            QString why;
            EXPECT_FALSE(OwnFolder::open(home.config(), "vondrel", &why, create).isOpen());
            EXPECT_TRUE(why.contains("is a link that is not followed")) << why.toStdString();
            EXPECT_TRUE(why.contains(home.link())) << why.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(home.target() + "/settings.txt"));
    }
}

TEST(OwnFolderLinks, AFolderThatRefusesLinksRefusesEvenTheUsersOwn) {
    DotfilesHome home;
    QString why;
    EXPECT_FALSE(OwnFolder::open(home.config(), "vondrel", &why, true, OwnFolder::Links::Refuse).isOpen());
    EXPECT_TRUE(why.contains("is a link, not a folder")) << why.toStdString();
}
