/*
 * Answers small questions about files, sizes, addresses and text, with results that depend on the
 * arguments, the file system, the user's locale or, for CountLoadedForms, the shared context. The
 * two path checks share pathFound and differ in whether a folder counts. Bad input is answered
 * with a plain value such as an empty text, 0 or false.
 */
#include "core/utils.h"

#include "base/values.h"
#include "core/context.h"
#include "core/interfaces.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

namespace core {

namespace {

bool hasWildcards(const QString &name) {
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// Characters other than the two wildcards are escaped and the pattern is anchored, so the whole
// name has to match: "*.log" finds "a.log" but not "a.log.1" or "alog". Matching is case
// sensitive.
QRegularExpression wildcardPattern(const QString &pattern) {
    QString rx;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('*'))
            rx += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(rx));
}

// Looks path up as the original's directory search did: files (hidden ones
// too), and folders as well when foldersToo.
bool pathFound(const QString &path, bool foldersToo) {
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!hasWildcards(name))
        return info.exists() && (foldersToo || !info.isDir());
    // Just one folder is listed, so a wildcard in the folder part finds nothing.
    if (hasWildcards(info.path()))
        return false;
    // Without Hidden, entryList would leave out dot files, which the plain check above does find.
    QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System;
    if (foldersToo)
        filters |= QDir::Dirs;
    const QRegularExpression rx = wildcardPattern(name);
    const QStringList entries = QDir(info.path()).entryList(filters);
    for (const QString &entry : entries) {
        if (rx.match(entry).hasMatch())
            return true;
    }
    return false;
}

} // namespace

QString FileExistsText(const QString &path) {
    return pathFound(path, false) ? QStringLiteral("True") : QStringLiteral("False");
}

bool FolderExists(const QString &path) { return pathFound(path, true); }

QString SizeUnit(std::optional<bool> gigabytes) {
    if (!gigabytes)
        return QString();
    return *gigabytes ? QStringLiteral("1") : QStringLiteral("0");
}

QString FormatSize(const QString &mb, const QString &unit) {
    if (unit == QLatin1String("0"))
        return vb::ShownNumber(mb) + QStringLiteral(" MB");
    if (unit == QLatin1String("1")) {
        double gb = vb::Val(mb) / 1024.0;
        // The unrounded figure decides the decimals: 1152 MB is 1.125 GB and rounds to 1.12, while
        // 1025000 MB is about 1000.98 GB and rounds to 1001.
        gb = gb <= 1000.0 ? vb::Round(gb, 2) : vb::Round(gb, 1);
        return vb::NumText(gb) + QStringLiteral(" GB");
    }
    return QString();
}

int CountLoadedForms(const QString &formName) {
    const FormRegistry *forms = ctx().forms;
    return forms ? forms->countLoaded(formName) : 0;
}

// The order of the replacements does not matter, since no inserted text holds a character that a
// later one looks for: "a b/c" becomes "a%20b%2Fc".
QString UrlEncode(const QString &text) {
    QString out = text;
    out.replace(QLatin1Char('/'), QStringLiteral("%2F"));
    out.replace(QLatin1Char(' '), QStringLiteral("%20"));
    out.replace(QLatin1Char('?'), QStringLiteral("%3F"));
    out.replace(QLatin1Char('&'), QStringLiteral("%26"));
    return out;
}

bool IsRoutableAddress(const QString &ip) {
    const QStringList parts = ip.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    const double a = vb::Val(parts[0]);
    const double b = vb::Val(parts[1]);
    if (a == 10 || a == 127)
        return false;
    if (a == 172 && b >= 16 && b <= 31)
        return false;
    if (a == 192 && b == 168)
        return false;
    if (a == 169 && b == 254)
        return false;
    if (a == 0 && b == 0 && vb::Val(parts[2]) == 0 && vb::Val(parts[3]) == 0)
        return false;
    return true;
}

QString GetTempFolder() {
    QString path = QDir::tempPath();
    // The test keeps a temporary folder of "/" from becoming "//".
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString TrimAtNul(const QString &buffer) {
    const qsizetype nul = buffer.indexOf(QChar(0));
    return nul < 0 ? buffer : buffer.left(nul);
}

QString RandomString(int16_t length) {
    QString out;
    if (length <= 0)
        return out;
    out.reserve(length);
    QRandomGenerator *generator = QRandomGenerator::system();
    // bounded(26) gives 0 to 25, which added to "A" reaches "Z" at most.
    for (int i = 0; i < length; ++i)
        out += QChar(u'A' + generator->bounded(26));
    return out;
}

} // namespace core
