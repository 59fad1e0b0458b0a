#include "core/hosts.h"

#include "core/regkeys.h"

#include <QUrl>
#include <optional>

namespace core {

namespace {

const HostRole kRoles[] = {
    // The program's own server: update check, log sync, signatures.
    {"Server", "www.vondrel.example"},
    // Telenet: sign-on and customer start pages; usage and web-space pages;
    // the usage web service for tools.
    {"TelenetMainSite", "www.telenet.be"},
    {"TelenetCustomerServicesSite", "services.telenet.be"},
    {"TelenetUsageService", "telemeter4tools.services.telenet.be"},
    // Edpnet: the traffic page that takes the account; the detail post-back.
    {"EdpnetMainSite", "www.edpnet.be"},
    {"EdpnetTrafficDetailSite", "www.edpnet.be"},
    // HCCnet: the customer site (sign-on and data-usage overview).
    {"HccnetCustomerSite", "www.hccnet.nl"},
    // HetNet: the service host (sign-on, bills, invoice and ADSL details).
    {"HetnetServiceHost", "www.hetnet.nl"},
    // Caiway: the customer site (sign-on and data-usage page).
    {"CaiwayCustomerSite", "www.caiway.nl"},
    // Tiscali Netherlands: the web site's data-traffic pages.
    {"TiscalinlWebSite", "www.tiscali.nl"},
    // XS4ALL: the service site (sign-on and data-transfer overview).
    {"Xs4allnlServiceSite", "service.xs4all.nl"},
    // Skynet: the customer pages (HTTPS); the web-space status service (HTTP).
    {"SkynetCustomerSite", "e-care.skynet.be"},
    {"SkynetWebspaceService", "www.skynet.be"},
    // Scarlet: the customer pages (HTTP).
    {"ScarletCustomerSite", "www.scarlet.be"},
    // Tele2: the customer pages (HTTP); the domain the login form sends (a
    // bare domain: a scheme or port given with it is not sent).
    {"Tele2CustomerSite", "www.tele2.be"},
    {"Tele2LoginDomain", "tele2.be"},
    // Mobistar: the web portal (login over HTTPS, the other pages over HTTP).
    {"MobistarWebSite", "www.mobistar.be"},
    // BelCenter: the quota service answering with the account's document.
    {"BelcenterQuotaService", "www.belcenter.be"},
    // Euphony: the customer site (login, overview, quota history).
    {"EuphonyCustomerSite", "www.euphony.be"},
    // SurfADSL: the webmail site; the two mail domains its login tries
    // (names sent as form values, not hosts reached).
    {"SurfadslWebmailSite", "www.surfadsl.be"},
    {"SurfadslMailDomain", "surfadsl.be"},
    {"SurfadslSecondMailDomain", "i4surf.be"},
    // Chello: the data-usage sites of Belgium and the Netherlands.
    {"ChelloDataUsageSite", "www.chello.be"},
    {"ChellonlDataUsageSite", "www.chello.nl"},
    // Dommel: the customer portal (HTTPS).
    {"DommelCustomerPortal", "www.dommel.be"},
    // Yabu: the usage service; the domain name that opens its request path.
    {"YabuUsageService", "www.yabu.be"},
    {"YabuDomain", "yabu.be"},
    // FullADSL and dxADSL: the customer sites.
    {"FulladslCustomerSite", "www.fulladsl.be"},
    {"DxadslCustomerSite", "www.dxadsl.be"},
    // FreedomNet: the usage service.
    {"FreedomnetUsageService", "www.freedomnet.be"},
    // Cistron: the user centre (sign-on and traffic pages).
    {"CistronUserCentre", "www.cistron.nl"},
    // Solcon and Filternet: the same customer site on two hosts.
    {"SolconCustomerSite", "www.solcon.nl"},
    {"FilternetCustomerSite", "www.filternet.nl"},
    // TU Delft: the account service; the second site's traffic page.
    {"TudelftAccountService", "www.tudelft.nl"},
    {"TudelftSecondSite", "www.fttd.tudelft.nl"},
    // Zeelandnet: the secure customer site.
    {"ZeelandnetSecureCustomerSite", "secure.zeelandnet.nl"},
    // Speedlinq: the traffic statistics service.
    {"SpeedlinqStatisticsService", "stats.speedlinq.nl"},
    // The maker's web site: home page, forum, premium pages.
    {"MakerSite", "www.vondrel.example"},
    // The providers' web links (the provider menus): sites by provider and kind.
    {"TelenetPortalSite", "portal.telenet.be"},
    {"TelenetGamesSite", "games.telenet.be"},
    {"TelenetTelemeterSite", "telemeter.telenet.be"},
    {"TelenetWebmailSite", "webmail.telenet.be"},
    {"TelenetUserBaseSite", "www.pandora.be"},
    {"SkynetMainSite", "www.skynet.be"},
    {"SkynetSubscriptionSite", "myaccount.skynet.be"},
    {"SkynetHelpSite", "www.belgacom.be"},
    {"SkynetWebmailSite", "webmail.skynet.be"},
    {"ScarletMainSite", "www.scarlet.be"},
    {"HetnetMainSite", "www.hetnet.nl"},
    {"HetnetWebmailSite", "webmail.hetnet.nl"},
    {"EdpnetWebmailSite", "webmail.edpnet.be"},
    {"Xs4allnlMainSite", "www.xs4all.nl"},
    {"Xs4allnlWebmailSite", "webmail.xs4all.nl"},
    {"SpeedlinqMainSite", "www.speedlinq.nl"},
    {"HccnetMainSite", "www.hccnet.nl"},
    {"HccnetWebmailSite", "webmail.hccnet.nl"},
    {"CistronMainSite", "www.cistron.nl"},
    {"CistronWebmailSite", "webmail.cistron.nl"},
    {"DommelMainSite", "www.dommel.be"},
    {"MobistarMainSite", "www.mobistar.be"},
    {"FulladslMainSite", "www.fulladsl.be"},
    {"DxadslMainSite", "www.dxadsl.be"},
    {"FreedomnetMainSite", "www.freedomnet.be"},
    {"SolconMainSite", "www.solcon.nl"},
    {"SolconWebmailSite", "webmail.solcon.nl"},
    {"FilternetMainSite", "www.filternet.nl"},
    {"FilternetWebmailSite", "webmail.filternet.nl"},
    {"EuphonyMainSite", "www.euphony.be"},
    {"EuphonyWebmailSite", "webmail.euphony.be"},
    {"TiscalinlMainSite", "www.tiscali.nl"},
    {"TiscalinlWebmailSite", "webmail.tiscali.nl"},
    {"ZeelandnetMainSite", "www.zeelandnet.nl"},
    {"CaiwayMainSite", "www.caiway.nl"},
    {"CaiwayWebmailSite", "webmail.caiway.nl"},
    {"ChelloMainSite", "www.chello.be"},
    {"ChelloWebmailSite", "webmail.chello.be"},
    {"ChellonlMainSite", "www.chello.nl"},
    {"ChellonlWebmailSite", "webmail.chello.nl"},
    {"Tele2MainSite", "www.tele2.nl"},
    {"Tele2WebmailSite", "webmail.tele2.nl"},
    {"SurfadslMainSite", "www.surfadsl.be"},
    {"BelcenterMainSite", "www.belcenter.be"},
    {"YabuMainSite", "www.yabu.be"},
    {"TudelftMainSite", "www.tudelft.nl"},
    {"TudelftBlackboardSite", "blackboard.tudelft.nl"},
    {"TudelftExamRegistrationSite", "tas.tudelft.nl"},
    {"TudelftTechnicalSupportSite", "dto.tudelft.nl"},
    {"TudelftLibrarySite", "www.library.tudelft.nl"},
};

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
    if (auto configured = parseHost(GetRegSetting(role, kHostsSection)))
        return configured;
    for (const HostRole &r : kRoles)
        if (role.compare(QLatin1String(r.role), Qt::CaseInsensitive) == 0)
            return parseHost(QString::fromLatin1(r.defaultHost));
    return std::nullopt;
}

} // namespace

std::span<const HostRole> HostRoles() { return kRoles; }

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
