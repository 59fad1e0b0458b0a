/*
 * Turns a Language into its code and back through one table indexed by the enum's value, sorts
 * windows into sections, and derives the maker's mail domain from the same host role as its web
 * site.
 */
#include "lang/lang_data.h"

#include "core/hosts.h"

#include <QUrl>

namespace lang {

namespace {
constexpr const char *kCodes[kLanguageCount] = {"EN", "FR", "NL", "DE"};
} // namespace

QString LanguageCode(Language language) { return QString::fromLatin1(kCodes[static_cast<int>(language)]); }

bool LanguageFromCode(const QString &code, Language *language) {
    for (int i = 0; i < kLanguageCount; ++i) {
        if (code == QLatin1String(kCodes[i])) {
            // A null pointer makes the call a plain test of the code.
            if (language)
                *language = static_cast<Language>(i);
            return true;
        }
    }
    return false;
}

Section SectionOfWindow(const QString &windowName) {
    return windowName == QLatin1String("frmUserData") ? Section::Settings : Section::Main;
}

QString MakerSite() { return core::HostUrl(QStringLiteral("MakerSite"), QString(), QStringLiteral("https")); }

QString MakerMail() {
    QString domain = QUrl(MakerSite()).host();
    // An IPv6 address, or an IPv4 one: digits and dots only.
    bool address = domain.contains(QLatin1Char(':'));
    if (!address) {
        // The flag starts true for a non-empty host and one letter clears it, so an empty host
        // gets no brackets.
        address = !domain.isEmpty();
        for (const QChar c : domain)
            address = address && (c.isDigit() || c == QLatin1Char('.'));
    }
    if (address)
        domain = QLatin1Char('[') + domain + QLatin1Char(']');
    else if (domain.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        domain = domain.mid(4);
    return QStringLiteral("support@") + domain;
}

QString ElementName(const QString &control, int index) { return control + QLatin1Char('_') + QString::number(index); }

} // namespace lang
