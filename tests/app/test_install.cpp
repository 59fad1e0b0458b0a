// What an install puts on a Linux desktop: both programs, the traffic
// service's user unit, the application-menu entry, its icons and the AppStream
// data, checked by the desktop's own validators; and the Debian package, whose
// contents must be the install's. Nothing is installed on the machine: the
// install goes to a temporary DESTDIR and the package is only unpacked.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

const QString kApp = QStringLiteral("org.vondrel.Pellor");

QString buildDir() { return qEnvironmentVariable("VONDREL_BUILD_DIR"); }

struct Outcome {
    int status = -1;
    QString out;
};

Outcome run(const QString &program, const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
        int ms = 300000) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Outcome r;
    if (!p.waitForFinished(ms) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.status = p.exitCode();
    r.out = QString::fromUtf8(p.readAll());
    return r;
}

// Every file below root, by its path relative to root, with its digest.
std::map<QString, QByteArray> files(const QString &root) {
    std::map<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        out[QDir(root).relativeFilePath(path)] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    return out;
}

QString readText(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void requireTool(const char *tool) {
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
        FAIL() << tool << " is missing: the test scripts install it (scripts/packages.txt)";
}

class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_FALSE(buildDir().isEmpty());
        dest_ = new QTemporaryDir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), dest_->path());
        const Outcome r = run(QStringLiteral("cmake"), {QStringLiteral("--install"), buildDir(), QStringLiteral("--prefix"),
                                                     QStringLiteral("/usr")}, env);
        ASSERT_EQ(r.status, 0) << r.out.toStdString();
    }
    static void TearDownTestSuite() {
        delete dest_;
        dest_ = nullptr;
    }
    static QString root() { return dest_->path() + QStringLiteral("/usr"); }
    static QTemporaryDir *dest_;
};

QTemporaryDir *InstallTest::dest_ = nullptr;

TEST_F(InstallTest, HoldsBothProgramsTheUnitTheMenuEntryTheIconsAndTheAppStreamData) {
    QStringList expected = {
        QStringLiteral("bin/pellor"),
        QStringLiteral("bin/pellor-trafficd"),
        QStringLiteral("lib/systemd/user/pellor-trafficd.service"),
        QStringLiteral("share/applications/%1.desktop").arg(kApp),
        QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kApp),
        QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(kApp),
    };
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        expected << QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kApp);
    QStringList found;
    for (const auto &[path, digest] : files(root()))
        found << path;
    found.sort();
    expected.sort();
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("/bin/pellor")).isExecutable());
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("/bin/pellor-trafficd")).isExecutable());
}

TEST_F(InstallTest, EachPngIconHasTheSizeOfItsFolderAndShowsTheProgramPicture) {
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage icon(root() + QStringLiteral("/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kApp));
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.size(), QSize(size, size));
        // Corners outside the disc are transparent; the disc's left side is
        // the dark face, its right side the green gauge.
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
        EXPECT_EQ(QColor(icon.pixel(size / 8 + 1, size / 2)), QColor(0x20, 0x30, 0x40));
        EXPECT_EQ(QColor(icon.pixel(size * 5 / 8, size / 2)), QColor(0x40, 0xc8, 0x60));
    }
}

TEST_F(InstallTest, TheUnitStartsTheInstalledServiceAndTheMenuEntryTheProgram) {
    const QString unit = readText(root() + QStringLiteral("/lib/systemd/user/pellor-trafficd.service"));
    EXPECT_TRUE(unit.contains(QRegularExpression(QStringLiteral("^ExecStart=/usr/bin/pellor-trafficd$"),
                                                 QRegularExpression::MultilineOption)))
        << unit.toStdString();
    EXPECT_TRUE(unit.contains(QStringLiteral("WantedBy=default.target")));

    const QString entry = readText(root() + QStringLiteral("/share/applications/%1.desktop").arg(kApp));
    for (const QString &line : {QStringLiteral("Name=Vondrel"), QStringLiteral("Exec=pellor"),
                                QStringLiteral("Icon=%1").arg(kApp), QStringLiteral("Categories=Network;Monitor;Qt;")})
        EXPECT_TRUE(entry.split(QLatin1Char('\n')).contains(line)) << line.toStdString();
    for (const char *lang : {"fr", "nl", "de"}) {
        EXPECT_TRUE(entry.contains(QStringLiteral("GenericName[%1]=").arg(QLatin1String(lang)))) << lang;
        EXPECT_TRUE(entry.contains(QStringLiteral("Comment[%1]=").arg(QLatin1String(lang)))) << lang;
    }
}

TEST_F(InstallTest, TheDesktopValidatorsAcceptTheEntryAndTheAppStreamData) {
    requireTool("desktop-file-validate");
    requireTool("appstreamcli");
    Outcome r = run(QStringLiteral("desktop-file-validate"),
                {root() + QStringLiteral("/share/applications/%1.desktop").arg(kApp)});
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.trimmed().isEmpty()) << r.out.toStdString();
    r = run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                             root() + QStringLiteral("/share/metainfo/%1.metainfo.xml").arg(kApp)});
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
}

TEST_F(InstallTest, TheDebianPackageListsItsDependenciesHoldsTheInstallAndEnablesTheUnit) {
    requireTool("cpack");
    requireTool("dpkg-deb");
    requireTool("dpkg-shlibdeps");
    QTemporaryDir work;
    Outcome r = run(QStringLiteral("cpack"), {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                          buildDir() + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"),
                                          work.path()});
    ASSERT_EQ(r.status, 0) << r.out.toStdString();
    const QStringList debs = QDir(work.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
    ASSERT_EQ(debs.size(), 1);
    const QString deb = work.path() + QLatin1Char('/') + debs.first();

    r = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--info"), deb});
    ASSERT_EQ(r.status, 0) << r.out.toStdString();
    const QRegularExpressionMatch depends =
        QRegularExpression(QStringLiteral("^ Depends: (.*)$"), QRegularExpression::MultilineOption).match(r.out);
    ASSERT_TRUE(depends.hasMatch()) << r.out.toStdString();
    for (const char *lib : {"libqt6core6", "libqt6widgets6", "libqt6network6", "libqt6dbus6", "libsqlite3-0", "libc6"})
        EXPECT_TRUE(depends.captured(1).contains(QLatin1String(lib))) << lib << " in " << depends.captured(1).toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral(" Package: vondrel")));

    // The unpacked package is the install under /usr, file for file and byte for byte.
    const QString unpacked = work.path() + QStringLiteral("/root");
    r = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, unpacked});
    ASSERT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_EQ(files(unpacked + QStringLiteral("/usr")), files(root()));
    EXPECT_EQ(files(unpacked).size(), files(unpacked + QStringLiteral("/usr")).size());

    // The maintainer scripts enable and disable the user unit for every user.
    const QString control = work.path() + QStringLiteral("/control");
    r = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-e"), deb, control});
    ASSERT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_TRUE(readText(control + QStringLiteral("/postinst"))
                    .contains(QStringLiteral("systemctl --global enable pellor-trafficd.service")));
    EXPECT_TRUE(readText(control + QStringLiteral("/prerm"))
                    .contains(QStringLiteral("systemctl --global disable pellor-trafficd.service")));
    EXPECT_TRUE(QFileInfo(control + QStringLiteral("/postinst")).isExecutable());
}

} // namespace
