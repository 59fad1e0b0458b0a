/*
 * Builds the usage figures as a list of XML lines, joins them into UTF-8 bytes and, in a separate
 * step, replaces the export file with them. The display type selects which figures become blocks,
 * and the provider name, labels and figures pass through XmlEscaped on their way into the lines.
 */
#include "mainwindow/xml_export.h"

#include "core/datafolder.h"
#include "platform/ownfolder.h"

#include <QFileInfo>

#include <QStringList>

namespace mainwindow {

namespace {

bool allowedInXml(char32_t c) {
    // These are the characters XML 1.0 permits; the gaps leave out the surrogates D800 to DFFF and
    // the values FFFE and FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

QString XmlEscaped(const QString &text) {
    QString out;
    out.reserve(text.size());
    // Works on whole code points: a character above FFFF is two surrogates in a QString, and
    // tested one by one both would be dropped.
    for (const char32_t c : text.toUcs4()) {
        switch (c) {
        // Each input character is looked at once, so the ampersand that starts an inserted entity
        // is not escaped again.
        case U'&': out += QStringLiteral("&amp;"); break;
        case U'<': out += QStringLiteral("&lt;"); break;
        case U'>': out += QStringLiteral("&gt;"); break;
        case U'"': out += QStringLiteral("&quot;"); break;
        case U'\'': out += QStringLiteral("&apos;"); break;
        default:
            if (allowedInXml(c))
                out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

QByteArray UsageXmlBytes(const core::UsageStats &s, const QString &providerShortName, const QString &dt,
                         const core::LangTexts &t) {
    const QString tab = QStringLiteral("\t");
    QStringList lines;
    lines << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    lines << QStringLiteral("<Vondrel>");
    lines << tab + QStringLiteral("<Statistics>");
    lines << tab + QStringLiteral("<Provider>");
    lines << tab + tab + QStringLiteral("<Name>") + XmlEscaped(providerShortName) + QStringLiteral("</Name>");
    lines << tab + QStringLiteral("</Provider>");

    auto block = [&](const QString &label, const QString &value, const QString &max) {
        // The label serves as both ID and Name, so the ID changes with the language texts.
        const QString l = XmlEscaped(label);
        lines << tab + QStringLiteral("<Stats>");
        lines << tab + tab + QStringLiteral("<ID>") + l + QStringLiteral("</ID>");
        lines << tab + tab + QStringLiteral("<Name>") + l + QStringLiteral("</Name>");
        lines << tab + tab + QStringLiteral("<Value>") + XmlEscaped(value) + QStringLiteral("</Value>");
        lines << tab + tab + QStringLiteral("<Max>") + XmlEscaped(max) + QStringLiteral("</Max>");
        lines << tab + QStringLiteral("</Stats>");
    };
    // Written as the maximum where the display type takes no limit from the statistics.
    const QString none = QStringLiteral("-1");
    // The type is compared as text. One that matches no branch, such as "1" or "8", adds no block,
    // and the file then holds just the provider.
    if (dt == QLatin1String("0") || dt == QLatin1String("6")) {
        block(t.TxtTotal, s.UsedTotal, s.MaxTotal);
    } else if (dt == QLatin1String("2")) {
        block(t.TxtTotal, s.UsedTotal, s.MaxTotal);
        block(t.TxtPack, s.UsedPack, QStringLiteral("5120"));
    } else if (dt == QLatin1String("3") || dt == QLatin1String("7")) {
        block(t.TxtTotal, s.UsedTotal, none);
    } else if (dt == QLatin1String("4")) {
        block(t.TxtTotal, s.UsedTotal, none);
        block(t.TxtUpstream, s.UsedUpstream, none);
    } else if (dt == QLatin1String("5")) {
        block(t.TxtTotal, s.UsedTotal, none);
        block(t.TxtUpload, s.UsedUpstream, s.MaxUpstream);
    } else if (dt == QLatin1String("9")) {
        block(t.TxtDownload, s.UsedDownstream, s.MaxDownstream);
    }

    lines << tab + QStringLiteral("</Statistics>");
    lines << QStringLiteral("</Vondrel>");
    const QString crlf = QStringLiteral("\r\n");
    // join puts line ends only between lines, so the last line gets its own.
    return (lines.join(crlf) + crlf).toUtf8();
}

QString UsageXmlPath() { return core::DataFolder() + QLatin1Char('/') + QString::fromLatin1(kUsageXmlName); }

bool WriteUsageXml(const QByteArray &bytes, const QString &path) {
    // Written beside and renamed into place in its folder, which is reached
    // without following a link: a link at the path is replaced.
    const QFileInfo file(path);
    const platform::OwnFolder folder = platform::OwnFolder::openPath(file.absolutePath(), nullptr, false);
    // Mode 0644 lets other users' programs read the file, while only its owner can write it.
    return folder.replaceFile(file.fileName(), bytes, 0644);
}

} // namespace mainwindow
