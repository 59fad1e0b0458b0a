/*
 * Resolves a role name to a host and builds page addresses on it. HostSetting and HostUrl both go
 * through roleHost, which parses the role's stored setting and falls back to the compiled-in
 * default when parseHost refuses it. Nothing found is kept here, so each call asks for the setting
 * again.
 */
#include "core/hosts.h"

#include "core/provider_catalogue.h"
#include "core/regkeys.h"

#include <QUrl>
#include <optional>
#include <vector>

namespace core {

namespace {

// The program's own roles; each provider's are in its descriptor.
const HostRole kProgramRoles[] = {
    // The program's own server: update check, log sync, signatures.
    {"Server", "www.vondrel.example"},
    // The maker's web site: home page, forum, premium pages.
    {"MakerSite", "www.vondrel.example"},
};

// The program's roles, then every provider's, in the catalogue's order.
const std::vector<HostRole> &allRoles() {
    // Built on the first call and never changed afterwards, so the span HostRoles returns stays
    // valid for the rest of the run.
    static const std::vector<HostRole> roles = [] {
        std::vector<HostRole> all(std::begin(kProgramRoles), std::end(kProgramRoles));
        for (const ProviderDescriptor &p : ProviderCatalogue())
            all.insert(all.end(), p.hosts.begin(), p.hosts.end());
        return all;
    }();
    return roles;
}

const QString kHostsSection = QStringLiteral("Hosts");

struct ParsedHost {
    QString scheme;   // empty: none given
    QString hostPort;
};

// Splits and checks a value; nullopt when it is not of an accepted form.
std::optional<ParsedHost> parseHost(const QString &value) {
    ParsedHost out;
    QString rest = value.trimmed();
    const qsizetype sep = rest.indexOf(QLatin1String("://"));
    if (sep >= 0) {
        out.scheme = rest.left(sep).toLower();
        if (out.scheme != QLatin1String("http") && out.scheme != QLatin1String("https"))
            return std::nullopt;
        rest = rest.mid(sep + 3);
    }
    // Just one trailing slash is forgiven: "host/" becomes "host", while "host//" keeps a slash
    // and is refused by the loop below.
    if (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    if (rest.isEmpty())
        return std::nullopt;
    for (const QChar c : rest) {
        if (c.isSpace() || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('?') ||
            c == QLatin1Char('#') || c == QLatin1Char('@') || c.unicode() < 0x20)
            return std::nullopt;
    }
    const QUrl probe(QStringLiteral("http://") + rest, QUrl::StrictMode);
    if (!probe.isValid() || probe.host().isEmpty())
        return std::nullopt;
    out.hostPort = rest;
    return out;
}

std::optional<ParsedHost> roleHost(const QString &role) {
    if (role.isEmpty())
        return std::nullopt;
    // The setting is tried before the table, so a role missing from the table still resolves when
    // it has a valid value. An empty value fails parseHost and leads to the default.
    if (auto configured = parseHost(GetRegSetting(role, kHostsSection)))
        return configured;
    for (const HostRole &r : allRoles())
        if (role.compare(QLatin1String(r.role), Qt::CaseInsensitive) == 0)
            return parseHost(QString::fromLatin1(r.defaultHost));
    return std::nullopt;
}

} // namespace

std::span<const HostRole> HostRoles() { return allRoles(); }

QString HostSetting(const QString &role) {
    const auto host = roleHost(role);
    if (!host)
        return QString();
    return host->scheme.isEmpty() ? host->hostPort : host->scheme + QStringLiteral("://") + host->hostPort;
}

QString HostUrl(const QString &role, const QString &path, const QString &defaultScheme) {
    const auto host = roleHost(role);
    if (!host)
        return QString();
    const QString scheme = host->scheme.isEmpty() ? defaultScheme.toLower() : host->scheme;
    QString tail = path;
    if (!tail.isEmpty() && !tail.startsWith(QLatin1Char('/')))
        tail.prepend(QLatin1Char('/'));
    return scheme + QStringLiteral("://") + host->hostPort + tail;
}

} // namespace core
