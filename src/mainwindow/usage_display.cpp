/*
 * Turns the stored usage figures of an account into what the user reads: the details table, the
 * usage bars, the note line and the text summary. DeriveDisplayType picks a display type code from
 * the provider's rule and the figures; ComputeLabels and AccountSummaryText then choose their rows
 * by that code, while ComputePowerBar goes by the provider's own bar settings instead. The
 * functions touch no window and return plain values. A label left without a value means that the
 * label on screen keeps what it holds, which differs from an empty text that clears it.
 */
#include "mainwindow/usage_display.h"

#include "base/values.h"
#include "core/provider_catalogue.h"
#include "core/utils.h"

#include <QStringList>
#include <cmath>

namespace mainwindow {

namespace {

// The blank is part of the constant, so amounts are joined to it directly.
const QString kEuro = QStringLiteral(" \u20AC");

// a minus b, both read strictly; nullopt when either is no number.
std::optional<double> diff(const QString &a, const QString &b) {
    const auto x = vb::StoredNumber(a);
    const auto y = vb::StoredNumber(b);
    if (!x || !y)
        return std::nullopt;
    const double d = *x - *y;
    // Two finite numbers can still overflow when subtracted; such a result is treated like a
    // missing figure.
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

// The fee of a provider's fee table for a limit's text: the entry for that
// text, else the last (any other text); nullptr without a table.
const core::SubscriptionFee *FeeFor(const core::ProviderDescriptor *provider, const QString &maxTotal) {
    if (!provider || provider->fees.empty())
        return nullptr;
    // The first match wins, and an entry without maxTotal matches any text, so entries placed
    // after it are not reached. The result points into the provider's own table.
    for (const core::SubscriptionFee &fee : provider->fees)
        if (!fee.maxTotal || maxTotal == QLatin1String(fee.maxTotal))
            return &fee;
    return &provider->fees.back();
}

// The size text of a stored figure in the details unit (GB, MB, or no
// unit at all for a stored unit that is neither: an empty text).
QString fs(const QString &stored, std::optional<bool> gigabytes) {
    return core::FormatSize(stored, core::SizeUnit(gigabytes));
}

// The size text of a computed figure, handed to FormatSize in the kept form
// as a stored one is.
QString fsValue(double value, std::optional<bool> gigabytes) { return fs(vb::InvariantText(value), gigabytes); }

} // namespace

// ---- Display type ------------------------------------------------------------

DisplayTypeInfo DeriveDisplayType(const QString &key, const core::UsageStats &stats, const QString &previousType) {
    // An unknown provider, or one whose rule has no code, keeps the previous type and leaves the
    // pack and web space flags at their defaults.
    DisplayTypeInfo r;
    r.DisplayType = previousType;
    const core::ProviderDescriptor *p = core::ProviderDescriptorOf(key);
    if (!p || !p->displayType.code)
        return r;
    const core::DisplayTypeRule &rule = p->displayType;
    const bool limitKnown = vb::Val(stats.MaxTotal) > 0;
    // The alternative code applies only when the rule has one and MaxTotal is not above 0. A rule
    // without it uses its normal code whether or not a limit is known.
    r.DisplayType = QString::fromLatin1(rule.codeWithoutLimit && !limitKnown ? rule.codeWithoutLimit : rule.code);
    // Runs after the limit test and overrides it: with packDecides, a UsedPack of "350" gives type
    // "2" whatever code was chosen above, while "0" keeps that code.
    if (rule.packDecides) {
        // A pack figure that is no number counts as a pack in use.
        const auto pack = vb::StoredNumber(stats.UsedPack);
        if (!pack || *pack > 0)
            r.DisplayType = QStringLiteral("2");
    }
    r.HasPack = p->hasPack;
    r.HasWebSpace = p->hasWebSpace;
    return r;
}

// ---- Labels ----------------------------------------------------------------------

UsageLabels ComputeLabels(const core::UsageStats &s, const core::SettingsValues &settings,
                          const DisplayTypeInfo &type, const core::LangTexts &t) {
    // The table is filled by display type first, then colours and the billing period are laid over
    // it. The period step must come last, as it replaces row 1 and its colour.
    UsageLabels out;
    // FormatSize's unit: "0" MB, "1" GB, any other text no size text.
    const std::optional<bool> unit = settings.exactFlag(core::setting::DetailsSize);
    const QString colon = QStringLiteral(": ");
    // The logged total stands in for the provider's total only when the setting is on and the
    // provider has packs. It feeds the used and left figures of types "0" and "2" and the colour
    // test further down, so those agree with each other.
    const QString T = (settings.flag(core::setting::ShowLogTotal) && type.HasPack) ? s.LogTotal : s.UsedTotal;

    auto cap = [](const QString &text) { return text + QLatin1Char(':'); };
    auto used = [&](const QString &x) { return t.TxtUsed + colon + fs(x, unit); };
    // The remainder may be negative: a limit of 5000 with 5200 used passes on -200. If either text
    // is no number, the result is no value instead of an empty text.
    auto left = [&](const QString &a, const QString &b) -> LabelText {
        const auto d = diff(a, b);
        if (!d)
            return std::nullopt;
        return t.TxtLeft + colon + fsValue(*d, unit);
    };
    const QString empty;

    // 1. Web space, always in MB.
    if (type.HasWebSpace) {
        WebSpaceLabels w;
        // This is FormatSize's unit text for MB, passed in place of the details unit so that the
        // user's size setting does not affect web space.
        const QString mb = QStringLiteral("0");
        w.lblSite = QStringLiteral("Site: ") + s.SiteURL;
        w.lblSiteMax = cap(t.TxtTotal);
        w.lblSiteMaxMB = core::FormatSize(s.SiteMax, mb);
        w.lblSiteUsed = t.TxtUsed + colon + core::FormatSize(s.SiteUsed, mb);
        // Without two readable figures lblSiteLeft is not assigned, while the other web space
        // labels are still filled.
        if (const auto d = diff(s.SiteMax, s.SiteUsed))
            w.lblSiteLeft = t.TxtLeft + colon + core::FormatSize(vb::InvariantText(*d), mb);
        out.webSpace = w;
    }

    // 2. Details table by display type.
    const core::ProviderDescriptor *provider = core::ProviderDescriptorOf(settings.ProviderKey);
    DetailsRow &r0 = out.row[0];
    DetailsRow &r1 = out.row[1];
    const QString &dt = type.DisplayType;
    if (dt == QLatin1String("0")) {
        // The four fields of a row are, in order, caption, maximum, used and left. Row 1 is only
        // hidden here; its labels get no new text.
        r0 = {cap(t.TxtTotal), fs(s.MaxTotal, unit), used(T), left(s.MaxTotal, T)};
        out.row1Visible = false;
    } else if (dt == QLatin1String("2")) {
        r0 = {cap(t.TxtTotal), fs(s.MaxTotal, unit), used(T), left(s.MaxTotal, T)};
        r1 = {cap(t.TxtPack), fs(s.MaxPack, unit), used(s.UsedPack), left(s.MaxPack, s.UsedPack)};
        out.row1Visible = true;
    } else if (dt == QLatin1String("3")) {
        // Without a limit to compare with, the used total goes into the maximum column, and the
        // used and left columns are cleared.
        r0 = {cap(t.TxtTotal), fs(s.UsedTotal, unit), empty, empty};
        r1 = {cap(t.TxtUpstream), fs(s.UsedUpstream, unit), empty, empty};
        out.row1Visible = false;
    } else if (dt == QLatin1String("4")) {
        // The download share is derived, not stored: 900 in total with 200 upstream gives 700
        // down. It sits in the used column and the upload in the left column, so this type has no
        // remainder.
        LabelText down;
        if (const auto d = diff(s.UsedTotal, s.UsedUpstream))
            down = QStringLiteral("Down: ") + fsValue(*d, unit);
        r0 = {cap(t.TxtTotal), fs(s.UsedTotal, unit), down, QStringLiteral("Up: ") + fs(s.UsedUpstream, unit)};
        r1 = {empty, empty, empty, empty};
        out.row1Visible = false;
    } else if (dt == QLatin1String("5")) {
        r0 = {cap(t.TxtTotal), fs(s.UsedTotal, unit), empty, empty};
        // Only the upload has a limit in this type, so the remainder appears in row 1 while row 0
        // shows the used total alone.
        r1 = {cap(t.TxtUpload), fs(s.MaxUpstream, unit), used(s.UsedUpstream), left(s.MaxUpstream, s.UsedUpstream)};
        out.row1Visible = true;
    } else if (dt == QLatin1String("6")) {
        r0 = {cap(t.TxtTotal), fs(s.MaxTotal, unit), used(s.UsedTotal), left(s.MaxTotal, s.UsedTotal)};
        // The subscription fee follows from the limit's text, by the
        // provider's fee table; without one the price row stays as it is.
        if (const core::SubscriptionFee *fee = FeeFor(provider, s.MaxTotal)) {
            // Price holds the extra charges and the fee is added to it: a price of 4.50 and a fee
            // of 20 show 24.50. When Price is no number the total gets no value, but the other
            // columns of the row are still set.
            LabelText total;
            if (const auto price = vb::StoredNumber(s.Price))
                total = vb::NumText(vb::Round(*price + fee->euro, 2)) + kEuro;
            r1 = {cap(t.TxtPrice), total, QStringLiteral("Abo: ") + QLatin1String(fee->shown) + kEuro,
                  QStringLiteral("Extra: ") + vb::ShownNumber(s.Price) + kEuro};
            out.row1Visible = true;
        }
    } else if (dt == QLatin1String("7")) {
        r0 = {cap(t.TxtTotal), fs(s.UsedTotal, unit), empty, empty};
        r1 = {cap(t.TxtPrice), vb::ShownNumber(s.Price) + kEuro, empty, empty};
        out.row1Visible = true;
    } else if (dt == QLatin1String("9")) {
        // The single row compares downstream figures; row 1 is cleared as well as hidden, so no
        // text of an earlier type stays in it.
        r0 = {cap(t.TxtDownload), fs(s.MaxDownstream, unit), used(s.UsedDownstream),
              left(s.MaxDownstream, s.UsedDownstream)};
        r1 = {empty, empty, empty, empty};
        out.row1Visible = false;
    }
    // Any other code (none yet): the table stays as it is.

    // 3. Colours of the remaining figures: the total and upstream tests hold
    // whatever the rows show.
    if (dt == QLatin1String("4")) {
        // In this type the left column carries the upload figure, so a red colour for an exceeded
        // limit would make no sense there.
        out.leftColor[0] = kColorButtonText;
        out.leftColor[1] = kColorButtonText;
    } else {
        // Red needs a remainder below zero: 5000 minus 5200 is red, and a limit used up exactly
        // keeps the normal colour.
        out.leftColor[0] = (vb::Val(s.MaxTotal) - vb::Val(T) < 0) ? kColorRed : kColorButtonText;
        out.leftColor[1] = (vb::Val(s.MaxUpstream) - vb::Val(s.UsedUpstream) < 0) ? kColorRed : kColorButtonText;
    }

    // 4. Billing period in row 1.
    if (provider && provider->billingPeriod) {
        // Row 1 now shows days, whatever the display type put there. With a period of 30 and day
        // 12 the maximum is 30, the used figure 12 and the remainder 18. The colour is reset
        // because the upstream test above says nothing about days.
        const QString days = QLatin1Char(' ') + t.TxtDays;
        r1.details = cap(t.TxtPeriod);
        r1.max = vb::ShownNumber(s.Period) + days;
        r1.used = t.TxtUsed + colon + vb::ShownNumber(s.PeriodDay) + days;
        // A period that is no number leaves whatever the label holds.
        if (const auto d = diff(s.Period, s.PeriodDay))
            r1.left = t.TxtLeft + colon + vb::NumText(*d) + days;
        out.row1Visible = true;
        out.leftColor[1] = kColorButtonText;
    }

    // 5. Date of the figures, unless the account was never fetched.
    if (s.Date != QLatin1String(core::kNeverFetchedDate))
        out.statusDate = s.Date;

    // 6. Link items: the stored texts unchanged.
    out.linkItems = {
        {QStringLiteral("DDEProviderType"), type.DisplayType},
        {QStringLiteral("DDEProvider"), settings.ProviderShortName},
        {QStringLiteral("DDEAccount"), settings.Login},
        {QStringLiteral("DDEUsedTotal"), s.UsedTotal},
        {QStringLiteral("DDEUsedUpstream"), s.UsedUpstream},
        {QStringLiteral("DDETotal"), s.Total},
        {QStringLiteral("DDEUpstream"), s.Upstream},
        {QStringLiteral("DDEPack"), s.Pack},
        {QStringLiteral("DDEDate"), s.Date},
        {QStringLiteral("DDEMaxTotal"), s.MaxTotal},
        {QStringLiteral("DDEMaxUpstream"), s.MaxUpstream},
        {QStringLiteral("DDEPacks"), s.Packs},
        {QStringLiteral("DDEUsedPack"), s.UsedPack},
        {QStringLiteral("DDEVersion"), QString::fromLatin1(kLinkVersion)},
        {QStringLiteral("DDELogTotal"), s.LogTotal},
        {QStringLiteral("DDESiteURL"), s.SiteURL},
        {QStringLiteral("DDESiteMax"), s.SiteMax},
        {QStringLiteral("DDESiteUsed"), s.SiteUsed},
        {QStringLiteral("DDESiteDate"), s.SiteDate},
        {QStringLiteral("DDEMaxDownstream"), s.MaxDownstream},
        {QStringLiteral("DDEUsedDownstream"), s.UsedDownstream},
        {QStringLiteral("DDEDownstream"), s.Downstream},
    };
    return out;
}

// ---- Usage bars ------------------------------------------------------------------

PowerBars ComputePowerBar(const core::UsageStats &s, const QString &key, const core::LangTexts &t) {
    // A provider that is not in the catalogue gets the total and upstream captions, no note and a
    // hidden second row. Both rows are computed even when the second stays hidden.
    PowerBars out;
    std::optional<QString> value[2];

    const core::ProviderDescriptor *provider = core::ProviderDescriptorOf(key);

    // 1. Captions and the field of each row.
    switch (provider ? provider->bars : core::UsageBars::TotalUpstream) {
    case core::UsageBars::TotalPack:
        out.row[0].caption = t.TxtTotal;
        out.row[1].caption = t.TxtPack;
        value[0] = s.Total;
        value[1] = s.Pack;
        break;
    case core::UsageBars::TotalPeriod:
        out.row[0].caption = t.TxtTotal;
        out.row[1].caption = t.TxtPeriod;
        value[0] = s.Total;
        value[1] = s.PeriodPercentage;
        break;
    case core::UsageBars::Upload:
        out.row[0].caption = t.TxtUpload;
        out.row[1].caption = t.TxtUpload;
        value[0] = s.Upstream;
        value[1] = s.Pack;
        break;
    case core::UsageBars::Download:
        out.row[0].caption = t.TxtDownload;
        // Row 1 gets no field here, so the loop below takes it as 0.
        value[0] = s.Downstream;
        break;
    case core::UsageBars::TotalUpstream:
        out.row[0].caption = t.TxtTotal;
        out.row[1].caption = t.TxtUpstream;
        value[0] = s.Total;
        value[1] = s.Upstream;
        break;
    }

    // 2. Percentage captions and bar positions.
    for (int i = 0; i < 2; ++i) {
        // The caption shows the figure as it is and only the bar is limited: 130 reads "130 %"
        // with the bar at kMaximum. A figure of -5 reads "-5 %" and gives the bar no position.
        const double v = value[i] ? vb::Val(*value[i]) : 0.0;
        out.row[i].percentage = vb::NumText(v) + QStringLiteral(" %");
        if (v > 100)
            out.row[i].value = PowerBars::kMaximum;
        else if (v >= 0)
            out.row[i].value = vb::ToLong(v).value_or(0);
        // A negative value is no bar position: the bar keeps its own.
    }

    // 3. Note line.
    auto strict = [](const QString &text) { return vb::StoredNumber(text).value_or(0.0); };
    switch (provider ? provider->note : core::NoteLine::None) {
    case core::NoteLine::SmallbandUntil:
        // Both conditions must hold: the total is above 100 percent, and SmallDate reads as more
        // than 0. A total of exactly 100, or one that is no number, gives no note.
        if (strict(s.Total) > 100 && vb::Val(s.SmallDate) > 0) {
            out.note = t.TxtSmallbandUntil + s.SmallDate;
            out.noteVisible = true;
        }
        break;
    case core::NoteLine::UnusedPacks:
        // A count that is no number is taken as 0, so the note stays hidden.
        if (strict(s.Packs) > 0) {
            out.note = t.TxtYouHave + vb::ShownNumber(s.Packs) + t.TxtUnusedVolumePacks;
            out.noteVisible = true;
        }
        break;
    case core::NoteLine::None:
        break;
    }

    // 4. The second row.
    switch (provider ? provider->secondBar : core::SecondBar::Hidden) {
    // Visibility is set last and apart from the captions, so a row's text does not depend on
    // whether it is shown.
    case core::SecondBar::Shown:
        out.row[1].visible = true;
        break;
    case core::SecondBar::WhilePackUsed:
        out.row[1].visible = vb::Val(s.UsedPack) > 0;
        break;
    case core::SecondBar::Hidden:
        out.row[1].visible = false;
        break;
    }
    return out;
}

// ---- Account summary ------------------------------------------------------------

QString AccountSummaryText(bool withHeader, const core::UsageStats &s, const QString &providerShortName,
                           const QString &dt, const core::LangTexts &t) {
    // Builds one line per figure of the display type. Sizes appear in MB whatever the details unit
    // is, and the total is UsedTotal even where the table shows the logged one. An unknown type
    // yields no lines.
    const QString sp = QStringLiteral(" ");
    const QString mb = QStringLiteral(" MB");
    auto plain = [&](const QString &text, const QString &used) {
        return text + sp + t.TxtUsed + sp + vb::ShownNumber(used) + mb;
    };
    // The percentage is the stored one, not worked out from the two sizes: used 1200, maximum 5000
    // and percentage 24 end in "(24 %)". No blanks are added around TxtFromInfix, so that text has
    // to bring its own.
    auto limited = [&](const QString &text, const QString &used, const QString &max, const QString &pct) {
        return text + sp + t.TxtUsed + sp + vb::ShownNumber(used) + mb + t.TxtFromInfix + vb::ShownNumber(max) +
               QStringLiteral(" MB (") + vb::ShownNumber(pct) + QStringLiteral(" %)");
    };

    QStringList lines;
    // Type "6" shares the plain limit line; its fee and price do not appear in the summary.
    if (dt == QLatin1String("0") || dt == QLatin1String("6")) {
        lines << limited(t.TxtTotal, s.UsedTotal, s.MaxTotal, s.Total);
    } else if (dt == QLatin1String("2")) {
        lines << t.TxtTotal + sp + t.TxtUsed + sp + vb::ShownNumber(s.UsedTotal) + QStringLiteral(" MB From ") +
                     vb::ShownNumber(s.MaxTotal) + QStringLiteral(" MB (") + vb::ShownNumber(s.Total) + QStringLiteral(" %)");
        lines << t.TxtPack + sp + t.TxtUsed + sp + vb::ShownNumber(s.UsedPack) + mb + t.TxtFromInfix +
                     QStringLiteral(" 5120 MB (") + vb::ShownNumber(s.Pack) + QStringLiteral(" %)");
    } else if (dt == QLatin1String("3") || dt == QLatin1String("7")) {
        lines << plain(t.TxtTotal, s.UsedTotal);
    } else if (dt == QLatin1String("4")) {
        lines << plain(t.TxtTotal, s.UsedTotal) << plain(t.TxtUpstream, s.UsedUpstream);
    } else if (dt == QLatin1String("5")) {
        lines << plain(t.TxtTotal, s.UsedTotal) << limited(t.TxtUpload, s.UsedUpstream, s.MaxUpstream, s.Upstream);
    } else if (dt == QLatin1String("9")) {
        lines << limited(t.TxtDownload, s.UsedDownstream, s.MaxDownstream, s.Downstream);
    }

    const QString crlf = QStringLiteral("\r\n");
    QString text;
    // The header brings its own line break, while join puts breaks only between lines. The text
    // thus ends without one, unless a header stands alone because the type gave no lines.
    if (withHeader)
        text = UsageBalloonTitle(s, providerShortName, t) + crlf;
    return text + lines.join(crlf);
}

// Also serves as the header line of AccountSummaryText. The date is the stored text, not
// reformatted, and TxtStatisticsUpTo must carry the blanks on both sides.
QString UsageBalloonTitle(const core::UsageStats &s, const QString &providerShortName, const core::LangTexts &t) {
    // An account never fetched has no date to name: the provider alone.
    if (s.Date == QLatin1String(core::kNeverFetchedDate))
        return providerShortName;
    return providerShortName + t.TxtStatisticsUpTo + s.Date;
}

} // namespace mainwindow
