// The maintainers' reference against the code: every host role the program
// knows and every environment variable the programs read has its row in
// docs/maintainers.md, and no row names one the code does not have; and no
// test or document writes the version that the project() line holds.
#include "core/hosts.h"
#include "core/version.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>
#include <string>

namespace {

QString sourceDir() { return qEnvironmentVariable("VONDREL_SOURCE_DIR"); }

QString readText(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Every source file of src/, by path.
QMap<QString, QString> sources() {
    QMap<QString, QString> out;
    QDirIterator it(sourceDir() + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(path, readText(path));
    }
    return out;
}

// The files under a folder of the source tree whose names match one of the filters.
QStringList filesUnder(const QString &folder, const QStringList &filters) {
    QStringList out;
    QDirIterator it(sourceDir() + QLatin1Char('/') + folder, filters, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

// The first column of the table that follows a "## <heading>" line, up to the next heading.
QStringList tableNames(const QString &doc, const QString &heading) {
    const qsizetype start = doc.indexOf(QStringLiteral("\n## ") + heading + QLatin1Char('\n'));
    if (start < 0)
        return {};
    qsizetype end = doc.indexOf(QStringLiteral("\n## "), start + 4);
    if (end < 0)
        end = doc.size();
    QStringList names;
    static const QRegularExpression row(QStringLiteral(R"re(^\| `([^`]+)` \|)re"), QRegularExpression::MultilineOption);
    auto it = row.globalMatch(doc.mid(start, end - start));
    while (it.hasNext())
        names << it.next().captured(1);
    return names;
}

// The names of a set, sorted and joined by blanks: what a failure shows.
std::string sorted(QSet<QString> set) {
    QStringList list(set.begin(), set.end());
    list.sort();
    return list.join(u' ').toStdString();
}

QStringList duplicates(const QStringList &names) {
    QStringList out;
    QSet<QString> seen;
    for (const QString &n : names)
        if (seen.contains(n))
            out << n;
        else
            seen.insert(n);
    return out;
}

// The environment variables the sources read: each call of getenv, qgetenv
// or qEnvironmentVariable* with a literal name, a named constant, or through
// a helper that takes the name as its parameter. A call whose variable cannot
// be told fails the test, so that a new read cannot slip past the document.
QSet<QString> environmentReads(QStringList &unresolved) {
    const QMap<QString, QString> files = sources();
    static const QRegularExpression call(
        QStringLiteral(R"re(\b(?:qgetenv|getenv|qEnvironmentVariable(?:IsSet|IsEmpty|IntValue)?)\s*\(\s*([^,)]+?)\s*[,)])re"));
    static const QRegularExpression literal(QStringLiteral(R"re(^"([A-Za-z_][A-Za-z0-9_]*)"$)re"));
    static const QRegularExpression identifier(QStringLiteral(R"re(^[A-Za-z_][A-Za-z0-9_]*$)re"));
    QSet<QString> names;
    for (auto f = files.begin(); f != files.end(); ++f) {
        auto it = call.globalMatch(f.value());
        while (it.hasNext()) {
            const QString arg = it.next().captured(1);
            if (const auto m = literal.match(arg); m.hasMatch()) {
                names.insert(m.captured(1));
                continue;
            }
            if (!identifier.match(arg).hasMatch()) {
                unresolved << f.key() + QStringLiteral(": ") + arg;
                continue;
            }
            // The parameter of a helper in the same file: its calls name the variables ...
            const QRegularExpression helper(
                QStringLiteral(R"re((\w+)\s*\(\s*const\s+char\s*\*\s*%1\s*\)\s*\{[^}]*\b%1\b)re").arg(arg));
            if (const auto h = helper.match(f.value()); h.hasMatch()) {
                const QRegularExpression helperCall(
                    QStringLiteral(R"re(\b%1\s*\(\s*"([A-Za-z_][A-Za-z0-9_]*)"\s*\))re").arg(h.captured(1)));
                auto calls = helperCall.globalMatch(f.value());
                while (calls.hasNext())
                    names.insert(calls.next().captured(1));
                continue;
            }
            // ... or a constant defined somewhere in src/.
            const QRegularExpression constant(QStringLiteral(R"re(\b%1\s*=\s*"([A-Za-z_][A-Za-z0-9_]*)")re").arg(arg));
            bool found = false;
            for (const QString &text : files)
                if (const auto c = constant.match(text); c.hasMatch()) {
                    names.insert(c.captured(1));
                    found = true;
                    break;
                }
            if (!found)
                unresolved << f.key() + QStringLiteral(": ") + arg;
        }
    }
    return names;
}

// The host roles: the table of core plus the roles a unit defines for itself
// (a constant named k...Role, with its own default beside it).
QSet<QString> hostRoles() {
    QSet<QString> roles;
    for (const core::HostRole &r : core::HostRoles())
        roles.insert(QString::fromLatin1(r.role));
    static const QRegularExpression ownRole(QStringLiteral(R"re(\bk\w*Role\s*=\s*"(\w+)")re"));
    for (const QString &text : sources()) {
        auto it = ownRole.globalMatch(text);
        while (it.hasNext())
            roles.insert(it.next().captured(1));
    }
    return roles;
}

class Documentation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(sourceDir().isEmpty());
        doc = readText(sourceDir() + QStringLiteral("/docs/maintainers.md"));
        ASSERT_FALSE(doc.isEmpty()) << "docs/maintainers.md is missing";
    }
    QString doc;
};

TEST_F(Documentation, EveryHostRoleHasItsRowAndEveryRowIsARole) {
    const QStringList rows = tableNames(doc, QStringLiteral("Host names"));
    EXPECT_TRUE(duplicates(rows).isEmpty()) << duplicates(rows).join(u' ').toStdString();
    const QSet<QString> documented(rows.begin(), rows.end());
    const QSet<QString> roles = hostRoles();
    ASSERT_GT(roles.size(), 80);
    EXPECT_EQ(sorted(roles - documented), "") << "roles without a row";
    EXPECT_EQ(sorted(documented - roles), "") << "rows that name no role";
}

TEST_F(Documentation, EveryEnvironmentVariableTheProgramsReadHasItsRowAndNoOther) {
    QStringList unresolved;
    const QSet<QString> reads = environmentReads(unresolved);
    EXPECT_TRUE(unresolved.isEmpty()) << "reads whose variable the test cannot tell: "
                                      << unresolved.join(QStringLiteral("; ")).toStdString();
    // The finder finds what it must: a literal, a constant and a helper's calls.
    for (const char *known : {"VONDREL_REGISTRY", "VONDREL_NO_SERVICE_START", "LANGUAGE"})
        EXPECT_TRUE(reads.contains(QLatin1String(known))) << known;
    const QStringList rows = tableNames(doc, QStringLiteral("Environment"));
    EXPECT_TRUE(duplicates(rows).isEmpty()) << duplicates(rows).join(u' ').toStdString();
    const QSet<QString> documented(rows.begin(), rows.end());
    EXPECT_EQ(sorted(reads - documented), "") << "variables without a row";
    EXPECT_EQ(sorted(documented - reads), "") << "rows that name no variable the programs read";
}

// What the README tells users to type stays what the scripts are.
TEST_F(Documentation, TheReadmeKeepsTheTwoCommandsAndLinksTheReference) {
    const QString readme = readText(sourceDir() + QStringLiteral("/README.md"));
    for (const char *text : {"scripts/run.sh", "scripts/test.sh", "docs/maintainers.md", "docs/screenshot.png"})
        EXPECT_TRUE(readme.contains(QLatin1String(text))) << text;
    for (const char *file : {"/scripts/run.sh", "/scripts/test.sh", "/docs/screenshot.png", "/scripts/screenshot.sh"})
        EXPECT_TRUE(QFile::exists(sourceDir() + QLatin1String(file))) << file;
}

// The version is written in the project() line and the changelog's entry
// alone: no test, manual page or page of the documentation writes it, nor a
// test the build number made of it, so a new version changes nothing else.
TEST_F(Documentation, NoTestOrDocumentWritesTheVersionByHand) {
    const QRegularExpression version(
        QStringLiteral("(?<![0-9.])%1(?![0-9])").arg(QRegularExpression::escape(QLatin1String(core::kProgramVersion))));
    const QRegularExpression build(QStringLiteral("(?<![0-9])%1(?![0-9])").arg(core::kProgramBuildNumber));
    const QStringList tests = filesUnder(QStringLiteral("tests"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")});
    ASSERT_GT(tests.size(), 100);
    QStringList documents = filesUnder(QStringLiteral("docs"), {QStringLiteral("*.md"), QStringLiteral("*.in")});
    documents << sourceDir() + QStringLiteral("/README.md");
    QStringList found;
    for (const QString &path : tests + documents) {
        const QString text = readText(path);
        const bool isTest = tests.contains(path);
        if (text.contains(version) || (isTest && text.contains(build)))
            found << path.mid(sourceDir().size() + 1);
    }
    EXPECT_TRUE(found.isEmpty()) << "the version written by hand in: " << found.join(u' ').toStdString();
}

} // namespace
