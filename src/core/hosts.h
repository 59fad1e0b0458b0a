// Host names of the providers' sites and of the program's own server. Each
// role (a site or service the program talks to) has a compiled-in default
// host, which the user's settings may replace: section "Hosts", one value per
// role, named by the role.
//
// A value is "host", "host:port", or "scheme://host[:port]" with the scheme
// "http" or "https". Without a scheme each page keeps the scheme its caller
// gives; with one, every page of that role uses it. A value of another form
// (a path, a user name, another scheme, blanks) is ignored and the default
// holds.
#pragma once

#include <QString>
#include <span>

namespace core {

struct HostRole {
    const char *role;          // the value name in section "Hosts"
    const char *defaultHost;   // host[:port] or scheme://host[:port]
};

// Every role the program knows, with its default.
std::span<const HostRole> HostRoles();

// The host of role: its valid setting, else its default; empty for a role
// that has neither.
QString HostSetting(const QString &role);

// The address of a page of role: scheme, "://", host and path (a path that
// does not begin with "/" gets one). defaultScheme is used unless the
// role's value names a scheme. Empty when the role has no host.
QString HostUrl(const QString &role, const QString &path, const QString &defaultScheme = QStringLiteral("https"));

} // namespace core
