/*
 * A push button widget that paints its own face, plays sounds and can open a link when clicked.
 * Setters and input handlers change fields and call Refresh, which paints a snapshot of those
 * fields into an image, or marks the face stale while the button is hidden; paintEvent then draws
 * the image. Mouse and Space clicks meet in mouseUpHandling, while the caption's access key takes
 * a shorter path to Click and the link. Properties travel to and from a PropertyBag, with defaults
 * that InitProperties also sets. Signal handlers may delete the button, so the input code checks a
 * QPointer before going on.
 */
#include "ui/velnorbutton.h"

#include "base/codepage.h"
#include "platform/sound.h"
#include "ui/defaultbrowser.h"
#include "ui/propertybag.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <limits>
#include <utility>

namespace ui {

namespace {

// The shell's "open": the desktop's handler of the link's scheme (the mail
// client for "mailto:").
void shellOpen(const QString &target) {
    QDesktopServices::openUrl(QUrl::fromUserInput(target));
}

// The hyperlink service: web addresses go to the default browser, written
// with a scheme exactly as given, otherwise in the full form the desktop
// reads them as ("www.example.org" is "http://www.example.org"); links of
// other schemes go to their handlers as with shellOpen.
void navigate(const QString &target) {
    const QUrl url = QUrl::fromUserInput(target);
    const QString scheme = url.scheme();
    // Text that gives no usable address has an empty scheme and so takes this path too.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        shellOpen(target);
        return;
    }
    const bool withScheme = target.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) ||
                            target.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
    OpenUrlInBrowser(withScheme ? target : url.toString(QUrl::FullyEncoded));
}

} // namespace

// The values add up: Shift with Alt gives 1 + 4 = 5.
int vbShift(Qt::KeyboardModifiers m) {
    int s = 0;
    if (m & Qt::ShiftModifier)
        s |= 1;
    if (m & Qt::ControlModifier)
        s |= 2;
    if (m & Qt::AltModifier)
        s |= 4;
    return s;
}

// 0 marks a button this class doesn't handle; the mouse events then go to QWidget.
int vbButton(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

namespace {

int vbButtons(Qt::MouseButtons b) {
    // Buttons held together add up, so left and right give 3.
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

// The desktop's virtual key code of a key.
int virtualKey(const QKeyEvent *e) {
    const int k = e->key();
    // Must come first: Qt gives keypad and main-row digits the same key value and tells them apart
    // by this modifier. Keypad 5 gives 101, while the main-row 5 gives 53 further down. Keypad
    // keys with no case here, such as Home or Enter, fall through to the common table.
    if (e->modifiers() & Qt::KeypadModifier) {
        if (k >= Qt::Key_0 && k <= Qt::Key_9)
            return 96 + (k - Qt::Key_0);
        switch (k) {
        case Qt::Key_Asterisk: return 106;
        case Qt::Key_Plus: return 107;
        case Qt::Key_Minus: return 109;
        case Qt::Key_Period: return 110;
        case Qt::Key_Slash: return 111;
        default: break;
        }
    }
    // For these keys Qt's value and the virtual key code are the same number.
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9) || k == Qt::Key_Space)
        return k;
    // F1 to F24 are consecutive in both numberings: F5 gives 112 + 4 = 116.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return 112 + (k - Qt::Key_F1);
    // Qt reports the shifted character as a key of its own, whereas a virtual key code names the
    // physical key, so both characters share a case: ";" and ":" both give 186. The pairs follow
    // the US keyboard.
    switch (k) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Clear: return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Print: return 44;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Meta: return 91;
    case Qt::Key_Menu: return 93;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 186;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return 187;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 188;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return 189;
    case Qt::Key_Period:
    case Qt::Key_Greater: return 190;
    case Qt::Key_Slash:
    case Qt::Key_Question: return 191;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 222;
    default: return k < 256 ? k : 0;
    }
}

// Pointer shapes by number: 0 default, 1 arrow, 2 cross, 3 I-beam, 4 icon,
// 5 size, 6 size NE-SW, 7 size N-S, 8 size NW-SE, 9 size W-E, 10 up arrow,
// 11 hourglass, 12 no drop, 13 arrow and hourglass, 14 arrow and question
// mark, 15 size all, 99 custom (the mouse icon).
std::optional<Qt::CursorShape> pointerShape(int pointer) {
    // No shape means that applyCursor drops the widget's own cursor. 99 is handled there before
    // this is called.
    switch (pointer) {
    case 1: return Qt::ArrowCursor;
    case 2: return Qt::CrossCursor;
    case 3: return Qt::IBeamCursor;
    case 4: return Qt::ArrowCursor;
    case 5: return Qt::SizeAllCursor;
    case 6: return Qt::SizeBDiagCursor;
    case 7: return Qt::SizeVerCursor;
    case 8: return Qt::SizeFDiagCursor;
    case 9: return Qt::SizeHorCursor;
    case 10: return Qt::UpArrowCursor;
    case 11: return Qt::WaitCursor;
    case 12: return Qt::ForbiddenCursor;
    case 13: return Qt::BusyCursor;
    case 14: return Qt::WhatsThisCursor;
    case 15: return Qt::SizeAllCursor;
    default: return std::nullopt;
    }
}

ButtonPicture readPicture(const PropertyBag &bag, const char *key) {
    const QVariant v = bag.ReadProperty(QLatin1String(key));
    // A missing key or a value of another kind gives the empty picture.
    return v.canConvert<ButtonPicture>() ? v.value<ButtonPicture>() : ButtonPicture();
}

// The same reduction to 32 bits as ReadColourProperty, so a colour set in code and one read from a
// bag compare equal: -2147483633 becomes 0x8000000F.
int64_t colourValue(int64_t v) { return static_cast<int64_t>(static_cast<uint32_t>(v)); }

const QString kDefaultSoundOver = QStringLiteral(".\\resources\\over.wav");
const QString kDefaultSoundClick = QStringLiteral(".\\resources\\click.wav");

} // namespace

VelnorButton::VelnorButton(QWidget *parent, const QString &name) : QWidget(parent) {
    // Set before InitProperties, which takes the object name as the first caption.
    setObjectName(name);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    // Qt then skips clearing the background, so paintEvent has to cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    overTimer_.setInterval(kOverInterval);
    connect(&overTimer_, &QTimer::timeout, this, &VelnorButton::onOverTimer);
    gFont_ = ambientFont();
    InitProperties();
}

VelnorButton::~VelnorButton() = default;

QFont VelnorButton::ambientFont() const {
    // Looked up at the time of the call, so a later change of parent or of its font gives another
    // default.
    return parentWidget() ? parentWidget()->font() : QApplication::font();
}

void VelnorButton::notify(const char *name) { emit PropertyChanged(QLatin1String(name)); }

// ---- Persistence -------------------------------------------------------------

void VelnorButton::InitProperties() {
    // The fields are set directly, so no PropertyChanged goes out and one Refresh at the end does
    // for the whole set. Where a property is also stored, its default here has to match those in
    // ReadProperties and WriteProperties.
    backColor_ = 0x8000000F;
    foreColor_ = 0x80000012;
    showFocusRect_ = true;
    gFont_ = ambientFont();
    QWidget::setFont(gFont_);
    // Must precede SetAccessKey below, which derives the shortcut from the caption.
    caption_ = objectName();
    picturePosition_ = 1;
    buttonStyle_ = 2;
    pictureWidth_ = 32;
    pictureHeight_ = 32;
    pictureSize_ = 1;
    picture_ = ButtonPicture();
    normalPicture_ = ButtonPicture();
    pictureHover_ = ButtonPicture();
    url_.clear();
    xpColorPressed_ = 0x80000014;
    xpColorHover_ = 0x80000016;
    xpDefaultColors_ = true;
    soundOver_ = kDefaultSoundOver;
    soundClick_ = kDefaultSoundClick;
    defCurHand_ = true;
    xpShowBorderAlways_ = false;
    maskColor_ = 0;
    transparentBG_ = false;
    bevel_ = 1;
    bevelDepth_ = 8;
    SetAccessKey();
    Refresh();
}

// Fills the fields without the setters, so no PropertyChanged is emitted and sizes are taken as
// stored. SetPictureSize would overwrite the stored width and height: size 1 forces 32 by 32 even
// if the bag holds 24 by 24.
void VelnorButton::ReadProperties(const PropertyBag &bag) {
    backColor_ = ReadColourProperty(bag, "BackColor", 0x8000000F);
    foreColor_ = ReadColourProperty(bag, "ForeColor", 0x80000012);
    showFocusRect_ = ReadBoolProperty(bag, "ShowFocusRect", true);
    caption_ = ReadTextProperty(bag, "Caption", objectName());
    picturePosition_ = ReadIntProperty(bag, "PicturePosition", 1);
    buttonStyle_ = ReadIntProperty(bag, "ButtonStyle", 2);
    picture_ = readPicture(bag, "Picture");
    pictureWidth_ = ReadIntProperty(bag, "PictureWidth", 32);
    pictureHeight_ = ReadIntProperty(bag, "PictureHeight", 32);
    pictureSize_ = ReadIntProperty(bag, "PictureSize", 1);
    originalPicSizeW_ = ReadIntProperty(bag, "OriginalPicSizeW", 32);
    originalPicSizeH_ = ReadIntProperty(bag, "OriginalPicSizeH", 32);

    const QVariant font = bag.ReadProperty(QStringLiteral("Font"));
    // The type has to match exactly: text stored under "Font" isn't converted but gives the
    // surrounding font.
    gFont_ = font.typeId() == QMetaType::QFont ? font.value<QFont>() : ambientFont();
    QWidget::setFont(gFont_);

    pictureHover_ = readPicture(bag, "PictureHover");
    // The same picture goes into both fields: picture_ is the one drawn and may be swapped while
    // hovering, normalPicture_ is what comes back afterwards.
    normalPicture_ = readPicture(bag, "Picture");
    const QVariant icon = bag.ReadProperty(QStringLiteral("MouseIcon"));
    mouseIcon_ = icon.typeId() == QMetaType::QCursor ? std::optional<QCursor>(icon.value<QCursor>()) : std::nullopt;

    QWidget::setEnabled(ReadBoolProperty(bag, "Enabled", true));
    mousePointer_ = ReadIntProperty(bag, "MousePointer", 0, -32768, 32767);
    // Needs both the mouse icon and the pointer number, so it follows the reading of both.
    applyCursor();
    url_ = ReadTextProperty(bag, "URL", QString());
    xpColorPressed_ = ReadColourProperty(bag, "XPColor_Pressed", 0x80000014);
    xpColorHover_ = ReadColourProperty(bag, "XPColor_Hover", 0x80000016);
    xpDefaultColors_ = ReadBoolProperty(bag, "XPDefaultColors", true);
    soundOver_ = ReadTextProperty(bag, "SoundOver", kDefaultSoundOver);
    soundClick_ = ReadTextProperty(bag, "SoundClick", kDefaultSoundClick);
    // Just recorded here; the cursor itself comes from the stored MousePointer and MouseIcon,
    // which SetDefCurHand sets together.
    defCurHand_ = ReadBoolProperty(bag, "DefCurHand", true);
    xpShowBorderAlways_ = ReadBoolProperty(bag, "XPShowBorderAlways", false);
    maskColor_ = ReadColourProperty(bag, "MaskColor", 0);
    transparentBG_ = ReadBoolProperty(bag, "TransparentBG", false);
    // The limits are those of int16_t, so the cast can't change the number; a stored 40000 gives
    // the default 1.
    bevel_ = static_cast<int16_t>(ReadIntProperty(bag, "BEVEL", 1, -32768, 32767));
    bevelDepth_ = static_cast<int16_t>(ReadIntProperty(bag, "BEVELDEPTH", 8, -32768, 32767));

    SetAccessKey();
    // Used instead of a plain Refresh because the style just read may need the window mask set or
    // removed.
    handleResize();
}

void VelnorButton::WriteProperties(PropertyBag &bag) const {
    // An empty picture is written as a null value, which readPicture turns back into an empty
    // picture.
    auto picture = [](const ButtonPicture &p) { return p.isNone() ? QVariant() : QVariant::fromValue(p); };
    bag.WriteProperty(QStringLiteral("Caption"), caption_, objectName());
    bag.WriteProperty(QStringLiteral("PicturePosition"), picturePosition_, 1);
    bag.WriteProperty(QStringLiteral("ButtonStyle"), buttonStyle_, 2);
    // While the pointer is over the button picture_ may hold the hover picture, so the resting one
    // is saved.
    bag.WriteProperty(QStringLiteral("Picture"), picture(isHover_ ? normalPicture_ : picture_));
    bag.WriteProperty(QStringLiteral("PictureWidth"), pictureWidth_, 32);
    bag.WriteProperty(QStringLiteral("PictureHeight"), pictureHeight_, 32);
    bag.WriteProperty(QStringLiteral("PictureSize"), pictureSize_, 1);
    bag.WriteProperty(QStringLiteral("OriginalPicSizeW"), originalPicSizeW_, 32);
    bag.WriteProperty(QStringLiteral("OriginalPicSizeH"), originalPicSizeH_, 32);
    bag.WriteProperty(QStringLiteral("PictureHover"), picture(pictureHover_));
    bag.WriteProperty(QStringLiteral("Enabled"), isEnabled(), true);
    bag.WriteProperty(QStringLiteral("Font"), gFont_, ambientFont());
    bag.WriteProperty(QStringLiteral("MouseIcon"), mouseIcon_ ? QVariant::fromValue(*mouseIcon_) : QVariant());
    bag.WriteProperty(QStringLiteral("MousePointer"), mousePointer_, 0);
    bag.WriteProperty(QStringLiteral("ShowFocusRect"), showFocusRect_, true);
    bag.WriteProperty(QStringLiteral("URL"), url_, QString());
    // int64_t can be long, for which QVariant has no constructor of its own; the cast picks the
    // long long one.
    bag.WriteProperty(QStringLiteral("XPColor_Pressed"), qlonglong(xpColorPressed_), qlonglong(0x80000014));
    bag.WriteProperty(QStringLiteral("XPColor_Hover"), qlonglong(xpColorHover_), qlonglong(0x80000016));
    bag.WriteProperty(QStringLiteral("XPDefaultColors"), xpDefaultColors_, true);
    bag.WriteProperty(QStringLiteral("BackColor"), qlonglong(backColor_), qlonglong(0x8000000F));
    bag.WriteProperty(QStringLiteral("ForeColor"), qlonglong(foreColor_), qlonglong(0x80000012));
    bag.WriteProperty(QStringLiteral("SoundOver"), soundOver_, kDefaultSoundOver);
    bag.WriteProperty(QStringLiteral("SoundClick"), soundClick_, kDefaultSoundClick);
    bag.WriteProperty(QStringLiteral("DefCurHand"), defCurHand_, true);
    bag.WriteProperty(QStringLiteral("XPShowBorderAlways"), xpShowBorderAlways_, false);
    bag.WriteProperty(QStringLiteral("MaskColor"), qlonglong(maskColor_), qlonglong(0));
    bag.WriteProperty(QStringLiteral("TransparentBG"), transparentBG_, false);
    bag.WriteProperty(QStringLiteral("BEVEL"), int(bevel_), 1);
    bag.WriteProperty(QStringLiteral("BEVELDEPTH"), int(bevelDepth_), 8);
}

void VelnorButton::ApplyWindowDesign() {
    // One repaint for the whole design rather than one per property.
    holdRefresh_ = true;
    // The setters still emit their PropertyChanged signals one by one; just the painting is held
    // back. Style 3 also turns the transparent background off, and size 0 makes the picture 16 by
    // 16.
    SetButtonStyle(3);
    SetPictureSize(0);
    SetDefCurHand(true);
    SetSoundOver(QString());
    SetSoundClick(QString());
    SetURL(QString());
    SetShowFocusRect(false);
    holdRefresh_ = false;
    // The flag is cleared before the repaint, so a later design starts with nothing pending. No
    // repaint happens if none was asked for.
    if (std::exchange(refreshHeld_, false))
        Refresh();
}

// ---- Properties --------------------------------------------------------------

void VelnorButton::SetEnabled(bool value) {
    QWidget::setEnabled(value);
    Refresh();
    notify("Enabled");
}

void VelnorButton::SetFont(const QFont &value) {
    // Copies these attributes into the present font instead of replacing it, so others, such as
    // letter spacing, stay as they were.
    gFont_.setFamily(value.family());
    // A font sized in pixels reports a point size of -1, so its pixel size is used instead.
    if (value.pointSizeF() > 0)
        gFont_.setPointSizeF(value.pointSizeF());
    else if (value.pixelSize() > 0)
        gFont_.setPixelSize(value.pixelSize());
    gFont_.setBold(value.bold());
    gFont_.setItalic(value.italic());
    gFont_.setUnderline(value.underline());
    gFont_.setStrikeOut(value.strikeOut());
    QWidget::setFont(gFont_);
    Refresh();
    notify("Font");
}

void VelnorButton::SetMousePointer(int value) {
    mousePointer_ = value;
    applyCursor();
    notify("MousePointer");
}

void VelnorButton::SetMouseIcon(const std::optional<QCursor> &value) {
    mouseIcon_ = value;
    applyCursor();
    notify("MouseIcon");
}

void VelnorButton::applyCursor() {
    // 99 without an icon gives the cursor back to the parent, as an unknown number does.
    if (mousePointer_ == 99) {
        if (mouseIcon_)
            setCursor(*mouseIcon_);
        else
            unsetCursor();
        return;
    }
    if (const auto shape = pointerShape(mousePointer_))
        setCursor(*shape);
    else
        unsetCursor();
}

void VelnorButton::SetShowFocusRect(bool value) {
    showFocusRect_ = value;
    Refresh();
    notify("ShowFocusRect");
}

void VelnorButton::SetURL(const QString &value) {
    url_ = value;
    notify("URL");
}

void VelnorButton::SetCaption(const QString &value) {
    caption_ = value;
    // The Alt shortcut comes from the caption, so the old one has to be released and the new one
    // taken.
    SetAccessKey();
    Refresh();
    notify("Caption");
}

void VelnorButton::SetButtonStyle(int value) {
    buttonStyle_ = value;
    // Style 3 is drawn in a window shape of its own, which handleResize sets, and goes with an
    // opaque background.
    if (value == 3)
        SetTransparentBG(false);
    // Sets or removes the window mask for the new style and then repaints.
    handleResize();
    notify("ButtonStyle");
}

void VelnorButton::SetPicturePosition(int value) {
    picturePosition_ = value;
    Refresh();
    notify("PicturePosition");
}

void VelnorButton::SetPicture(const ButtonPicture &value) {
    picture_ = value;
    // Kept as well so that leaving the button brings back this picture and not an older one.
    normalPicture_ = value;
    originalPicSizeW_ = value.isNone() ? 32 : value.width();
    originalPicSizeH_ = value.isNone() ? 32 : value.height();
    // Size 2 follows the picture: one of 48 by 24 sets the drawn size to 48 by 24, while sizes 0
    // and 1 keep their fixed squares. An empty picture counts as 32 by 32.
    if (pictureSize_ == 2) {
        pictureWidth_ = originalPicSizeW_;
        pictureHeight_ = originalPicSizeH_;
    }
    Refresh();
    notify("Picture");
}

void VelnorButton::SetPictureWidth(int value) {
    // PictureSize keeps its number, so a later SetPictureSize(0), (1) or (2) replaces this width,
    // and so does a new picture while the size is 2.
    pictureWidth_ = value;
    Refresh();
    notify("PictureWidth");
}

void VelnorButton::SetPictureHeight(int value) {
    pictureHeight_ = value;
    Refresh();
    notify("PictureHeight");
}

void VelnorButton::SetPictureSize(int value) {
    pictureSize_ = value;
    // Other numbers are stored but leave the width and height as they are.
    switch (value) {
    case 0:
        pictureWidth_ = pictureHeight_ = 16;
        break;
    case 1:
        pictureWidth_ = pictureHeight_ = 32;
        break;
    case 2:
        pictureWidth_ = picture_.isNone() ? 32 : originalPicSizeW_;
        pictureHeight_ = picture_.isNone() ? 32 : originalPicSizeH_;
        break;
    default:
        break;
    }
    Refresh();
    notify("PictureSize");
}

void VelnorButton::SetPictureHover(const ButtonPicture &value) {
    // Taken up when the pointer next enters; a button already hovered keeps the picture it shows.
    pictureHover_ = value;
    notify("PictureHover");
}

void VelnorButton::SetXPColor_Pressed(int64_t value) {
    xpColorPressed_ = colourValue(value);
    notify("XPColor_Pressed");
}

void VelnorButton::SetXPColor_Hover(int64_t value) {
    xpColorHover_ = colourValue(value);
    notify("XPColor_Hover");
}

void VelnorButton::SetXPDefaultColors(bool value) {
    xpDefaultColors_ = value;
    notify("XPDefaultColors");
}

void VelnorButton::SetBackColor(int64_t value) {
    backColor_ = colourValue(value);
    Refresh();
    notify("BackColor");
}

void VelnorButton::SetForeColor(int64_t value) {
    foreColor_ = colourValue(value);
    Refresh();
    notify("ForeColor");
}

void VelnorButton::SetSoundOver(const QVariant &value) {
    // The argument is a variant, so a null one gives an empty name.
    soundOver_ = value.toString();
    notify("SoundOver");
}

void VelnorButton::SetSoundClick(const QString &value) {
    soundClick_ = value;
    notify("SoundClick");
}

QString VelnorButton::version() const { return QStringLiteral("1.0"); }

// The version is fixed: the value is ignored and no change is announced.
void VelnorButton::SetVersion(const QString &) {}

void VelnorButton::SetDefCurHand(bool value) {
    defCurHand_ = value;
    if (value) {
        // Icon and pointer number go together, because applyCursor looks at the icon only when the
        // number is 99. Switching off clears just the icon, so with 99 still set the parent's
        // cursor shows.
        mouseIcon_ = QCursor(Qt::PointingHandCursor);
        mousePointer_ = 99;
    } else {
        mouseIcon_.reset();
    }
    applyCursor();
    notify("DefCurHand");
}

void VelnorButton::SetXPShowBorderAlways(bool value) {
    xpShowBorderAlways_ = value;
    notify("XPShowBorderAlways");
}

void VelnorButton::SetMaskColor(int64_t value) {
    maskColor_ = colourValue(value);
    Refresh();
    notify("MaskColor");
}

void VelnorButton::SetTransparentBG(bool value) {
    transparentBG_ = value;
    Refresh();
    notify("TransparentBG");
}

void VelnorButton::SetBEVEL(int16_t value) {
    bevel_ = value;
    Refresh();
    notify("BEVEL");
}

void VelnorButton::SetBEVELDEPTH(int16_t value) {
    bevelDepth_ = value;
    Refresh();
    notify("BEVELDEPTH");
}

void VelnorButton::SetDesignMode(bool value) {
    // Part of the face but not of the stored properties, so there is no PropertyChanged.
    designMode_ = value;
    Refresh();
}

void VelnorButton::SetDisplayAsDefault(bool value) {
    displayAsDefault_ = value;
    Refresh();
}

// ---- Painting ----------------------------------------------------------------

ButtonFace VelnorButton::FaceState() const {
    // Copies whatever the painting depends on into one value, so that the same face can be painted
    // again later even if the fields have moved on. A new field that affects the look has to be
    // added here too.
    ButtonFace f;
    f.width = width();
    f.height = height();
    f.buttonStyle = buttonStyle_;
    f.enabled = isEnabled();
    f.hasFocus = hasFocus_;
    f.isDown = isDown_;
    f.isHover = isHover_;
    f.designMode = designMode_;
    f.displayAsDefault = displayAsDefault_;
    f.caption = caption_;
    f.font = gFont_;
    f.picture = picture_;
    f.pictureWidth = pictureWidth_;
    f.pictureHeight = pictureHeight_;
    f.originalPicSizeW = originalPicSizeW_;
    f.originalPicSizeH = originalPicSizeH_;
    f.picturePosition = picturePosition_;
    f.backColor = backColor_;
    f.foreColor = foreColor_;
    f.maskColor = maskColor_;
    f.xpColorPressed = xpColorPressed_;
    f.xpColorHover = xpColorHover_;
    f.xpDefaultColors = xpDefaultColors_;
    f.xpShowBorderAlways = xpShowBorderAlways_;
    f.showFocusRect = showFocusRect_;
    f.transparentBG = transparentBG_;
    f.bevel = bevel_;
    f.bevelDepth = bevelDepth_;
    f.palette = palette();
    // The parent's background is gathered just for a transparent button. A parent filled with a
    // plain colour has no texture, and the image stays null.
    if (transparentBG_ && parentWidget()) {
        const QWidget *p = parentWidget();
        const QBrush brush = p->palette().brush(p->backgroundRole());
        f.parentBackground = brush.textureImage();
        if (f.parentBackground.isNull() && !brush.texture().isNull())
            f.parentBackground = brush.texture().toImage();
        f.positionInParent = pos();
    }
    // The rectangles of the previous painting go in with the snapshot; paintFace then lets
    // PaintButton write the new ones to layout_.
    f.layout = layout_;
    return f;
}

void VelnorButton::Refresh() {
    // Remembers that a repaint was wanted, for ApplyWindowDesign to do once at its end.
    if (holdRefresh_) {
        refreshHeld_ = true;
        return;
    }
    // A shown button is painted at once; a hidden one when it is drawn or
    // its face is read.
    if (isVisible())
        paintFace();
    else
        faceStale_ = true;
    // paintFace fills only the image in memory; this asks Qt to bring it to the screen.
    update();
}

void VelnorButton::paintFace() const {
    // The snapshot is kept because paintEvent drops the image after drawing it, and face() then
    // rebuilds it from here.
    painted_ = FaceState();
    surface_ = PaintButton(painted_, &layout_);
    faceStale_ = false;
}

QImage VelnorButton::face() const {
    // Comparing sizes catches a resize whose event hasn't arrived yet, as happens with hidden
    // widgets.
    if (faceStale_ || QSize(painted_.width, painted_.height) != size())
        paintFace();
    // The same values paint the same face and the same rectangles.
    return surface_.isNull() ? PaintButton(painted_) : surface_;
}

void VelnorButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.drawImage(0, 0, face());
    // Frees the image once drawn. When the window is uncovered later, face() makes it again from
    // painted_, so the look stays that of the last paintFace.
    surface_ = QImage();
}

void VelnorButton::handleResize() {
    const int w = width(), h = height();
    if (w < kMinimumPixels || h < kMinimumPixels) {
        // The resize this causes runs the rest of the handling.
        resize(std::max(w, int(kMinimumPixels)), std::max(h, int(kMinimumPixels)));
        // A maximum size set on the widget can keep it too small; stopping here avoids asking for
        // the same resize again and again.
        if (width() < kMinimumPixels || height() < kMinimumPixels)
            return;
    }
    if (buttonStyle_ == 3) {
        // The mask is made for one size, so it is built anew on each pass while style 3 is on.
        setMask(MakeButtonRegion(width(), height()));
        masked_ = true;
    } else if (masked_) {
        // masked_ limits this to a mask set above; one put on the widget from elsewhere is left
        // alone.
        clearMask();
        masked_ = false;
    }
    Refresh();
}

void VelnorButton::resizeEvent(QResizeEvent *) { handleResize(); }

void VelnorButton::changeEvent(QEvent *e) {
    // The face depends on isEnabled() and palette(), which can change without a setter here, for
    // instance when the parent is disabled.
    switch (e->type()) {
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        Refresh();
        break;
    default:
        break;
    }
    QWidget::changeEvent(e);
}

// ---- Input -----------------------------------------------------------------

bool VelnorButton::inside(float x, float y) const {
    // The right and bottom edges lie outside: at a width of 80, x 79.5 is inside and x 80 is not.
    return x >= 0 && x < width() && y >= 0 && y < height();
}

void VelnorButton::mouseDownHandling(int button, int shift, float x, float y) {
    // Kept for a double click that arrives without a press of its own and for the shift value sent
    // with MouseOut.
    lastMouseDown_ = {button, shift, x, y};
    // The right button (2) reports MouseDown but doesn't draw the button as pressed.
    if (button != 2) {
        isDown_ = true;
        Refresh();
    }
    emit MouseDown(button, shift, x, y);
}

void VelnorButton::mouseUpHandling(int button, int shift, float x, float y) {
    QPointer<VelnorButton> self(this);
    isDown_ = false;
    if (button != 2) {
        // Drawn released before Click goes out, so a handler that runs for long doesn't leave the
        // button looking pressed.
        Refresh();
        // Letting go outside the button cancels the click, but MouseUp is still sent.
        if (inside(x, y)) {
            PlayWave(soundClick_);
            emit Click();
            if (!self)
                return;
            // Read after Click, so a handler may still change the URL that is opened. MouseUp
            // comes last.
            GoToURL();
        }
    }
    emit MouseUp(button, shift, x, y);
}

void VelnorButton::mousePressEvent(QMouseEvent *e) {
    const int button = vbButton(e->button());
    if (!button) {
        QWidget::mousePressEvent(e);
        return;
    }
    // Tells the double-click handler that this press has been dealt with, so MouseDown isn't sent
    // twice.
    pressSeen_ = true;
    mouseDownHandling(button, vbShift(e->modifiers()), float(e->position().x()), float(e->position().y()));
}

void VelnorButton::mouseDoubleClickEvent(QMouseEvent *e) {
    if (!vbButton(e->button())) {
        QWidget::mouseDoubleClickEvent(e);
        return;
    }
    // The desktop delivers the second press of a double click as a press too;
    // the press is handled once, with the values of the last press.
    if (pressSeen_)
        return;
    pressSeen_ = true;
    mouseDownHandling(lastMouseDown_.button, lastMouseDown_.shift, lastMouseDown_.x, lastMouseDown_.y);
}

void VelnorButton::mouseReleaseEvent(QMouseEvent *e) {
    const int button = vbButton(e->button());
    if (!button) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    // Ends the press, so that a double click arriving without a new press counts as one.
    pressSeen_ = false;
    mouseUpHandling(button, vbShift(e->modifiers()), float(e->position().x()), float(e->position().y()));
}

void VelnorButton::mouseMoveEvent(QMouseEvent *e) {
    QPointer<VelnorButton> self(this);
    const float x = float(e->position().x()), y = float(e->position().y());
    const int shift = vbShift(e->modifiers());
    // While a button is held, Qt also sends moves from outside the widget, which must not start
    // hovering.
    if (inside(x, y) && !isHover_) {
        overTimer_.start();
        // Set before the signal and before events are processed below: a further move handled in
        // the meantime would otherwise enter again.
        isHover_ = true;
        if (!pictureHover_.isNone())
            picture_ = pictureHover_;
        emit MouseIn(shift);
        if (!self)
            return;
        Refresh();
        // Lets the hover face reach the screen before the sound starts. Events handled here may
        // delete the button, hence the second check.
        QCoreApplication::processEvents();
        if (!self)
            return;
        PlayWave(soundOver_);
    }
    emit MouseMove(vbButtons(e->buttons()), shift, x, y);
}

void VelnorButton::onOverTimer() {
    // Runs at each tick while hovering. Asking what lies under the pointer also notices another
    // window that has come up over the button.
    if (QApplication::widgetAt(QCursor::pos()) == this)
        return;
    QPointer<VelnorButton> self(this);
    overTimer_.stop();
    isHover_ = false;
    picture_ = normalPicture_;
    // A timer tick carries no modifier keys, so the shift value of the last press is sent.
    emit MouseOut(lastMouseDown_.shift);
    if (!self)
        return;
    Refresh();
    if (isDown_) {
        // Drawn released while the pointer is away; still pressed.
        isDown_ = false;
        // Called directly because Refresh on a hidden button would just mark the face stale, and
        // it would later be painted with isDown_ true again. The snapshot taken now holds the
        // released state, so the delayed paintEvent draws that even though isDown_ is restored at
        // once.
        paintFace();
        update();
        isDown_ = true;
    }
}

void VelnorButton::keyPressEvent(QKeyEvent *e) {
    QPointer<VelnorButton> self(this);
    const int code = virtualKey(e);
    const int shift = vbShift(e->modifiers());
    // Auto-repeat sends further presses while a key is held; those skip the pressed look but still
    // emit KeyDown and KeyPress.
    if (!keyHeld_) {
        if (code == 32) {
            isDown_ = true;
            isHover_ = true;
            Refresh();
        }
        keyHeld_ = true;
    }
    emit KeyDown(code, shift);
    if (!self)
        return;
    const QString text = e->text();
    if (!text.isEmpty()) {
        // Only the first character of the key's text is reported. Keys without text, such as the
        // arrows, emit KeyDown alone.
        emit KeyPress(vb::Asc(text.at(0)));
        if (!self)
            return;
    }
    // Keys other than Space go on to the window too (Escape, Enter ...).
    if (code != 32)
        e->ignore();
}

void VelnorButton::keyReleaseEvent(QKeyEvent *e) {
    // Some platforms send a release with each repeat; acting on it would click again and again
    // while Space is held.
    if (e->isAutoRepeat())
        return;
    QPointer<VelnorButton> self(this);
    const int code = virtualKey(e);
    const int shift = vbShift(e->modifiers());
    if (code == 32) {
        isDown_ = false;
        isHover_ = false;
        Refresh();
        // Space counts as the left button released at (0, 0). That point is inside the button, so
        // the sound, Click, the link and MouseUp all follow as for a mouse click.
        mouseUpHandling(1, shift, 0, 0);
        if (!self)
            return;
    }
    keyHeld_ = false;
    emit KeyUp(code, shift);
    if (self && code != 32)
        e->ignore();
}

void VelnorButton::focusInEvent(QFocusEvent *e) {
    hasFocus_ = true;
    Refresh();
    QWidget::focusInEvent(e);
}

void VelnorButton::focusOutEvent(QFocusEvent *e) {
    hasFocus_ = false;
    // After the focus moves, the release of a held Space goes to another widget, and the button
    // would stay pressed.
    isDown_ = false;
    Refresh();
    QWidget::focusOutEvent(e);
}

bool VelnorButton::event(QEvent *e) {
    // Arrives for the shortcut taken by SetAccessKey.
    if (e->type() == QEvent::Shortcut) {
        accessKeyPressed();
        return true;
    }
    return QWidget::event(e);
}

void VelnorButton::accessKeyPressed() {
    if (!isEnabled())
        return;
    QPointer<VelnorButton> self(this);
    // The access key clicks without the sound, the pressed look or the mouse signals.
    emit Click();
    if (!self)
        return;
    GoToURL();
}

void VelnorButton::SetAccessKey() {
    accessKeys_ = AccessKeyList(caption_);
    // The old shortcut has to be released, or the button would go on reacting to the letter of its
    // former caption. An id of 0 means none is held.
    if (shortcutId_) {
        releaseShortcut(shortcutId_);
        shortcutId_ = 0;
    }
    if (!accessKeys_.isEmpty()) {
        // Only the first access key gets a shortcut. Qt's letter keys have the codes of the
        // capitals, so "s" must become "S" to give Alt+S.
        const QChar c = accessKeys_.at(0).toUpper();
        shortcutId_ = grabShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(c.unicode()))));
    }
}

// ---- Sounds and links --------------------------------------------------------

void VelnorButton::PlayWave(const QString &file) {
    // Names written with "\" between folders find the same files here.
    QString name = file;
    // ".\resources\over.wav" becomes "./resources/over.wav".
    name.replace(u'\\', u'/');
    platform::PlaySoundFile(name);
}

void VelnorButton::GoToURL() {
    // The test is exact in letter case. "MAILTO:" goes to navigate instead, which sees the scheme
    // in small letters and ends in shellOpen as well. An empty URL opens nothing.
    if (url_.left(7) == QLatin1String("mailto:"))
        shellOpen(url_);
    else if (!url_.isEmpty())
        navigate(url_);
}

} // namespace ui
