/*
 * Reads the server's action list and judges it before anything is fetched. ReadActionList turns
 * the reply into actions, or into nothing if one part is malformed; IsSafeActionList then walks
 * them in order, using UpdateFileName and IsUpdateTransferUrl for each fetch. Both steps accept or
 * refuse the list as a whole, so a caller needs both results before acting on its first entry.
 */
#include "nettools/update_service.h"

#include "core/datafolder.h"
#include "core/hosts.h"

#include <QDir>
#include <QSet>
#include <QUrl>

namespace nettools {

namespace {

const QString kActionOpen = QStringLiteral("<action>");
const QString kActionClose = QStringLiteral("</action>");
const QString kListEnd = QStringLiteral("</vondrel>");

// The scheme the role "Server" is forced to, lower case; empty when its
// value names none.
QString ForcedServerScheme() {
    const QString host = core::HostSetting(QStringLiteral("Server"));
    const qsizetype mark = host.indexOf(QLatin1String("://"));
    return mark > 0 ? host.left(mark).toLower() : QString();
}

} // namespace

QString UpdateListUrl() {
    return core::HostUrl(QStringLiteral("Server"),
                         QStringLiteral("/update/true.php?version=") + QString::number(kBuildNumber));
}

std::optional<QList<UpdateAction>> ReadActionList(const QString &reply) {
    if (!reply.endsWith(kListEnd))
        return std::nullopt;
    // Each piece ends where a "</action>" stood, so a well-formed reply leaves an empty last
    // piece. A reply of "</vondrel>" alone gives an empty list, which differs from nullopt.
    QStringList pieces = reply.chopped(kListEnd.size()).split(kActionClose);
    // Nothing may stand between the last action and the end mark.
    if (!pieces.takeLast().isEmpty())
        return std::nullopt;
    QList<UpdateAction> actions;
    for (const QString &piece : pieces) {
        // The last opening tag in the piece counts; text before it is ignored.
        const qsizetype open = piece.lastIndexOf(kActionOpen, -1, Qt::CaseInsensitive);
        if (open < 0)
            return std::nullopt;
        const QStringList fields = piece.mid(open + kActionOpen.size()).split(QLatin1Char(';'));
        if (fields.size() != 5)
            return std::nullopt;
        UpdateAction a;
        a.type = fields[0];
        a.fileName = fields[1];
        a.url = fields[2];
        a.parameters = fields[3];
        a.md5 = fields[4];
        a.get = a.type.contains(QLatin1Char('G'), Qt::CaseInsensitive);
        a.run = a.type.contains(QLatin1Char('R'), Qt::CaseInsensitive);
        a.replace = a.type.contains(QLatin1Char('D'), Qt::CaseInsensitive);
        a.end = a.type.contains(QLatin1Char('E'), Qt::CaseInsensitive);
        actions.append(a);
    }
    return actions;
}

bool IsPlainFileName(const QString &name) {
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString UpdateFileName(const QString &url) {
    const QUrl address(url, QUrl::TolerantMode);
    if (!address.isValid())
        return QString();
    const QString path = address.path(QUrl::FullyEncoded);
    const QString segment = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // Decoding follows the cut at "/", so "a%2Fb" becomes "a/b" only now, and the name check has
    // to run on the decoded form to refuse it.
    const QString name = QUrl::fromPercentEncoding(segment.toUtf8());
    return IsPlainFileName(name) ? name : QString();
}

bool IsUpdateTransferUrl(const QString &url) {
    const QUrl address(url, QUrl::TolerantMode);
    if (!address.isValid() || address.host().isEmpty())
        return false;
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    const QString forced = ForcedServerScheme();
    return !forced.isEmpty() && scheme == forced;
}

bool IsSafeActionList(const QList<UpdateAction> &actions) {
    QSet<QString> fetched;
    for (const UpdateAction &a : actions) {
        if (a.get) {
            const QString name = UpdateFileName(a.url);
            if (name.isEmpty() || !IsUpdateTransferUrl(a.url))
                return false;
            fetched.insert(name);
        }
        // The fetch above has already added its name, so one action may fetch and run the same
        // file. The comparison is case-sensitive, and an R placed before its G is refused.
        if (a.run && (!IsPlainFileName(a.fileName) || !fetched.contains(a.fileName)))
            return false;
    }
    return true;
}

platform::OwnFolder OpenUpdateFolder() { return core::OpenDataFolder(QStringLiteral("Update")); }

QString UpdateFolder() {
    const platform::OwnFolder folder = OpenUpdateFolder();
    return folder.isOpen() ? folder.path() : QString();
}

} // namespace nettools
