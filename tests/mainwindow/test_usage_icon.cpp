// The usage tray icon: tooltips per provider, the values and colour bands, and
// the 16 x 16 pictures checked pixel by pixel against references built here
// from the drawing rules (frame pixels, bar rows, band colours).
#include "mainwindow/usage_tray_icon.h"
#include "support/tempenv.h"
#include "usage_fixture.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>

using namespace mainwindow;
using namespace usagefixture;

namespace {

// Background colour handed to the drawing code; pixels left in it must come out transparent. No
// frame, band or text colour used here equals it, so drawn pixels can be told from background.
const QColor kMask(240, 240, 240);
const QColor kGrey(128, 128, 128), kWhite(255, 255, 255);
// The bands follow the value: 0 to 50 green, 51 to 70 yellow, 71 to 90 orange, and red from 91 up.
const QColor kGreen(0, 255, 0), kYellow(255, 255, 0), kOrange(255, 128, 0), kRed(255, 0, 0);

// A reference picture: every pixel transparent unless set.
struct Ref {
    // Indexed row first, [y][x]. A default-made Ref has no colours set, so Ref() on its own stands
    // for a fully transparent picture.
    std::optional<QColor> px[16][16];
    // Takes x before y, the reverse of the array's order. A later call replaces an earlier one,
    // which the frame builders rely on for their corners. Coordinates must stay within 0..15, as
    // nothing checks them.
    void set(int x, int y, const QColor &c) { px[y][x] = c; }
    // Both ends are included: fill(1, 6, 12, 14, c) paints 6 columns by 3 rows, 18 pixels.
    void fill(int x0, int x1, int y0, int y1, const QColor &c) {
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                set(x, y, c);
    }
};

// Differences between a picture and its reference, as readable text.
std::string compare(const QImage &got, const Ref &want) {
    // Checked first because the loops below read all 16 x 16 positions, which a smaller picture
    // would not have.
    if (got.size() != QSize(16, 16))
        return "size " + std::to_string(got.width()) + "x" + std::to_string(got.height());
    std::string diffs;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb p = got.pixel(x, y);
            const auto &w = want.px[y][x];
            // A set pixel must be fully opaque and match in colour. An unset one needs only alpha
            // 0; whatever colour lies under the transparency is ignored.
            const bool ok = w ? (qAlpha(p) == 255 && QColor::fromRgb(p).rgb() == w->rgb()) : qAlpha(p) == 0;
            // Stops adding entries once the text reaches 400 characters, so a wholly wrong picture
            // still gives a readable message. The last entry is written in full and may run a
            // little past that.
            if (!ok && diffs.size() < 400)
                diffs += QStringLiteral("(%1,%2) got %3 want %4; ")
                             .arg(x)
                             .arg(y)
                             .arg(QColor::fromRgba(p).name(QColor::HexArgb), w ? w->name() : QStringLiteral("transparent"))
                             .toStdString();
        }
    // Empty means equal. Callers compare the result with "" so that a failing test prints the
    // differing pixels.
    return diffs;
}

// The single bar's frame: top row grey, bottom row white, left column grey,
// right column white, each drawn over the one before.
Ref singleFrame() {
    Ref r;
    // The frame spans columns 2 to 13, which leaves columns 0, 1, 14 and 15 transparent and
    // columns 3 to 12 for the bar.
    r.fill(2, 13, 0, 0, kGrey);
    r.fill(2, 13, 15, 15, kWhite);
    // Must follow the bottom row: it turns the corner (2,15) from white to grey. In the same way
    // the right column, drawn last, turns (13,0) white.
    r.fill(2, 2, 0, 15, kGrey);
    r.fill(13, 13, 0, 15, kWhite);
    return r;
}

// The double frame: for each i the top, bottom, left, right and middle pixels
// in turn, then the grey column 8 down to row 14.
Ref doubleFrame() {
    Ref r;
    // The pixels are set in turn for each i, not line by line, and that decides the crossings.
    // (15,0) becomes white at i = 0 but grey again at i = 15, when the top row reaches it; (7,0)
    // likewise ends grey at i = 7. Drawing whole lines one after another would leave both white.
    for (int i = 0; i <= 15; ++i) {
        r.set(i, 0, kGrey);
        r.set(i, 15, kWhite);
        r.set(0, i, kGrey);
        r.set(15, i, kWhite);
        r.set(7, i, kWhite);
    }
    // Stops at row 14 so that the bottom row keeps its white pixel at (8,15). The bars then have
    // columns 1 to 6 and 9 to 14.
    r.fill(8, 8, 0, 14, kGrey);
    return r;
}

// First filled row of a value (16: none), worked out by hand from
// top = 15 - value / 100 * 14 with halves to even.
struct BarRow {
    int value;
    QColor colour;
    // The bar runs from this row down to row 14. A value of 0 gives 15, which is the frame's
    // bottom row, so no bar is painted.
    int firstRow;
};
// The halves show the rounding: 25 gives 15 - 3.5 = 11.5, so row 12, and 75 gives 15 - 10.5 = 4.5,
// so row 4. Values above 100 are drawn as 100, whose bar starts at row 1. Pairs such as 50 and 51
// share a row and differ only in colour.
const BarRow kBarRows[] = {
    {0, kGreen, 15},  {4, kGreen, 14},   {25, kGreen, 12},  {50, kGreen, 8},   {51, kYellow, 8},
    {70, kYellow, 5}, {71, kOrange, 5},  {75, kOrange, 4},  {90, kOrange, 2},  {91, kRed, 2},
    {100, kRed, 1},   {150, kRed, 1},    {99999, kRed, 1},
};

// Tests each band limit from both sides. A negative value has no band at all, hence std::nullopt
// and not a colour.
TEST(UsageTrayIcon, BandEdges) {
    const struct {
        int value;
        std::optional<QColor> colour;
    } cases[] = {{0, kGreen},   {50, kGreen},   {51, kYellow}, {70, kYellow}, {71, kOrange},
                 {90, kOrange}, {91, kRed},     {100, kRed},   {250, kRed},   {-1, std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(UsageBandColor(c.value), c.colour) << c.value;
}

TEST(UsageTrayIcon, SingleBarPixelsForEachValue) {
    for (const auto &row : kBarRows) {
        core::UsageStats s = Stats();
        // Set as text, since the statistics hold strings; the value thus passes through the number
        // reading as well as the drawing.
        s.Total = QString::number(row.value);
        // The leading false means that no update is running; with true the figures give way to the
        // updating text and the program's icon.
        const UsageTrayIcon icon = ComputeTrayIcon(false, s, Settings("Scarlet"), English(), kMask);
        // An assertion, not an expectation: the pixel comparison makes sense only for a drawn
        // picture. A failure ends the whole test, including the remaining rows.
        ASSERT_EQ(icon.picture.kind, TrayPicture::Image) << row.value;
        Ref want = singleFrame();
        if (row.firstRow <= 14)
            want.fill(3, 12, row.firstRow, 14, row.colour);
        EXPECT_EQ(compare(icon.picture.image, want), "") << "value " << row.value;
    }
    // The frame's corners as the drawing order leaves them.
    const QImage img = DrawUsageTrayIcon(0, kGreen, 1, "&H0", kMask).image;
    // Grey because the left column is drawn after the bottom row; the next line's corner is white
    // because the right column comes last.
    EXPECT_EQ(QColor(img.pixel(2, 15)), kGrey);
    EXPECT_EQ(QColor(img.pixel(13, 0)), kWhite);
    // With a value of 0 the inside of the frame has no bar and must be see-through, like the area
    // outside it.
    EXPECT_EQ(qAlpha(img.pixel(7, 7)), 0);
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
}

TEST(UsageTrayIcon, DoubleBarPixels) {
    core::UsageStats s = Stats();
    s.Total = "25";
    s.PeriodPercentage = "75";
    core::SettingsValues st = Settings("Zeelandnet");
    // The settings are text too; "1" switches the second bar on.
    st.TrayDouble = "1";
    const UsageTrayIcon icon = ComputeTrayIcon(false, s, st, English(), kMask);
    ASSERT_EQ(icon.picture.kind, TrayPicture::Image);
    EXPECT_EQ(icon.value1, 25);
    EXPECT_EQ(icon.value2, 75);
    Ref want = doubleFrame();
    // 25 starts at row 12 and 75 at row 4, each bar taking the colour of its own value: green on
    // the left, orange on the right.
    want.fill(1, 6, 12, 14, kGreen);
    want.fill(9, 14, 4, 14, kOrange);
    EXPECT_EQ(compare(icon.picture.image, want), "");
    // Spots named by the drawing order.
    const QImage &img = icon.picture.image;
    // Grey here, although the single frame's top right corner is white: the top row's last pixel
    // is set after the right column's first.
    EXPECT_EQ(QColor(img.pixel(15, 0)), kGrey);
    EXPECT_EQ(QColor(img.pixel(7, 0)), kGrey);
    EXPECT_EQ(QColor(img.pixel(8, 15)), kWhite);

    // Both over the limit: full bars, drawn as 100.
    s.Total = "250";
    // One step over the limit must look the same as far over it: both bars fill rows 1 to 14 in
    // red.
    s.PeriodPercentage = "101";
    Ref full = doubleFrame();
    full.fill(1, 6, 1, 14, kRed);
    full.fill(9, 14, 1, 14, kRed);
    EXPECT_EQ(compare(ComputeTrayIcon(false, s, st, English(), kMask).picture.image, full), "");
}

// A negative second value costs only its own bar; the frame and the left bar are still drawn. A
// negative first value, by contrast, keeps the old picture altogether.
TEST(UsageTrayIcon, DoubleWithANegativeSecondValueHasAnEmptyRightBar) {
    core::UsageStats s = Stats();
    s.Total = "40";
    s.Upstream = "-10";
    core::SettingsValues st = Settings("Telenet");
    st.TrayDouble = "1";
    const UsageTrayIcon icon = ComputeTrayIcon(false, s, st, English(), kMask);
    Ref want = doubleFrame();
    want.fill(1, 6, 9, 14, kGreen);   // 15 - 5.6 = 9.4 -> 9
    EXPECT_EQ(compare(icon.picture.image, want), "");
}

// Checks which figures are chosen, which kind of picture results and whether it has one bar or
// two, without comparing every pixel.
TEST(UsageTrayIcon, WhichPictureAndValuesByProviderAndSettings) {
    using Kind = TrayPicture::Kind;
    const struct {
        const char *name;
        const char *key;
        std::function<void(core::UsageStats &, core::SettingsValues &)> tweak;
        // The second value can be set without being drawn: plain Telenet reports 12 and 30 but
        // shows one bar. Where upload is shown alone, it moves into the first value and the second
        // is 0.
        int v1, v2;
        Kind kind;
        // Looked at only when the kind is Image; the other kinds have no drawn frame to inspect.
        bool twoBars;   // the picture has the double frame
    } cases[] = {
        {"Telenet: total and upstream, one bar without TrayDouble", "Telenet", [](auto &, auto &) {}, 12, 30,
         Kind::Image, false},
        {"Telenet: upload alone", "Telenet", [](auto &, auto &st) { st.TrayUpload = "1"; }, 30, 0, Kind::Image, false},
        {"Telenet: two bars", "Telenet", [](auto &, auto &st) { st.TrayDouble = "1"; st.TrayUpload = "1"; }, 12, 30,
         Kind::Image, true},
        {"Edpnet upload alone", "Edpnet", [](auto &s, auto &st) { st.TrayUpload = "1"; s.Upstream = "80"; }, 80, 0,
         Kind::Image, false},
        {"Zeelandnet first day of a period: one bar", "Zeelandnet",
         [](auto &s, auto &st) { st.TrayDouble = "1"; s.PeriodPercentage = "0"; }, 12, 0, Kind::Image, false},
        {"Skynet pack in use", "Skynet", [](auto &s, auto &) { s.UsedPack = "100"; s.Total = "100"; s.Pack = "20"; },
         20, 0, Kind::Image, false},
        {"Skynet pack used but total not above 99", "Skynet",
         [](auto &s, auto &) { s.UsedPack = "100"; s.Total = "99"; s.Pack = "20"; }, 99, 0, Kind::Image, false},
        {"Skynet two bars", "Skynet",
         [](auto &s, auto &st) { st.TrayDouble = "1"; s.UsedPack = "100"; s.Total = "100"; s.Pack = "20"; }, 100, 20,
         Kind::Image, true},
        {"Dommel: download", "Dommel", [](auto &, auto &) {}, 40, 0, Kind::Image, false},
        {"Tudelft: upstream", "Tudelft", [](auto &, auto &) {}, 30, 0, Kind::Image, false},
        {"Chello without a limit: the program's icon", "Chello", [](auto &s, auto &) { s.MaxTotal = "0"; }, 12, 0,
         Kind::ProgramIcon, false},
        {"Style 0: the program's icon", "Scarlet", [](auto &, auto &st) { st.TrayIcon = "0"; }, 12, 0,
         Kind::ProgramIcon, false},
        {"Negative first value: the picture stays", "Scarlet", [](auto &s, auto &) { s.Total = "-1"; }, -1, 0,
         Kind::Keep, false},
        {"Negative first value of two: the picture stays", "Yabu",
         [](auto &s, auto &st) { st.TrayDouble = "1"; s.Total = "-1"; }, -1, 39, Kind::Keep, false},
        {"Total that is no number counts 0", "Scarlet", [](auto &s, auto &) { s.Total = "Error"; }, 0, 0, Kind::Image,
         false},
        {"Half rounds to even (45.5)", "Scarlet", [](auto &s, auto &) { s.Total = "45.5"; }, 46, 0, Kind::Image, false},
        {"Half rounds to even (44.5)", "Scarlet", [](auto &s, auto &) { s.Total = "44.5"; }, 44, 0, Kind::Image, false},
        {"Another locale's form reads its leading number", "Scarlet", [](auto &s, auto &) { s.Total = "45,9"; }, 45, 0,
         Kind::Image, false},
        {"Other: no figures of its own", "Other", [](auto &, auto &) {}, 0, 0, Kind::Image, false},
        {"Unknown key", "Foo", [](auto &, auto &) {}, 0, 0, Kind::Image, false},
    };
    for (const auto &c : cases) {
        core::UsageStats s = Stats();
        // Made before the tweak runs, so that a case can override any setting the fixture fills in
        // for its key.
        core::SettingsValues st = Settings(c.key);
        c.tweak(s, st);
        const UsageTrayIcon icon = ComputeTrayIcon(false, s, st, English(), kMask);
        EXPECT_EQ(icon.value1, c.v1) << c.name;
        EXPECT_EQ(icon.value2, c.v2) << c.name;
        EXPECT_EQ(icon.picture.kind, c.kind) << c.name;
        if (c.kind == Kind::Image) {
            // The double frame has a white column 7 and a grey column 8.
            const QImage &img = icon.picture.image;
            // Samples row 5, clear of the frame's top and bottom. In the single frame columns 7
            // and 8 lie inside the bar, where they are transparent or in a band colour, never
            // white beside grey. The alpha is asked for separately because a QColor made from a
            // QRgb drops it.
            const bool twoBars = QColor(img.pixel(7, 5)) == kWhite && QColor(img.pixel(8, 5)) == kGrey &&
                                 qAlpha(img.pixel(7, 5)) == 255;
            EXPECT_EQ(twoBars, c.twoBars) << c.name;
        }
    }
}

// The bar follows the upload, 80 and so orange, while the tooltip goes on showing the total of
// 12%.
TEST(UsageTrayIcon, SingleUploadBarTakesTheUploadBand) {
    core::UsageStats s = Stats();
    s.Upstream = "80";
    core::SettingsValues st = Settings("Telenet");
    st.TrayUpload = "1";
    const UsageTrayIcon icon = ComputeTrayIcon(false, s, st, English(), kMask);
    Ref want = singleFrame();
    want.fill(3, 12, 4, 14, kOrange);   // 15 - 11.2 = 3.8 -> 4
    EXPECT_EQ(compare(icon.picture.image, want), "");
    EXPECT_EQ(icon.tooltip, QString("Total: 12% (1234.5 MB)"));
}

// ---- Tooltips ---------------------------------------------------------------------

TEST(UsageTrayIcon, TooltipPerProvider) {
    // The rows fall into groups: total with percentage, total alone, and texts with a second part
    // for period, pack or upload. For Chello, Chellonl, Solcon, Filternet, Tiscalinl and Tele2 the
    // limit decides: a positive number brings the percentage, while "0", "-1", "abc" and an empty
    // text drop it.
    const struct {
        const char *key;
        const char *maxTotal;
        const char *tooltip;   // nullptr: the tooltip stays; "{.}" the decimal mark
    } cases[] = {
        {"Telenet", "10240", "Total: 12% (1234{.}5 MB)"},
        {"Edpnet", "10240", "Total: 12% (1234{.}5 MB)"},
        {"Skynet", "10240", "Total: 12% (1234{.}5 MB)"},
        {"Scarlet", "10240", "Total: 12% (1234{.}5 MB)"},
        {"Caiway", "10240", "Total: 12% (1234{.}5 MB)"},
        {"Surfadsl", "10240", "Total: 12% (1234{.}5 MB)"},
        {"Cistron", "10240", "Total: 12% (1234{.}5 MB)"},
        {"Hetnet", "10240", "Total: 12% (1234{.}5 MB)"},
        {"Xs4allnl", "10240", "Total: 1234{.}5 MB"},
        {"Mobistar", "10240", "Total: 1234{.}5 MB"},
        {"Fulladsl", "10240", "Total: 1234{.}5 MB"},
        {"Dxadsl", "10240", "Total: 1234{.}5 MB"},
        {"Freedomnet", "10240", "Total: 1234{.}5 MB"},
        {"Speedlinq", "10240", "Total: 1234{.}5 MB"},
        {"Hccnet", "10240", "Total: 1234{.}5 MB"},
        {"Euphony", "10240", "Total: 1234{.}5 MB"},
        {"Dommel", "10240", "Download: 774{.}5 MB"},
        {"Chello", "10240", "Total: 12% (1234{.}5 MB)"},
        {"Chello", "0", "Total: 1234{.}5 MB"},
        {"Chellonl", "-1", "Total: 1234{.}5 MB"},
        {"Solcon", "abc", "Total: 1234{.}5 MB"},
        {"Filternet", "100", "Total: 12% (1234{.}5 MB)"},
        {"Tiscalinl", "", "Total: 1234{.}5 MB"},
        {"Tele2", "250", "Total: 12% (1234{.}5 MB)"},
        {"Zeelandnet", "10240", "Total: 12% (1234{.}5 MB) | Period: 39% (12 / 31)"},
        {"Yabu", "10240", "Total: 12% (1234{.}5 MB) | Period: 39% (12 / 31)"},
        {"Tudelft", "10240", "Total: 1234{.}5 MB | Upload: 30% (460 MB)"},
        {"Belcenter", "10240", "Total: 12% (1234{.}5 MB) | Pack: 0% (0 MB)"},
        {"Other", "10240", "Total: 1234{.}5 MB"},
        {"Foo", "10240", nullptr},
        {"telenet", "10240", nullptr},
    };
    // Repeated per locale because the megabytes are written with the locale's decimal mark.
    for (const QLocale &locale : kLocales) {
        testsupport::ScopedLocale scoped(locale);
        for (const auto &c : cases) {
            core::UsageStats s = Stats();
            s.MaxTotal = c.maxTotal;
            const UsageTrayIcon icon = ComputeTrayIcon(false, s, Settings(c.key), English(), kMask);
            // An unknown key must give no tooltip at all, not an empty one. "telenet" counts as
            // unknown because keys are matched by case.
            const std::optional<QString> want =
                c.tooltip ? std::optional<QString>(Shown(c.tooltip, locale)) : std::nullopt;
            EXPECT_EQ(icon.tooltip, want) << c.key << " " << c.maxTotal << " " << locale.name().toStdString();
        }
    }
}

// The pack part needs both a used pack and a total above 99. The used pack stays at 100
// throughout, so the step from 100 to 99 alone removes the text.
TEST(UsageTrayIcon, SkynetPackTooltipOnlyWhenThePackIsInUse) {
    core::UsageStats s = Stats();
    s.UsedPack = "100";
    s.Total = "100";
    s.Pack = "20";
    EXPECT_EQ(ComputeTrayIcon(false, s, Settings("Skynet"), English(), kMask).tooltip,
              QString("Total: 100% (1234.5 MB) | Pack: 20% (100 MB)"));
    s.Total = "99";
    EXPECT_EQ(ComputeTrayIcon(false, s, Settings("Skynet"), English(), kMask).tooltip,
              QString("Total: 99% (1234.5 MB)"));
}

TEST(UsageTrayIcon, LimitlessProvidersSwitchTheInMemoryStyleToTheProgramIcon) {
    core::UsageStats s = Stats();
    s.MaxTotal = "0";
    const UsageTrayIcon icon = ComputeTrayIcon(false, s, Settings("Tele2"), English(), kMask);
    // The style to switch to is handed back in the result; "0" is the style that selects the
    // program's icon.
    EXPECT_EQ(icon.trayIconSetting, QString("0"));
    EXPECT_EQ(icon.picture.kind, TrayPicture::ProgramIcon);
    s.MaxTotal = "250";
    // With a usable limit, or for a provider such as Scarlet, the field stays empty, which means
    // that the setting is left as it is.
    EXPECT_FALSE(ComputeTrayIcon(false, s, Settings("Tele2"), English(), kMask).trayIconSetting.has_value());
    EXPECT_FALSE(ComputeTrayIcon(false, Stats(), Settings("Scarlet"), English(), kMask).trayIconSetting.has_value());
}

// The updating flag wins over the statistics and the provider, so neither a figure nor a drawn bar
// appears.
TEST(UsageTrayIcon, UpdatingShowsTheProgramIconAndTheUpdatingText) {
    const UsageTrayIcon icon = ComputeTrayIcon(true, Stats(), Settings("Other"), English(), kMask);
    EXPECT_EQ(icon.tooltip, QString("Updating..."));
    EXPECT_EQ(icon.picture.kind, TrayPicture::ProgramIcon);
}

// ---- Styles ---------------------------------------------------------------------------

TEST(UsageTrayIcon, UnknownStylesGiveAFullyTransparentPicture) {
    // "12" is there to show that the style is compared as a whole: it must not pass for "1" or
    // "2".
    for (const char *style : {"3", "x", "", "12"}) {
        core::SettingsValues st = Settings("Scarlet");
        st.TrayIcon = style;
        const UsageTrayIcon single = ComputeTrayIcon(false, Stats(), st, English(), kMask);
        ASSERT_EQ(single.picture.kind, TrayPicture::Image) << style;
        // The kind is still Image, so a blank picture takes the place of the old one; this differs
        // from Keep, which leaves the old one standing.
        EXPECT_EQ(compare(single.picture.image, Ref()), "") << style;
        // The same style again with two bars switched on, since that case must come out blank as
        // well.
        st.ProviderKey = "Zeelandnet";
        st.TrayDouble = "1";
        const UsageTrayIcon twin = ComputeTrayIcon(false, Stats(), st, English(), kMask);
        EXPECT_EQ(compare(twin.picture.image, Ref()), "") << style;
    }
}

TEST(UsageTrayIcon, ButtonFaceBackgroundIsTransparent) {
    // Leaves out the background argument, so the default is tested. At 50 the bar starts at row 15
    // - 7 = 8: (0,0) is outside the frame, (5,3) above the bar and (5,10) inside it.
    const QImage img = DrawUsageTrayIcon(50, kGreen, 1, "&H0").image;
    EXPECT_EQ(img.format(), QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(img.pixel(5, 3)), 0);
    EXPECT_EQ(QColor(img.pixel(5, 10)), kGreen);
}

// The text style: the reference is drawn here from the rules (font, the
// printed number with its blanks, the start point), and the picture's own
// ink is checked for colour and centring.
QImage textReference(int percent, const QColor &colour) {
    QImage img(16, 16, QImage::Format_RGB32);
    // 3780 dots per metre is 96 dots per inch, so 8 points come to about 10.7 pixels. Fixing it
    // keeps the glyph size independent of the screen.
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    img.fill(kMask);
    QFont font("DejaVu Serif Condensed");
    // From 100 up there are three digits, which need the smaller, lighter font to fit 16 pixels.
    font.setPointSize(percent < 100 ? 8 : 6);
    font.setBold(percent < 100);
    // Smoothed edges would mix the text colour with the background, and the test accepts only full
    // ink or none. Without font merging, no glyph is borrowed from another font.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
    QPainter p(&img);
    p.setFont(font);
    p.setPen(colour);
    const QFontMetrics fm = p.fontMetrics();
    const QString digits = QString::number(percent);
    // Centres the digits alone, then moves left to make room for the blank printed before them. If
    // the digits were 14 pixels wide at a value below 100, x would be 8 - 7 - 3 = -2.
    const double x = 8.0 - fm.horizontalAdvance(digits) / 2.0 - (percent < 100 ? 3 : 2);
    const double y = 8.0 - fm.height() / 2.0;
    auto even = [](double v) { return static_cast<int>(std::nearbyint(v)); };   // halves to even
    // drawText takes the baseline, so the ascent is added to the top edge worked out above.
    p.drawText(QPoint(even(x), even(y) + fm.ascent()), " " + digits + " ");
    // Ends the painting before the image is handed back, so that no painter is still active on it.
    p.end();
    return img;
}

TEST(UsageTrayIcon, TextStyleDrawsTheCentredDigitsInTheTextColour) {
    // The colour is a number, decimal or with &H for hexadecimal, whose lowest byte is red, then
    // green, then blue: "255" and "&HFF" are both red, 65280 is FF00 and so green, FF0000 is blue.
    // Unlike the bars, the text isn't capped, so 250 is printed as 250.
    const struct {
        int value;
        const char *textColor;
        QColor colour;
    } cases[] = {{7, "&H0", QColor(0, 0, 0)},    {45, "&HFF", kRed},          {99, "255", kRed},
                 {100, "&HFF0000", QColor(0, 0, 255)}, {250, "65280", kGreen}, {0, "&H0", QColor(0, 0, 0)}};
    for (const auto &c : cases) {
        core::UsageStats s = Stats();
        s.Total = QString::number(c.value);
        core::SettingsValues st = Settings("Scarlet");
        st.TrayIcon = "2";
        st.TrayTextColor = c.textColor;
        const UsageTrayIcon icon = ComputeTrayIcon(false, s, st, English(), kMask);
        ASSERT_EQ(icon.picture.kind, TrayPicture::Image) << c.value;
        const QImage &img = icon.picture.image;
        const QImage ref = textReference(c.value, c.colour);
        // The limits start beyond opposite edges, so the first inked pixel sets both.
        int minX = 16, maxX = -1, ink = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const QRgb p = img.pixel(x, y);
                const bool refInk = QColor(ref.pixel(x, y)) != kMask;
                // The inked pixels must coincide with the reference's exactly; the checks below
                // add that each pixel is either fully opaque or fully transparent.
                EXPECT_EQ(qAlpha(p) == 255, refInk) << c.value << " at " << x << "," << y;
                if (qAlpha(p) == 255) {
                    EXPECT_EQ(QColor(p), c.colour) << c.value << " at " << x << "," << y;
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    ++ink;
                } else {
                    EXPECT_EQ(qAlpha(p), 0) << c.value << " at " << x << "," << y;
                }
            }
        // Needed because two blank pictures would agree on every pixel, and the untouched limits
        // 16 and -1 would even average 7.5 and pass as centred.
        EXPECT_GT(ink, 5) << c.value;
        // The blank before the digits makes up for the pixels taken off x:
        // the digits sit in the middle of the picture.
        EXPECT_NEAR((minX + maxX) / 2.0, 7.5, 1.5) << c.value;
    }
}

TEST(UsageTrayIcon, TextFontsAreTheNarrowSerifBoldBelow100) {
    const QFont small = TrayTextFont(7), big = TrayTextFont(100);
    // QFontInfo reports the font really matched, not the one asked for, so a machine without this
    // family fails here with a clear cause.
    EXPECT_EQ(QFontInfo(small).family(), "DejaVu Serif Condensed");
    EXPECT_EQ(QFontInfo(big).family(), "DejaVu Serif Condensed");
    EXPECT_EQ(small.pointSize(), 8);
    EXPECT_TRUE(small.bold());
    EXPECT_EQ(big.pointSize(), 6);
    EXPECT_FALSE(big.bold());
}

// Text that can't be read as a colour leaves the old picture in place, whereas an unknown style
// replaces it with a blank one.
TEST(UsageTrayIcon, TextColourThatIsNoColourKeepsThePicture) {
    for (const char *bad : {"abc", "", "&Hxyz"}) {
        core::SettingsValues st = Settings("Scarlet");
        st.TrayIcon = "2";
        st.TrayTextColor = bad;
        EXPECT_EQ(ComputeTrayIcon(false, Stats(), st, English(), kMask).picture.kind, TrayPicture::Keep) << bad;
    }
}

TEST(UsageTrayIcon, DoubleInTextStyleShowsTheFirstValue) {
    core::UsageStats s = Stats();
    s.Total = "45";
    core::SettingsValues st = Settings("Zeelandnet");
    st.TrayDouble = "1";
    st.TrayIcon = "2";
    // Total is 45 for both calls, so the double setting is the only difference between the two
    // pictures.
    const UsageTrayIcon twin = ComputeTrayIcon(false, s, st, English(), kMask);
    st.TrayDouble = "0";
    const UsageTrayIcon single = ComputeTrayIcon(false, s, st, English(), kMask);
    ASSERT_EQ(twin.picture.kind, TrayPicture::Image);
    // QImage compares size and pixels, so this holds only if the second value leaves no trace in
    // the text style.
    EXPECT_EQ(twin.picture.image, single.picture.image);
    // Style "0" also takes precedence over the double setting and gives the program's icon.
    st.TrayIcon = "0";
    st.TrayDouble = "1";
    EXPECT_EQ(ComputeTrayIcon(false, s, st, English(), kMask).picture.kind, TrayPicture::ProgramIcon);
}

} // namespace
