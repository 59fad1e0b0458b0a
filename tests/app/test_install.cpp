// What an install puts on a Linux desktop: both programs, the traffic
// service's user unit, the application-menu entry, its icons, the AppStream
// data and the manual pages, checked by the desktop's own validators; and the
// Debian package, whose contents must be the install's with its programs
// stripped, checked by lintian, with maintainer scripts that enable the user
// unit and take it away again. Nothing is installed on the machine: the
// install goes to a temporary DESTDIR and the package is only unpacked (its
// maintainer scripts act on the unpacked tree through DPKG_ROOT).
#include "core/version.h"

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

// Base name of the desktop entry, the AppStream file and the icons, and also the value that the
// entry's Icon line must carry, so all of these change together.
const QString kApp = QStringLiteral("org.vondrel.pellor");

// Read from the environment on each call and empty when the variable is unset, which
// SetUpTestSuite turns into a failure before it installs.
QString buildDir() { return qEnvironmentVariable("VONDREL_BUILD_DIR"); }

struct Outcome {
    // Stays -1 when the program could not start, ran past its time limit or crashed, so a
    // comparison with 0 fails for those cases too. The text in out is then empty as well, whatever
    // the program had printed.
    int status = -1;
    QString out;
};

// Runs a program to its end and blocks meanwhile, for at most ms milliseconds. A program still
// running at the limit is killed when p is destroyed on return.
Outcome run(const QString &program, const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
        int ms = 300000) {
    QProcess p;
    p.setProcessEnvironment(env);
    // Error messages join the normal output, so the text that a failed check prints holds both. A
    // caller that must tell the two apart cannot use this function.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Outcome r;
    // waitForFinished is false for a failed start as well as for a timeout; a crash does finish,
    // so it has to be caught through exitStatus.
    if (!p.waitForFinished(ms) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.status = p.exitCode();
    r.out = QString::fromUtf8(p.readAll());
    return r;
}

// Every file below root, by its path relative to root, with its digest.
std::map<QString, QByteArray> files(const QString &root) {
    std::map<QString, QByteArray> out;
    // Dot files count as well, but directories get no entry of their own, so an empty directory
    // does not show in a comparison.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        // Relative keys make trees under two different roots comparable: two maps are equal only
        // if both the paths and the contents agree.
        out[QDir(root).relativeFilePath(path)] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    return out;
}

// A file that cannot be opened reads as empty text. A check that some text is present then fails,
// but a check that text is absent passes, so the latter needs its own test that the file exists.
QString readText(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// FAIL returns from this function only, which is why it must return void; the calling test is
// marked as failed but runs on to its next line.
void requireTool(const char *tool) {
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
        FAIL() << tool << " is missing: the test scripts install it (scripts/packages.txt)";
}

// Shares one stripped install and at most one package build among the tests, because both are slow
// to make. The tests only read these two; whatever a test changes, it first unpacks into a
// temporary directory of its own.
class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_FALSE(buildDir().isEmpty());
        dest_ = new QTemporaryDir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // DESTDIR is put in front of the /usr prefix, so the files land in the temporary
        // directory's usr folder, the one root() names, and the machine's own /usr is left alone.
        env.insert(QStringLiteral("DESTDIR"), dest_->path());
        // --strip: the package's programs carry no symbol tables either.
        const Outcome r = run(QStringLiteral("cmake"), {QStringLiteral("--install"), buildDir(), QStringLiteral("--prefix"),
                                                     QStringLiteral("/usr"), QStringLiteral("--strip")}, env);
        ASSERT_EQ(r.status, 0) << r.out.toStdString();
    }
    // Deleting a QTemporaryDir removes its tree from disk. The pointers go back to null so that a
    // repeated run of the suite in the same process starts afresh; package_ is still null here if
    // no test asked for the package.
    static void TearDownTestSuite() {
        delete dest_;
        dest_ = nullptr;
        delete package_;
        package_ = nullptr;
    }
    // The Debian package, built once for the tests that need it (from what
    // the build made: nothing is compiled again).
    static QString package() {
        // package_ is set before cpack runs, so a failed build is remembered too: later calls
        // return the same empty path at once and do not try again.
        if (package_)
            return packagePath_;
        package_ = new QTemporaryDir;
        const Outcome r = run(QStringLiteral("cpack"), {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                                    buildDir() + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"),
                                                    package_->path()});
        packageLog_ = r.out;
        const QStringList debs = QDir(package_->path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
        // Exactly one .deb must come out. A non-zero status, no package or two of them all give an
        // empty path, which the callers assert on while printing packageLog_.
        packagePath_ = r.status == 0 && debs.size() == 1 ? package_->path() + QLatin1Char('/') + debs.first() : QString();
        return packagePath_;
    }
    // Non-null means that a build was attempted, not that it succeeded; packagePath_ tells that.
    static QTemporaryDir *package_;
    static QString packagePath_;
    static QString packageLog_;
    static QString root() { return dest_->path() + QStringLiteral("/usr"); }
    static QTemporaryDir *dest_;
};

QTemporaryDir *InstallTest::dest_ = nullptr;
QTemporaryDir *InstallTest::package_ = nullptr;
QString InstallTest::packagePath_;
QString InstallTest::packageLog_;

// The comparison works in both directions: a file that is installed but not listed fails just like
// a listed one that is missing, so a new installed file needs a line here.
TEST_F(InstallTest, HoldsBothProgramsTheUnitTheMenuEntryTheIconsAndTheAppStreamData) {
    QStringList expected = {
        QStringLiteral("bin/pellor"),
        QStringLiteral("bin/pellor-trafficd"),
        QStringLiteral("lib/systemd/user/pellor-trafficd.service"),
        QStringLiteral("share/applications/%1.desktop").arg(kApp),
        QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kApp),
        QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(kApp),
        QStringLiteral("share/man/man1/pellor.1.gz"),
        QStringLiteral("share/man/man1/pellor-trafficd.1.gz"),
        QStringLiteral("share/doc/vondrel/copyright"),
        QStringLiteral("share/doc/vondrel/changelog.Debian.gz"),
        QStringLiteral("share/lintian/overrides/vondrel"),
    };
    // The first arg call fills both %1 markers, so 48 gives
    // share/icons/hicolor/48x48/apps/org.vondrel.pellor.png.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        expected << QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kApp);
    QStringList found;
    for (const auto &[path, digest] : files(root()))
        found << path;
    // Lists compare element by element, so both need the same order.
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
        // The sample points scale with the icon at half its height: for size 16 they are x = 3 and
        // x = 10 in row 8, for size 256 x = 33 and x = 160 in row 128. A QColor made from a pixel
        // value ignores alpha, so just red, green and blue are compared, and exactly.
        EXPECT_EQ(QColor(icon.pixel(size / 8 + 1, size / 2)), QColor(0x20, 0x30, 0x40));
        EXPECT_EQ(QColor(icon.pixel(size * 5 / 8, size / 2)), QColor(0x40, 0xc8, 0x60));
    }
}

TEST_F(InstallTest, TheUnitStartsTheInstalledServiceAndTheMenuEntryTheProgram) {
    const QString unit = readText(root() + QStringLiteral("/lib/systemd/user/pellor-trafficd.service"));
    // With the multiline option ^ and $ match at line ends, so the command must be the whole line,
    // with the absolute path under the /usr prefix and no arguments.
    EXPECT_TRUE(unit.contains(QRegularExpression(QStringLiteral("^ExecStart=/usr/bin/pellor-trafficd$"),
                                                 QRegularExpression::MultilineOption)))
        << unit.toStdString();
    EXPECT_TRUE(unit.contains(QStringLiteral("WantedBy=default.target")));

    const QString entry = readText(root() + QStringLiteral("/share/applications/%1.desktop").arg(kApp));
    // Whole lines are compared because a substring search for Exec=pellor would also accept
    // Exec=pellor-trafficd.
    for (const QString &line : {QStringLiteral("Name=Vondrel"), QStringLiteral("Exec=pellor"),
                                QStringLiteral("Icon=%1").arg(kApp), QStringLiteral("Categories=Network;Monitor;Qt;")})
        EXPECT_TRUE(entry.split(QLatin1Char('\n')).contains(line)) << line.toStdString();
    // Just the presence of the translated keys is checked, not their text.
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
    // Warnings and hints can leave the status at 0, so the validator must also print nothing.
    EXPECT_TRUE(r.out.trimmed().isEmpty()) << r.out.toStdString();
    r = run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                             root() + QStringLiteral("/share/metainfo/%1.metainfo.xml").arg(kApp)});
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    // Not even a pedantic note (an upper-case letter in the id is one).
    r = run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--pedantic"),
                                             root() + QStringLiteral("/share/metainfo/%1.metainfo.xml").arg(kApp)});
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    // Looks for a line that starts with a severity letter, a colon and a space. The status alone
    // would not show the milder ones.
    EXPECT_FALSE(r.out.contains(QRegularExpression(QStringLiteral("^[IWEP]: "), QRegularExpression::MultilineOption)))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Validation was successful"))) << r.out.toStdString();
}

TEST_F(InstallTest, TheDebianPackageListsItsDependenciesAndHoldsTheStrippedInstall) {
    requireTool("cpack");
    requireTool("dpkg-deb");
    requireTool("dpkg-shlibdeps");
    requireTool("readelf");
    const QString deb = package();
    ASSERT_FALSE(deb.isEmpty()) << packageLog_.toStdString();
    QTemporaryDir work;

    Outcome r = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--info"), deb});
    ASSERT_EQ(r.status, 0) << r.out.toStdString();
    // dpkg-deb --info indents the control fields by one space, hence the space in front of each
    // field name searched for here.
    const QRegularExpressionMatch depends =
        QRegularExpression(QStringLiteral("^ Depends: (.*)$"), QRegularExpression::MultilineOption).match(r.out);
    ASSERT_TRUE(depends.hasMatch()) << r.out.toStdString();
    // Substrings are enough, so a version condition or a suffixed package name such as
    // libqt6core6t64 is accepted too.
    for (const char *lib : {"libqt6core6", "libqt6widgets6", "libqt6network6", "libqt6dbus6", "libsqlite3-0", "libc6"})
        EXPECT_TRUE(depends.captured(1).contains(QLatin1String(lib))) << lib << " in " << depends.captured(1).toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral(" Package: vondrel")));
    // The extended description fits 80 columns.
    const QString description = r.out.section(QStringLiteral(" Description: "), 1);
    ASSERT_FALSE(description.isEmpty()) << r.out.toStdString();
    // The length counted includes the indentation that dpkg-deb adds. The first line is the short
    // synopsis without its field name.
    for (const QString &line : description.split(QLatin1Char('\n')))
        EXPECT_LE(line.size(), 80) << line.toStdString();

    // The unpacked package is the stripped install under /usr, file for file and byte for byte.
    const QString unpacked = work.path() + QStringLiteral("/root");
    r = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, unpacked});
    ASSERT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_EQ(files(unpacked + QStringLiteral("/usr")), files(root()));
    // The files under usr are a subset of all the unpacked ones, so equal counts mean that the
    // package puts nothing outside /usr.
    EXPECT_EQ(files(unpacked).size(), files(unpacked + QStringLiteral("/usr")).size());
    for (const char *program : {"pellor", "pellor-trafficd"}) {
        r = run(QStringLiteral("readelf"), {QStringLiteral("-S"), QStringLiteral("%1/usr/bin/%2").arg(unpacked, QLatin1String(program))});
        ASSERT_EQ(r.status, 0) << r.out.toStdString();
        // Goes by section names. The dynamic symbol table, .dynsym, is needed for loading and
        // survives stripping, but does not match this text.
        EXPECT_FALSE(r.out.contains(QStringLiteral(".symtab"))) << program << " is not stripped";
        EXPECT_FALSE(r.out.contains(QStringLiteral(".debug_"))) << program << " carries debug information";
    }
    // The changelog is Debian's, compressed as Debian wants it, for the package's version.
    r = run(QStringLiteral("gzip"), {QStringLiteral("-dc"), unpacked + QStringLiteral("/usr/share/doc/vondrel/changelog.Debian.gz")});
    ASSERT_EQ(r.status, 0) << r.out.toStdString();
    // The -1 is the Debian revision after the program's version: for a version 1.2.3 the text must
    // begin with "vondrel (1.2.3-1) ".
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("vondrel (%1-1) ").arg(QLatin1String(core::kProgramVersion)))) << r.out.toStdString();
    const QString copyright = readText(unpacked + QStringLiteral("/usr/share/doc/vondrel/copyright"));
    EXPECT_TRUE(copyright.startsWith(QStringLiteral("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")));
    EXPECT_TRUE(copyright.contains(QStringLiteral("free for non-commercial use")));
}

// The version is written once, in the project() line: the program, the
// package and the AppStream data all carry that one.
TEST_F(InstallTest, TheProgramThePackageAndTheAppStreamDataCarryTheProjectsVersion) {
    requireTool("cpack");
    requireTool("dpkg-deb");
    // Takes the version from CMake's cache in the build directory, so the expected value does not
    // come from any of the things being checked.
    const QRegularExpressionMatch cached =
        QRegularExpression(QStringLiteral("^CMAKE_PROJECT_VERSION:STATIC=(.*)$"), QRegularExpression::MultilineOption)
            .match(readText(buildDir() + QStringLiteral("/CMakeCache.txt")));
    ASSERT_TRUE(cached.hasMatch());
    const QString version = cached.captured(1);

    // The closing quote right after the number keeps 1.2 from matching a release 1.2.1.
    EXPECT_TRUE(readText(root() + QStringLiteral("/share/metainfo/%1.metainfo.xml").arg(kApp))
                    .contains(QStringLiteral("<release version=\"%1\" ").arg(version)));
    QFile program(root() + QStringLiteral("/bin/pellor"));
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    // Searches the raw bytes of the executable, so the name and version must be stored there as
    // one unbroken 8-bit string; a UTF-16 literal would not be found.
    EXPECT_TRUE(program.readAll().contains(QStringLiteral("Vondrel %1").arg(version).toLatin1())) << version.toStdString();

    const QString deb = package();
    ASSERT_FALSE(deb.isEmpty()) << packageLog_.toStdString();
    const Outcome r = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, QStringLiteral("Version")});
    ASSERT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_EQ(r.out.trimmed(), version + QStringLiteral("-1"));
}

// The maintainer scripts run against the unpacked package as dpkg would on a
// machine: the user unit is enabled for every user on configure, masked on
// remove and gone without a trace on purge.
TEST_F(InstallTest, TheMaintainerScriptsEnableTheUserUnitAndPurgeLeavesNothing) {
    requireTool("dpkg-deb");
    if (!QFileInfo(QStringLiteral("/usr/bin/deb-systemd-helper")).isExecutable())
        GTEST_SKIP() << "deb-systemd-helper (init-system-helpers, essential on Debian) is missing";
    const QString deb = package();
    ASSERT_FALSE(deb.isEmpty()) << packageLog_.toStdString();
    QTemporaryDir work;
    const QString target = work.path() + QStringLiteral("/root");
    const QString control = work.path() + QStringLiteral("/control");
    // -x unpacks the file tree without running any script, and -e takes out the control files,
    // among them the maintainer scripts that are run by hand below.
    ASSERT_EQ(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, target}).status, 0);
    ASSERT_EQ(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-e"), deb, control}).status, 0);
    EXPECT_FALSE(QFileInfo::exists(control + QStringLiteral("/prerm")));
    for (const char *script : {"postinst", "postrm"}) {
        // This check also gives the next one its meaning, since a missing script would read as
        // empty text and so never mention systemctl.
        EXPECT_TRUE(QFileInfo(control + QLatin1Char('/') + QLatin1String(script)).isExecutable()) << script;
        EXPECT_FALSE(readText(control + QLatin1Char('/') + QLatin1String(script)).contains(QStringLiteral("systemctl")))
            << script << " calls systemctl itself";
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the scripts at the unpacked tree; without it they would act on the machine that runs
    // the test. dpkg itself normally sets this and the package name below.
    env.insert(QStringLiteral("DPKG_ROOT"), target);
    env.insert(QStringLiteral("DPKG_MAINTSCRIPT_PACKAGE"), QStringLiteral("vondrel"));
    // Each call works on the state the one before left behind, so the order configure, remove,
    // purge matters. A failing script is reported without ending the test.
    const auto script = [&](const char *name, const char *action) {
        const Outcome r = run(control + QLatin1Char('/') + QLatin1String(name), {QLatin1String(action)}, env, 60000);
        EXPECT_EQ(r.status, 0) << name << " " << action << ": " << r.out.toStdString();
    };
    const QString wants = target + QStringLiteral("/etc/systemd/user/default.target.wants/pellor-trafficd.service");
    const QString mask = target + QStringLiteral("/etc/systemd/user/pellor-trafficd.service");

    script("postinst", "configure");
    // The link's target is the path as seen on the installed system, without the temporary root in
    // front. Reading the target works even if nothing exists at that path.
    EXPECT_EQ(QFileInfo(wants).symLinkTarget(), QStringLiteral("/usr/lib/systemd/user/pellor-trafficd.service"));

    script("postrm", "remove");
    EXPECT_EQ(QFileInfo(mask).symLinkTarget(), QStringLiteral("/dev/null"));

    script("postrm", "purge");
    // isSymLink looks at the link itself. exists would follow it and report false for a leftover
    // link whose target is not on this machine.
    EXPECT_FALSE(QFileInfo(wants).isSymLink());
    EXPECT_FALSE(QFileInfo(mask).isSymLink());
    QStringList left;
    for (const char *dir : {"/etc/systemd", "/var/lib/systemd"}) {
        // QDir::System makes the iterator list dangling links too, which QDir::Files alone passes
        // over. Empty directories may remain, as they are not listed.
        QDirIterator it(target + QLatin1String(dir), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            left << it.next();
    }
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

// lintian, as a Debian maintainer runs it: no error and no warning. A tag
// the package accepts is listed with its reason in its override file.
TEST_F(InstallTest, LintianFindsNoErrorAndNoWarningInThePackage) {
    requireTool("lintian");
    const QString deb = package();
    ASSERT_FALSE(deb.isEmpty()) << packageLog_.toStdString();
    const Outcome r = run(QStringLiteral("lintian"), {QStringLiteral("--allow-root"), QStringLiteral("--no-cfg"), deb});
    // lintian may exit with a non-zero status when it finds something, so any real exit code is
    // accepted here and the lines of its output decide; -1 is the value from run() for a program
    // that did not finish.
    ASSERT_GE(r.status, 0) << "lintian did not finish";
    QStringList faults;
    for (const QString &line : r.out.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("E: ")) || line.startsWith(QStringLiteral("W: ")))
            faults << line;
    EXPECT_TRUE(faults.isEmpty()) << r.out.toStdString();
}

// Each manual page, as installed, renders without a single warning.
TEST_F(InstallTest, TheManualPagesRenderWithoutWarnings) {
    requireTool("groff");
    for (const char *page : {"pellor.1.gz", "pellor-trafficd.1.gz"}) {
        SCOPED_TRACE(page);
        const QString path = root() + QStringLiteral("/share/man/man1/") + QLatin1String(page);
        // Uses QProcess directly and not run(), because the warnings on standard error must stay
        // apart from the rendered page.
        QProcess p;
        // The second "sh" becomes $0 and the path $1, so the path needs no quoting of its own. -ww
        // turns on all of groff's warnings, and -P-cbou has the terminal driver leave out colour,
        // bold and underline codes that would break the heading search below. The pipeline's
        // status is groff's; a complaint from gzip shows up on standard error.
        p.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("gzip -dc \"$1\" | groff -man -Tutf8 -ww -P-cbou"),
                                       QStringLiteral("sh"), path});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString warnings = QString::fromUtf8(p.readAllStandardError());
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_TRUE(warnings.isEmpty()) << warnings.toStdString();
        // A heading must fill a line from its first column, so the same word within indented body
        // text does not count.
        for (const char *section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "ENVIRONMENT", "SIGNALS",
                                    "EXIT STATUS"})
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("^%1$").arg(QLatin1String(section)),
                                                         QRegularExpression::MultilineOption)))
                << section;
    }
}

} // namespace
