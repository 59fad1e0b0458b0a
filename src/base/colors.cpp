/*
 * Turns stored colour numbers into QColor values and back, and twips into pixels. A stored text
 * goes through ParseColorText to an integer, and ColorFromLong then either splits that integer
 * into its three bytes or, when bit 31 is set, asks SystemColor for the palette's colour. The
 * result of a system colour thus depends on the palette passed in, so the integer has to be kept
 * if the colour should follow a later palette.
 */
#include "base/colors.h"

#include "base/values.h"

namespace vb {

// Several indexes share one role (2, 13, 27 and 29 all give the active Highlight), so a colour
// cannot be traced back to its index.
std::optional<QColor> SystemColor(int index, const QPalette &palette) {
    using R = QPalette::ColorRole;
    const QPalette &p = palette;
    switch (index) {
    case 0: return p.color(QPalette::Active, R::Mid);             // scroll bar
    case 1: return p.color(QPalette::Active, R::Dark);            // desktop
    case 2: return p.color(QPalette::Active, R::Highlight);       // active caption
    case 3: return p.color(QPalette::Inactive, R::Highlight);     // inactive caption
    case 4: return p.color(QPalette::Active, R::Window);          // menu
    case 5: return p.color(QPalette::Active, R::Base);            // window background
    case 6: return p.color(QPalette::Active, R::Shadow);          // window frame
    case 7: return p.color(QPalette::Active, R::WindowText);      // menu text
    case 8: return p.color(QPalette::Active, R::Text);            // window text
    case 9: return p.color(QPalette::Active, R::HighlightedText); // caption text
    case 10: return p.color(QPalette::Active, R::Window);         // active border
    case 11: return p.color(QPalette::Inactive, R::Window);       // inactive border
    case 12: return p.color(QPalette::Active, R::Dark);           // application workspace
    case 13: return p.color(QPalette::Active, R::Highlight);      // highlight
    case 14: return p.color(QPalette::Active, R::HighlightedText);// highlighted text
    case 15: return p.color(QPalette::Active, R::Button);         // button face
    case 16: return p.color(QPalette::Active, R::Dark);           // button shadow
    case 17: return p.color(QPalette::Disabled, R::Text);         // grey text
    case 18: return p.color(QPalette::Active, R::ButtonText);     // button text
    case 19: return p.color(QPalette::Inactive, R::HighlightedText); // inactive caption text
    case 20: return p.color(QPalette::Active, R::Light);          // button highlight
    case 21: return p.color(QPalette::Active, R::Shadow);         // 3D dark shadow
    case 22: return p.color(QPalette::Active, R::Midlight);       // 3D light
    case 23: return p.color(QPalette::Active, R::ToolTipText);    // tooltip text
    case 24: return p.color(QPalette::Active, R::ToolTipBase);    // tooltip background
    case 25: return p.color(QPalette::Active, R::Window);
    case 26: return p.color(QPalette::Active, R::Link);           // hot-tracked item
    case 27: return p.color(QPalette::Active, R::Highlight);      // gradient active caption
    case 28: return p.color(QPalette::Inactive, R::Highlight);    // gradient inactive caption
    case 29: return p.color(QPalette::Active, R::Highlight);      // menu highlight
    case 30: return p.color(QPalette::Active, R::Window);         // menu bar
    default: return std::nullopt;
    }
}

QColor ColorFromLong(int64_t value, const QPalette &palette) {
    // The cut to 32 bits makes the signed and unsigned spellings equal: -2147483633 and 2147483663
    // are both 0x8000000F, system colour 15.
    const uint32_t v = static_cast<uint32_t>(value);
    if (v & 0x80000000u) {
        if (auto c = SystemColor(static_cast<int>(v & 0x00FFFFFFu), palette))
            return *c;
        // An index beyond the table still has to give a usable colour, so it shows as black.
        return QColor(Qt::black);
    }
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// Alpha is dropped, and a system colour comes back as the plain colour it had at that moment.
int64_t LongFromColor(const QColor &color) { return RGB(color.red(), color.green(), color.blue()); }

std::optional<int64_t> ParseColorText(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (t.startsWith(QStringLiteral("&H"), Qt::CaseInsensitive)) {
        QString digits = t.mid(2);
        if (digits.endsWith(u'&'))
            digits.chop(1);
        bool ok = false;
        const qulonglong v = digits.toULongLong(&ok, 16);
        // Hexadecimal is limited to 32 bits and stays positive here: &H8000000F& gives 2147483663,
        // which ColorFromLong reads as a system colour.
        if (!ok || v > 0xFFFFFFFFull)
            return std::nullopt;
        return static_cast<int64_t>(v);
    }
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return static_cast<int64_t>(v);
}

// 22 twips are 1.47 pixels and give 1; 23 are 1.53 and give 2.
int64_t TwipsToPixels(int64_t twips) {
    return static_cast<int64_t>(Round(static_cast<double>(twips) / kTwipsPerPixel, 0));
}

} // namespace vb
