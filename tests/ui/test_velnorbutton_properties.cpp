// The push button's properties: defaults, the keyed store, the setters'
// notices and what they repaint.
#include "ui/propertybag.h"
#include "ui/velnorbutton.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using ui::ButtonPicture;
using ui::PropertyBag;
using ui::VelnorButton;

namespace {

// Packs a pixel with red in the lowest byte, the order of the plain colour values given to the
// setters: red 10, green 20, blue 30 becomes 0x1E140A. Alpha is dropped, so samples compare
// directly with BackColor or ForeColor.
uint32_t at(const QImage &img, int x, int y) {
    const QRgb p = img.pixel(x, y);
    return uint32_t(qRed(p)) | uint32_t(qGreen(p)) << 8 | uint32_t(qBlue(p)) << 16;
}

// The exact order in which WriteProperties must write. The tests compare it as a whole list, so a
// key added, renamed or moved there has to change here too. Version and NormalPicture are button
// properties but have no key.
const QStringList kKeys = {
    "Caption",      "PicturePosition", "ButtonStyle",     "Picture",       "PictureWidth",     "PictureHeight",
    "PictureSize",  "OriginalPicSizeW", "OriginalPicSizeH", "PictureHover", "Enabled",          "Font",
    "MouseIcon",    "MousePointer",    "ShowFocusRect",   "URL",           "XPColor_Pressed",  "XPColor_Hover",
    "XPDefaultColors", "BackColor",    "ForeColor",       "SoundOver",     "SoundClick",       "DefCurHand",
    "XPShowBorderAlways", "MaskColor", "TransparentBG",   "BEVEL",         "BEVELDEPTH"};

// Gives each test a fresh host that is never shown, and buttons that are its children. The host
// owns them, so the raw pointers from make() stay good until the fixture goes and no test deletes
// one.
class ButtonProperties : public ::testing::Test {
protected:
    // The host gets its font before a button exists, because the defaults check expects a new
    // button to take family and size from its parent.
    void SetUp() override {
        host = std::make_unique<QWidget>();
        ambient = QFont(QStringLiteral("DejaVu Serif"), 13);
        host->setFont(ambient);
        host->resize(200, 100);
    }
    // The 75 by 25 size is part of what the tests expect: the surface size, the window design's
    // mask and the sampled pixels at (0, 10) and (20, 10) depend on it.
    VelnorButton *make(const QString &name) {
        auto *b = new VelnorButton(host.get(), name);
        b->setGeometry(10, 10, 75, 25);
        return b;
    }
    std::unique_ptr<QWidget> host;
    QFont ambient;
};

// The values a new instance has, and an instance read from an empty store.
void expectNewInstanceValues(const VelnorButton &b, const QString &name, const QFont &ambient) {
    // The caption's default is the name handed to the constructor, so it differs from one button
    // to the next.
    EXPECT_EQ(b.Caption(), name);
    EXPECT_EQ(b.PicturePosition(), 1);
    EXPECT_EQ(b.ButtonStyle(), 2);
    EXPECT_TRUE(b.Picture().isNone());
    EXPECT_TRUE(b.NormalPicture().isNone());
    EXPECT_TRUE(b.PictureHover().isNone());
    EXPECT_EQ(b.PictureWidth(), 32);
    EXPECT_EQ(b.PictureHeight(), 32);
    EXPECT_EQ(b.PictureSize(), 1);
    EXPECT_EQ(b.OriginalPicSizeW(), 32);
    EXPECT_EQ(b.OriginalPicSizeH(), 32);
    EXPECT_TRUE(b.Enabled());
    // Only family and point size are compared; a difference in weight or style would go unnoticed
    // here.
    EXPECT_EQ(b.Font().family(), ambient.family());
    EXPECT_EQ(b.Font().pointSize(), ambient.pointSize());
    EXPECT_FALSE(b.MouseIcon().has_value());
    EXPECT_EQ(b.MousePointer(), 0);
    EXPECT_TRUE(b.ShowFocusRect());
    EXPECT_EQ(b.URL(), QString());
    EXPECT_EQ(b.XPColor_Pressed(), 0x80000014);
    EXPECT_EQ(b.XPColor_Hover(), 0x80000016);
    EXPECT_TRUE(b.XPDefaultColors());
    EXPECT_EQ(b.BackColor(), 0x8000000F);
    EXPECT_EQ(b.ForeColor(), 0x80000012);
    EXPECT_EQ(b.SoundOver(), QStringLiteral(".\\resources\\over.wav"));
    EXPECT_EQ(b.SoundClick(), QStringLiteral(".\\resources\\click.wav"));
    EXPECT_TRUE(b.DefCurHand());
    EXPECT_FALSE(b.XPShowBorderAlways());
    EXPECT_EQ(b.MaskColor(), 0);
    EXPECT_FALSE(b.TransparentBG());
    EXPECT_EQ(b.BEVEL(), 1);
    EXPECT_EQ(b.BEVELDEPTH(), 8);
    // DefCurHand reads true and yet the cursor is the arrow: neither construction nor reading an
    // empty store installs the hand. It takes a call of SetDefCurHand(true) or ApplyWindowDesign.
    EXPECT_EQ(b.cursor().shape(), Qt::ArrowCursor); // the hand is not installed
}

TEST_F(ButtonProperties, NewInstanceHasItsDefaultsAndWritesTheKeysInOrder) {
    VelnorButton *b = make(QStringLiteral("cmdSave"));
    expectNewInstanceValues(*b, QStringLiteral("cmdSave"), ambient);

    PropertyBag bag;
    b->WriteProperties(bag);
    EXPECT_EQ(bag.Keys(), kKeys);
    // Reads as 64 bits because the system colours do not fit a signed int: 0x80000014 is
    // 2147483668. A colour written as a negative 32-bit number would fail the comparisons below.
    auto num = [&](const char *k) { return bag.ReadProperty(QLatin1String(k)).toLongLong(); };
    EXPECT_EQ(bag.ReadProperty("Caption").toString(), "cmdSave");
    EXPECT_EQ(num("PicturePosition"), 1);
    EXPECT_EQ(num("ButtonStyle"), 2);
    // A picture that is none is still written: its key stands in the list checked above, but the
    // value is invalid. PictureHover and MouseIcon follow the same rule.
    EXPECT_FALSE(bag.ReadProperty("Picture").isValid());
    EXPECT_EQ(num("PictureWidth"), 32);
    EXPECT_EQ(num("PictureHeight"), 32);
    EXPECT_EQ(num("PictureSize"), 1);
    EXPECT_EQ(num("OriginalPicSizeW"), 32);
    EXPECT_EQ(num("OriginalPicSizeH"), 32);
    EXPECT_FALSE(bag.ReadProperty("PictureHover").isValid());
    EXPECT_TRUE(bag.ReadProperty("Enabled").toBool());
    EXPECT_EQ(bag.ReadProperty("Font").value<QFont>().family(), ambient.family());
    EXPECT_FALSE(bag.ReadProperty("MouseIcon").isValid());
    // An invalid value converts to 0 as well, so for the zero and false defaults it is the key
    // list check that proves the key was written.
    EXPECT_EQ(num("MousePointer"), 0);
    EXPECT_TRUE(bag.ReadProperty("ShowFocusRect").toBool());
    EXPECT_EQ(bag.ReadProperty("URL").toString(), "");
    EXPECT_EQ(num("XPColor_Pressed"), 0x80000014);
    EXPECT_EQ(num("XPColor_Hover"), 0x80000016);
    EXPECT_TRUE(bag.ReadProperty("XPDefaultColors").toBool());
    EXPECT_EQ(num("BackColor"), 0x8000000F);
    EXPECT_EQ(num("ForeColor"), 0x80000012);
    EXPECT_EQ(bag.ReadProperty("SoundOver").toString(), ".\\resources\\over.wav");
    EXPECT_EQ(bag.ReadProperty("SoundClick").toString(), ".\\resources\\click.wav");
    EXPECT_TRUE(bag.ReadProperty("DefCurHand").toBool());
    EXPECT_FALSE(bag.ReadProperty("XPShowBorderAlways").toBool());
    EXPECT_EQ(num("MaskColor"), 0);
    EXPECT_FALSE(bag.ReadProperty("TransparentBG").toBool());
    EXPECT_EQ(num("BEVEL"), 1);
    EXPECT_EQ(num("BEVELDEPTH"), 8);
}

TEST_F(ButtonProperties, EmptyStoreReadsBackTheNewInstanceValues) {
    VelnorButton *b = make(QStringLiteral("cmdExit"));
    // Style, caption and BEVEL are moved off their defaults first, so the test fails if
    // ReadProperties leaves a property alone when its key is absent.
    b->SetButtonStyle(0);
    b->SetCaption(QStringLiteral("Other"));
    b->SetBEVEL(4);
    b->ReadProperties(PropertyBag());
    // The caption must return to the button's own name, cmdExit, and not stay at "Other".
    expectNewInstanceValues(*b, QStringLiteral("cmdExit"), ambient);
}

// Each value set here differs from the default, so a key that is not written, or not read back,
// shows up as a default in the second button.
TEST_F(ButtonProperties, EveryPropertyRoundTripsThroughTheStore) {
    VelnorButton *a = make(QStringLiteral("cmdA"));
    QImage bmp(20, 10, QImage::Format_RGB32);
    bmp.fill(Qt::red);
    QImage ico(8, 8, QImage::Format_ARGB32);
    ico.fill(Qt::transparent);
    const ButtonPicture picture = ButtonPicture::FromImage(bmp, ButtonPicture::Bitmap);
    const ButtonPicture hover = ButtonPicture::FromImage(ico, ButtonPicture::Icon);
    QFont font(QStringLiteral("DejaVu Sans Mono"), 15);
    font.setBold(true);
    font.setItalic(true);
    font.setUnderline(true);
    font.setStrikeOut(true);

    a->SetCaption(QStringLiteral("&Go"));
    a->SetPicturePosition(3);
    a->SetButtonStyle(0);
    // Size 2 takes the picture's own dimensions. That is where the 20 and 10 expected below come
    // from; width and height are never set directly.
    a->SetPictureSize(2);
    a->SetPicture(picture);
    a->SetPictureHover(hover);
    a->SetEnabled(false);
    a->SetFont(font);
    // Comes before the pointer and the icon are set, since switching the hand off can leave the
    // button without a MouseIcon.
    a->SetDefCurHand(false);
    a->SetMousePointer(11);
    a->SetMouseIcon(QCursor(Qt::CrossCursor));
    a->SetShowFocusRect(false);
    a->SetURL(QStringLiteral("https://example.org/"));
    a->SetXPColor_Pressed(0x030201);
    // A system colour, with the high bit set, next to the plain colour above: the store has to
    // keep both forms unchanged.
    a->SetXPColor_Hover(0x80000005);
    a->SetXPDefaultColors(false);
    a->SetBackColor(0x1E140A);
    a->SetForeColor(0x80000008);
    a->SetSoundOver(QStringLiteral("o.wav"));
    a->SetSoundClick(QStringLiteral("c.wav"));
    a->SetXPShowBorderAlways(true);
    a->SetMaskColor(0xFF00FF);
    a->SetTransparentBG(true);
    a->SetBEVEL(3);
    a->SetBEVELDEPTH(-4);

    PropertyBag bag;
    a->WriteProperties(bag);
    EXPECT_EQ(bag.Keys(), kKeys);

    // Has a name of its own, so a caption that fell back to the default would read cmdB.
    VelnorButton *b = make(QStringLiteral("cmdB"));
    b->ReadProperties(bag);
    EXPECT_EQ(b->Caption(), QStringLiteral("&Go"));
    // The access key has no key in the store. Reading must derive it again from the caption: "&Go"
    // gives "g", in lower case.
    EXPECT_EQ(b->AccessKeys(), QStringLiteral("g"));
    EXPECT_EQ(b->PicturePosition(), 3);
    EXPECT_EQ(b->ButtonStyle(), 0);
    EXPECT_EQ(b->Picture(), picture);
    // NormalPicture is not stored either and has to follow Picture when the bag is read.
    EXPECT_EQ(b->NormalPicture(), picture);
    EXPECT_EQ(b->PictureHover(), hover);
    EXPECT_EQ(b->PictureWidth(), 20);
    EXPECT_EQ(b->PictureHeight(), 10);
    EXPECT_EQ(b->PictureSize(), 2);
    EXPECT_EQ(b->OriginalPicSizeW(), 20);
    EXPECT_EQ(b->OriginalPicSizeH(), 10);
    EXPECT_FALSE(b->Enabled());
    EXPECT_EQ(b->Font().family(), font.family());
    EXPECT_EQ(b->Font().pointSize(), 15);
    EXPECT_TRUE(b->Font().bold() && b->Font().italic() && b->Font().underline() && b->Font().strikeOut());
    // An assertion that ends the test, because the next line dereferences the optional.
    ASSERT_TRUE(b->MouseIcon().has_value());
    EXPECT_EQ(b->MouseIcon()->shape(), Qt::CrossCursor);
    EXPECT_EQ(b->MousePointer(), 11);
    // Pointer 11 decides the shape shown, while the cross cursor is only kept as MouseIcon.
    EXPECT_EQ(b->cursor().shape(), Qt::WaitCursor);
    EXPECT_FALSE(b->ShowFocusRect());
    EXPECT_EQ(b->URL(), QStringLiteral("https://example.org/"));
    EXPECT_EQ(b->XPColor_Pressed(), 0x030201);
    EXPECT_EQ(b->XPColor_Hover(), 0x80000005);
    EXPECT_FALSE(b->XPDefaultColors());
    EXPECT_EQ(b->BackColor(), 0x1E140A);
    EXPECT_EQ(b->ForeColor(), 0x80000008);
    EXPECT_EQ(b->SoundOver(), QStringLiteral("o.wav"));
    EXPECT_EQ(b->SoundClick(), QStringLiteral("c.wav"));
    EXPECT_FALSE(b->DefCurHand());
    EXPECT_TRUE(b->XPShowBorderAlways());
    EXPECT_EQ(b->MaskColor(), 0xFF00FF);
    EXPECT_TRUE(b->TransparentBG());
    EXPECT_EQ(b->BEVEL(), 3);
    EXPECT_EQ(b->BEVELDEPTH(), -4);
}

TEST_F(ButtonProperties, StoredValuesOfTheWrongKindReadAsTheirDefaults) {
    PropertyBag bag;
    // The key's first letter is in lower case on purpose: the lookup must find it, and then reject
    // "abc" as a number and give the default 1.
    bag.WriteProperty("picturePosition", "abc");
    // Too large for a signed 16-bit integer, where it would wrap to 4464. The default is expected,
    // not a wrapped or clamped value; the same goes for -70000 below.
    bag.WriteProperty("BEVEL", 70000);
    bag.WriteProperty("BEVELDEPTH", -70000);
    // A number of the right kind is kept as it stands, even 7. The surface check at the end makes
    // sure that painting copes with such a style.
    bag.WriteProperty("buttonstyle", 7);
    // Adding 2^32 gives 2147483663, which is 0x8000000F, so both spellings of the colour must read
    // the same.
    bag.WriteProperty("BackColor", -2147483633LL); // button face, as a signed 32-bit value
    bag.WriteProperty("ForeColor", "red");
    bag.WriteProperty("Font", "Arial");
    bag.WriteProperty("Picture", "not a picture");
    bag.WriteProperty("MouseIcon", 5);
    // A string converts to a boolean by its content, so "0" is false and does not fall back to the
    // default true.
    bag.WriteProperty("Enabled", "0");
    bag.WriteProperty("ShowFocusRect", 0);
    VelnorButton *b = make(QStringLiteral("cmdX"));
    b->ReadProperties(bag);
    EXPECT_EQ(b->PicturePosition(), 1);
    EXPECT_EQ(b->BEVEL(), 1);
    EXPECT_EQ(b->BEVELDEPTH(), 8);
    EXPECT_EQ(b->ButtonStyle(), 7);
    EXPECT_EQ(b->BackColor(), 0x8000000F);
    EXPECT_EQ(b->ForeColor(), 0x80000012);
    EXPECT_EQ(b->Font().family(), ambient.family());
    EXPECT_TRUE(b->Picture().isNone());
    EXPECT_FALSE(b->MouseIcon().has_value());
    EXPECT_FALSE(b->Enabled());
    EXPECT_FALSE(b->ShowFocusRect());
    EXPECT_EQ(b->SurfaceImage().size(), QSize(75, 25));
}

// The cases run in order on one button, so each starts from the state the earlier ones left.
// Setting a value the property already has still reports it, as with Enabled and DefCurHand. Side
// effects on other properties stay silent, such as the pointer that DefCurHand moves to 99; style
// 3 is the exception and reports TransparentBG before itself.
TEST_F(ButtonProperties, SettersReportTheirOwnPropertyOnly) {
    VelnorButton *b = make(QStringLiteral("cmdN"));
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const ButtonPicture pic = ButtonPicture::FromImage(img, ButtonPicture::Bitmap);
    struct Case { const char *name; std::function<void()> set; QStringList notices; } cases[] = {
        {"Enabled", [&] { b->SetEnabled(true); }, {"Enabled"}},
        {"Font", [&] { b->SetFont(QFont(QStringLiteral("DejaVu Sans"))); }, {"Font"}},
        {"MousePointer", [&] { b->SetMousePointer(2); }, {"MousePointer"}},
        {"MouseIcon", [&] { b->SetMouseIcon(std::nullopt); }, {"MouseIcon"}},
        {"ShowFocusRect", [&] { b->SetShowFocusRect(false); }, {"ShowFocusRect"}},
        {"URL", [&] { b->SetURL(QStringLiteral("x")); }, {"URL"}},
        {"Caption", [&] { b->SetCaption(QStringLiteral("&Ok")); }, {"Caption"}},
        {"ButtonStyle 3", [&] { b->SetButtonStyle(3); }, {"TransparentBG", "ButtonStyle"}},
        {"ButtonStyle 1", [&] { b->SetButtonStyle(1); }, {"ButtonStyle"}},
        {"PicturePosition", [&] { b->SetPicturePosition(2); }, {"PicturePosition"}},
        {"Picture", [&] { b->SetPicture(pic); }, {"Picture"}},
        {"PictureWidth", [&] { b->SetPictureWidth(5); }, {"PictureWidth"}},
        {"PictureHeight", [&] { b->SetPictureHeight(5); }, {"PictureHeight"}},
        {"PictureSize", [&] { b->SetPictureSize(0); }, {"PictureSize"}},
        {"PictureHover", [&] { b->SetPictureHover(pic); }, {"PictureHover"}},
        {"XPColor_Pressed", [&] { b->SetXPColor_Pressed(1); }, {"XPColor_Pressed"}},
        {"XPColor_Hover", [&] { b->SetXPColor_Hover(1); }, {"XPColor_Hover"}},
        {"XPDefaultColors", [&] { b->SetXPDefaultColors(false); }, {"XPDefaultColors"}},
        {"BackColor", [&] { b->SetBackColor(1); }, {"BackColor"}},
        {"ForeColor", [&] { b->SetForeColor(1); }, {"ForeColor"}},
        {"SoundOver", [&] { b->SetSoundOver(QVariant(12)); }, {"SoundOver"}},
        {"SoundClick", [&] { b->SetSoundClick(QString()); }, {"SoundClick"}},
        {"version", [&] { b->SetVersion(QStringLiteral("9.9")); }, {}},
        {"DefCurHand", [&] { b->SetDefCurHand(true); }, {"DefCurHand"}},
        {"XPShowBorderAlways", [&] { b->SetXPShowBorderAlways(true); }, {"XPShowBorderAlways"}},
        {"MaskColor", [&] { b->SetMaskColor(1); }, {"MaskColor"}},
        {"TransparentBG", [&] { b->SetTransparentBG(true); }, {"TransparentBG"}},
        {"BEVEL", [&] { b->SetBEVEL(2); }, {"BEVEL"}},
        {"BEVELDEPTH", [&] { b->SetBEVELDEPTH(2); }, {"BEVELDEPTH"}},
    };
    for (const auto &c : cases) {
        // A new list and a new connection for each case, so a notice cannot be counted for the
        // wrong setter.
        QStringList seen;
        auto conn = QObject::connect(b, &VelnorButton::PropertyChanged, [&](const QString &n) { seen << n; });
        c.set();
        // The slot holds a reference to this round's list, so it must be gone before the list is.
        QObject::disconnect(conn);
        // Comparing whole lists also catches a notice sent twice or in the wrong order.
        EXPECT_EQ(seen, c.notices) << c.name;
    }
    // SetSoundOver takes a variant and keeps its text, so the number 12 reads back as "12".
    EXPECT_EQ(b->SoundOver(), QStringLiteral("12"));
    // SetVersion neither reports nor changes anything: after "9.9" the version is still 1.0.
    EXPECT_EQ(b->version(), QStringLiteral("1.0"));
}

TEST_F(ButtonProperties, StyleThreeTurnsTheTransparentBackgroundOff) {
    VelnorButton *b = make(QStringLiteral("cmdT"));
    // Set before the style, since it is the change to style 3 that clears it.
    b->SetTransparentBG(true);
    b->SetButtonStyle(3);
    EXPECT_FALSE(b->TransparentBG());
}

// Properties that do not show at once wait for the next repaint; the others repaint.
TEST_F(ButtonProperties, OnlyVisiblePropertiesRepaintAtOnce) {
    VelnorButton *b = make(QStringLiteral("cmdR"));
    // Without a caption no text can colour the sampled pixels.
    b->SetCaption(QString());
    b->SetButtonStyle(2);
    b->SetBackColor(0xC8C8C8);
    b->SetForeColor(0x0000FF);
    // This pixel lies on the left edge, where the border would be. With no border drawn it has the
    // background colour.
    EXPECT_EQ(at(b->SurfaceImage(), 0, 10), 0xC8C8C8u);
    b->SetXPShowBorderAlways(true);
    // The flag is set, but the face keeps its old pixels: reading the surface does not by itself
    // pick up this property.
    EXPECT_EQ(at(b->SurfaceImage(), 0, 10), 0xC8C8C8u);
    b->Refresh();
    // After Refresh the border appears in the fore colour, 0x0000FF, which is red in this byte
    // order.
    EXPECT_EQ(at(b->SurfaceImage(), 0, 10), 0x0000FFu);

    b->SetForeColor(0x00FF00);
    EXPECT_EQ(at(b->SurfaceImage(), 0, 10), 0x00FF00u);
    b->SetBackColor(0x646464);
    // Sampled at x = 20 because the left edge now shows the border and not the background.
    EXPECT_EQ(at(b->SurfaceImage(), 20, 10), 0x646464u);

    // The disabled rounded face shows as soon as Enabled changes.
    b->SetButtonStyle(3);
    b->SetEnabled(false);
    // The expected colour is worked out with the painter's own helper in two steps, +48 for the
    // rounded face's base and then -24 for its disabled look.
    const uint32_t base = ui::ShadeColor(0x646464, 48);
    EXPECT_EQ(at(b->SurfaceImage(), 20, 10), ui::ShadeColor(base, -24));
}

TEST_F(ButtonProperties, PictureSizeChoosesTheDrawnSize) {
    VelnorButton *b = make(QStringLiteral("cmdP"));
    b->SetPictureSize(2);
    // Without a picture there are no dimensions to take, so size 2 falls back to 32 by 32.
    EXPECT_EQ(QSize(b->PictureWidth(), b->PictureHeight()), QSize(32, 32));
    b->SetPictureWidth(7);
    // A size other than 0, 1 and 2 leaves the dimensions alone: the width of 7 set just before
    // survives.
    b->SetPictureSize(5);
    EXPECT_EQ(QSize(b->PictureWidth(), b->PictureHeight()), QSize(7, 32));
    b->SetPictureSize(0);
    EXPECT_EQ(QSize(b->PictureWidth(), b->PictureHeight()), QSize(16, 16));
    b->SetPictureSize(1);
    EXPECT_EQ(QSize(b->PictureWidth(), b->PictureHeight()), QSize(32, 32));

    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    b->SetPictureSize(2);
    b->SetPicture(ButtonPicture::FromImage(img, ButtonPicture::Bitmap));
    EXPECT_EQ(QSize(b->PictureWidth(), b->PictureHeight()), QSize(20, 10));
    EXPECT_EQ(QSize(b->OriginalPicSizeW(), b->OriginalPicSizeH()), QSize(20, 10));
    // Size 0 overwrites the drawn size with 16 by 16. Going back to 2 must restore 20 by 10 from
    // the original size, which is kept apart.
    b->SetPictureSize(0);
    b->SetPictureSize(2);
    EXPECT_EQ(QSize(b->PictureWidth(), b->PictureHeight()), QSize(20, 10));
    // A picture file that is missing leaves the button without a picture.
    b->SetPicture(ButtonPicture::Load(QStringLiteral("/nonexistent/picture.bmp")));
    EXPECT_TRUE(b->Picture().isNone());
    // Losing the picture resets the original size too, and since size 2 is still chosen the drawn
    // size follows it back to 32 by 32.
    EXPECT_EQ(QSize(b->OriginalPicSizeW(), b->OriginalPicSizeH()), QSize(32, 32));
    EXPECT_EQ(QSize(b->PictureWidth(), b->PictureHeight()), QSize(32, 32));
}

TEST_F(ButtonProperties, HandCursorComesWithDefCurHandAndLeavesThePointerAt99) {
    VelnorButton *b = make(QStringLiteral("cmdH"));
    // The property is already true by default; the call matters because the setter is what
    // installs the cursor.
    b->SetDefCurHand(true);
    EXPECT_EQ(b->MousePointer(), 99);
    EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
    b->SetDefCurHand(false);
    // Switching the hand off removes the icon but does not restore the earlier pointer number.
    // With 99 and no icon the arrow is shown.
    EXPECT_EQ(b->MousePointer(), 99);
    EXPECT_FALSE(b->MouseIcon().has_value());
    EXPECT_EQ(b->cursor().shape(), Qt::ArrowCursor);
    b->SetMousePointer(3);
    EXPECT_EQ(b->cursor().shape(), Qt::IBeamCursor);
    // A number without a cursor shape falls back to the arrow.
    b->SetMousePointer(12345);
    EXPECT_EQ(b->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ButtonProperties, WindowDesignIsTheSilentRoundedButtonWithTheHand) {
    VelnorButton *b = make(QStringLiteral("cmdOK"));
    // Turned on first, so that the check below proves the design turns it off.
    b->SetTransparentBG(true);
    b->ApplyWindowDesign();
    EXPECT_EQ(b->ButtonStyle(), 3);
    EXPECT_EQ(b->PictureSize(), 0);
    EXPECT_EQ(QSize(b->PictureWidth(), b->PictureHeight()), QSize(16, 16));
    EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(b->SoundOver(), QString());
    EXPECT_EQ(b->SoundClick(), QString());
    EXPECT_EQ(b->URL(), QString());
    EXPECT_FALSE(b->ShowFocusRect());
    EXPECT_FALSE(b->TransparentBG());
    // The rounded outline is a real window mask, made for the button's current 75 by 25 size.
    EXPECT_EQ(b->mask(), ui::MakeButtonRegion(75, 25));
    // The face shows the whole design at once.
    EXPECT_EQ(b->SurfaceImage(), ui::PaintButton(b->FaceState(), nullptr));
    b->SetShowFocusRect(true);
    EXPECT_EQ(b->SurfaceImage(), ui::PaintButton(b->FaceState(), nullptr)) << "later changes repaint at once again";
}

TEST_F(ButtonProperties, ChangesToAHiddenButtonReachItsFaceWhenDrawn) {
    // The window is never shown: its button paints its face only when it
    // is drawn or read, from the state it has then.
    VelnorButton *b = make(QStringLiteral("cmdLogs"));
    b->ApplyWindowDesign();
    b->SetCaption(QStringLiteral("Show Logs"));
    // Reading the surface paints it now, which gives the later changes an already painted face to
    // make stale.
    const QImage shown = b->SurfaceImage();
    b->SetCaption(QStringLiteral("Hide Logs"));
    b->SetBackColor(0x0000FF);
    b->SetEnabled(false);
    b->resize(90, 30);
    const QImage face = b->SurfaceImage();
    EXPECT_EQ(face.size(), QSize(90, 30));
    // Scaled to the new size first: images of different sizes are unequal anyway, and the check
    // would then say nothing about the content.
    EXPECT_NE(face, shown.scaled(face.size()));
    EXPECT_EQ(face, ui::PaintButton(b->FaceState(), nullptr));
    // Drawing the button draws that same face.
    b->SetCaption(QStringLiteral("Logs"));
    EXPECT_NE(b->SurfaceImage(), face);
    // Both sides are brought to RGB32, as the grabbed pixmap may come in another format and only
    // the colours should count.
    const QImage drawn = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(drawn, b->SurfaceImage().convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(b->SurfaceImage(), ui::PaintButton(b->FaceState(), nullptr));
}

TEST(PropertyBag, KeysIgnoreLetterCaseKeepTheirOrderAndShareTheDefault) {
    PropertyBag bag;
    // For a key that was never written the caller's default is returned.
    EXPECT_EQ(bag.ReadProperty("Missing", 42).toInt(), 42);
    bag.WriteProperty("Alpha", 1);
    // Writes no value but a default of its own. Reading "beta" later gives "fallback", which takes
    // precedence over the reader's "other".
    bag.WriteProperty("Beta", QVariant(), "fallback");
    // Replaces the value of the entry "Alpha": the first spelling and the first position stay, and
    // no second key appears.
    bag.WriteProperty("ALPHA", 2);
    EXPECT_EQ(bag.Keys(), (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ(bag.ReadProperty("alpha").toInt(), 2);
    EXPECT_EQ(bag.ReadProperty("beta", "other").toString(), "fallback");
    EXPECT_TRUE(bag.Contains("BETA"));
    bag.Remove("beta");
    EXPECT_FALSE(bag.Contains("Beta"));
    // One entry is left, which also confirms that "Alpha" and "ALPHA" were counted once.
    EXPECT_EQ(bag.Count(), 1);
    bag.Clear();
    EXPECT_EQ(bag.Count(), 0);
}

} // namespace
