/*
 * Shows a text as a web link and opens its address on a click. An inner label carries the text,
 * font, colours and frame, and an event filter on it turns its mouse events into this widget's
 * signals. The first mouse move starts the hover state, which saves and replaces the text colour;
 * a repeating timer then polls the pointer and ends that state once it has left. The property
 * setters emit PropertyChanged, and those that can alter the label's size refit the widget to it.
 */
#include "ui/hyperlink.h"

#include "base/colors.h"
#include "platform/sound.h"
#include "ui/defaultbrowser.h"
#include "ui/frmabout.h"
#include "ui/propertybag.h"

#include <QApplication>
#include <QBitmap>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryFile>

namespace ui {

namespace {

const QString kCaptionReadDefault = QStringLiteral("Hyperlink AX II");
const QString kCaptionWriteDefault = QStringLiteral("Hyperlink AX");
constexpr int64_t kForeColorWriteDefault = 4210752; // red, green and blue 64
constexpr int64_t kBackColorWriteDefault = 0x8000000F; // the button face

// The value of one button for MouseDown and MouseUp; a button outside these three gives 0.
int VbButton(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

// The held buttons as a sum of bits: left and right together give 1 | 2 = 3, none gives 0.
int VbButtons(Qt::MouseButtons b) {
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

int VbShift(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

// Writes value under name unless it equals the writing default, in which
// case the key is left out.
void WriteUnlessDefault(PropertyBag &bag, const QString &name, const QVariant &value, const QVariant &writeDefault) {
    // Removing the key, not just skipping the write, keeps a value from an earlier save from
    // staying in the bag after the property has gone back to its default.
    if (value == writeDefault)
        bag.Remove(name);
    else
        bag.WriteProperty(name, value, writeDefault);
}

// WriteProperties stores a font as its toString text, so that form is parsed back here. Another
// type, or a string that fromString rejects, gives the fallback.
QFont FontFrom(const QVariant &v, const QFont &fallback) {
    if (v.canConvert<QFont>() && v.userType() == QMetaType::QFont)
        return v.value<QFont>();
    if (v.userType() == QMetaType::QString) {
        QFont f;
        if (f.fromString(v.toString()))
            return f;
    }
    return fallback;
}

} // namespace

HyperLink::HyperLink(QWidget *parent) : QWidget(parent), lblHyperlink_(new QLabel(this)) {
    lblHyperlink_->setObjectName(QStringLiteral("lblHyperlink"));
    // Without tracking, Qt sends moves only while a button is held, and a pointer just passing
    // over would not start the hover.
    lblHyperlink_->setMouseTracking(true);
    // Makes the label paint its background, so that the Window colour set by applyColors shows.
    lblHyperlink_->setAutoFillBackground(true);
    lblHyperlink_->installEventFilter(this);
    myTimer_.setObjectName(QStringLiteral("myTimer"));
    myTimer_.setInterval(kHoverInterval);
    connect(&myTimer_, &QTimer::timeout, this, &HyperLink::onTimer);
    InitProperties();
}

// Defined here, where QTemporaryFile is a complete type; the header only declares it, and the
// unique_ptr has to delete it.
HyperLink::~HyperLink() = default;

QCursor HyperLink::LinkCursor() {
    // A pointing hand, 32 x 32, its finger tip at column 12, row 5.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath hand;
    hand.moveTo(10, 6);
    // The curve runs from (10, 6) to (14, 6) with control point (12, 3), so it peaks at column 12,
    // row 1.5 + 1.5 + 1.5 = 4.5, just at the hot spot.
    hand.quadTo(12, 3, 14, 6);
    hand.lineTo(14, 14);
    hand.lineTo(16, 13);
    hand.lineTo(18, 14);
    hand.lineTo(20, 14);
    hand.lineTo(22, 15);
    hand.lineTo(24, 16);
    hand.lineTo(24, 24);
    hand.lineTo(21, 29);
    hand.lineTo(12, 29);
    hand.lineTo(6, 20);
    hand.lineTo(6, 17);
    hand.lineTo(8, 17);
    hand.lineTo(10, 19);
    hand.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(hand);
    p.end();
    return QCursor(pm, 12, 5);
}

// ---- Persistence -----------------------------------------------------------

void HyperLink::InitProperties() {
    // Font, Enabled, Alignment, AutoSize, Appearance and BorderStyle are not set here; they keep
    // the member initialisers or the label's own state.
    SetLink(QString::fromLatin1(kPlaceholderLink));
    SetHoverColor(255);
    SetAutoToolTip(true);
    SetSoundOn(true);
    SetMOUnderline(true);
    SetMOPointer(true);
    SetSoundID(101);
    SetCaption(kCaptionWriteDefault);
    SetForeColor(kForeColorWriteDefault);
    SetBackColor(kBackColorWriteDefault);
}

void HyperLink::ReadProperties(const PropertyBag &bag) {
    // A missing key gives the default named here, not the present value. The font and the two
    // colours fall back to the host's, looked up at the moment of reading.
    SetFont(FontFrom(bag.ReadProperty(QStringLiteral("Font")), hostFont()));
    SetEnabled(bag.ReadProperty(QStringLiteral("Enabled"), true).toBool());
    SetCaption(bag.ReadProperty(QStringLiteral("Caption"), kCaptionReadDefault).toString());
    SetAlignment(int16_t(bag.ReadProperty(QStringLiteral("Alignment"), 0).toInt()));
    SetAutoSize(bag.ReadProperty(QStringLiteral("AutoSize"), true).toBool());
    SetLink(bag.ReadProperty(QStringLiteral("HyperLink"), QString::fromLatin1(kPlaceholderLink)).toString());
    SetHoverColor(bag.ReadProperty(QStringLiteral("HoverColor"), 255).toLongLong());
    SetAppearance(int16_t(bag.ReadProperty(QStringLiteral("Appearance"), 1).toInt()));
    SetBorderStyle(int16_t(bag.ReadProperty(QStringLiteral("BorderStyle"), 0).toInt()));
    SetForeColor(bag.ReadProperty(QStringLiteral("ForeColor"), qlonglong(hostForeColor())).toLongLong());
    SetBackColor(bag.ReadProperty(QStringLiteral("BackColor"), qlonglong(hostBackColor())).toLongLong());
    SetAutoToolTip(bag.ReadProperty(QStringLiteral("AutoToolTip"), true).toBool());
    SetSoundOn(bag.ReadProperty(QStringLiteral("SoundOn"), true).toBool());
    SetSoundID(long(bag.ReadProperty(QStringLiteral("SoundID"), 101).toLongLong()));
    SetMOUnderline(bag.ReadProperty(QStringLiteral("MOUnderline"), true).toBool());
    SetMOPointer(bag.ReadProperty(QStringLiteral("MOPointer"), true).toBool());
}

void HyperLink::WriteProperties(PropertyBag &bag) const {
    // Fonts are compared as text. One equal to the host's is left out, so the next read takes
    // whatever font the host has then.
    WriteUnlessDefault(bag, QStringLiteral("Font"), Font().toString(), hostFont().toString());
    WriteUnlessDefault(bag, QStringLiteral("Enabled"), Enabled(), true);
    WriteUnlessDefault(bag, QStringLiteral("Caption"), Caption(), kCaptionWriteDefault);
    WriteUnlessDefault(bag, QStringLiteral("Alignment"), int(alignment_), 0);
    WriteUnlessDefault(bag, QStringLiteral("AutoSize"), autoSize_, true);
    WriteUnlessDefault(bag, QStringLiteral("HyperLink"), link_, QString::fromLatin1(kPlaceholderLink));
    WriteUnlessDefault(bag, QStringLiteral("HoverColor"), qlonglong(hoverColor_), qlonglong(255));
    WriteUnlessDefault(bag, QStringLiteral("Appearance"), int(appearance_), 1);
    WriteUnlessDefault(bag, QStringLiteral("BorderStyle"), int(borderStyle_), 0);
    WriteUnlessDefault(bag, QStringLiteral("ForeColor"), qlonglong(foreColor_), qlonglong(kForeColorWriteDefault));
    WriteUnlessDefault(bag, QStringLiteral("BackColor"), qlonglong(backColor_), qlonglong(kBackColorWriteDefault));
    WriteUnlessDefault(bag, QStringLiteral("AutoToolTip"), autoToolTip_, true);
    WriteUnlessDefault(bag, QStringLiteral("SoundOn"), soundOn_, true);
    WriteUnlessDefault(bag, QStringLiteral("SoundID"), qlonglong(soundId_), qlonglong(101));
    WriteUnlessDefault(bag, QStringLiteral("MOUnderline"), moUnderline_, true);
    WriteUnlessDefault(bag, QStringLiteral("MOPointer"), moPointer_, true);
}

// ---- Properties --------------------------------------------------------------

bool HyperLink::Enabled() const { return lblHyperlink_->isEnabled(); }
void HyperLink::SetEnabled(bool value) {
    // Only the inner label is disabled, and Enabled() reads the state back from it.
    lblHyperlink_->setEnabled(value);
    emit PropertyChanged(QStringLiteral("Enabled"));
}

QFont HyperLink::Font() const { return lblHyperlink_->font(); }
void HyperLink::SetFont(const QFont &value) {
    lblHyperlink_->setFont(value);
    emit PropertyChanged(QStringLiteral("Font"));
    ApplyAutoSize();
}

void HyperLink::SetLink(const QString &value) {
    link_ = value.trimmed();
    emit PropertyChanged(QStringLiteral("HyperLink"));
}

QString HyperLink::Caption() const { return lblHyperlink_->text(); }
void HyperLink::SetCaption(const QString &value) {
    // The comparison has to come before setText. PropertyChanged goes out on each call, Change
    // only when the text differs.
    const bool changed = lblHyperlink_->text() != value;
    lblHyperlink_->setText(value);
    emit PropertyChanged(QStringLiteral("Caption"));
    ApplyAutoSize();
    if (changed)
        emit Change(); // the label's change, the size rule applied above
}

void HyperLink::SetAlignment(int16_t value) {
    alignment_ = value;
    applyAlignment();
    emit PropertyChanged(QStringLiteral("Alignment"));
    ApplyAutoSize();
}

void HyperLink::SetAutoSize(bool value) {
    autoSize_ = value;
    emit PropertyChanged(QStringLiteral("AutoSize"));
    ApplyAutoSize();
}

void HyperLink::SetHoverColor(int64_t value) {
    hoverColor_ = value;
    emit PropertyChanged(QStringLiteral("HoverColor"));
}

void HyperLink::SetAppearance(int16_t value) {
    appearance_ = value;
    applyFrame();
    emit PropertyChanged(QStringLiteral("Appearance"));
    ApplyAutoSize();
}

void HyperLink::SetBorderStyle(int16_t value) {
    borderStyle_ = value;
    applyFrame();
    emit PropertyChanged(QStringLiteral("BorderStyle"));
    ApplyAutoSize();
}

void HyperLink::SetForeColor(int64_t value) {
    foreColor_ = value;
    applyColors();
    emit PropertyChanged(QStringLiteral("ForeColor"));
}

void HyperLink::SetBackColor(int64_t value) {
    backColor_ = value;
    applyColors();
    emit PropertyChanged(QStringLiteral("BackColor"));
}

void HyperLink::SetAutoToolTip(bool value) {
    autoToolTip_ = value;
    emit PropertyChanged(QStringLiteral("AutoToolTip"));
}

void HyperLink::SetSoundOn(bool value) {
    soundOn_ = value;
    emit PropertyChanged(QStringLiteral("SoundOn"));
}

void HyperLink::SetMOUnderline(bool value) {
    moUnderline_ = value;
    emit PropertyChanged(QStringLiteral("MOUnderline"));
}

void HyperLink::SetMOPointer(bool value) {
    moPointer_ = value;
    emit PropertyChanged(QStringLiteral("MOPointer"));
}

void HyperLink::SetSoundID(long value) {
    soundId_ = value;
    emit PropertyChanged(QStringLiteral("SoundID"));
}

void HyperLink::About() {
    // exec blocks until the box is closed, so ActivateForm has to fill it beforehand. No main
    // window is passed.
    frmAbout box(nullptr);
    box.setWindowModality(Qt::ApplicationModal);
    box.ActivateForm();
    box.exec();
}

// ---- Layout and look ---------------------------------------------------------

void HyperLink::ApplyAutoSize() {
    // With AutoSize the label fits its text and the widget takes the label's size; without it the
    // label fills the size the widget has. The resize leads into resizeEvent, which leaves the
    // label alone while autoSize_ is set, so the two do not set each other off.
    if (autoSize_) {
        lblHyperlink_->adjustSize();
        lblHyperlink_->move(0, 0);
        resize(lblHyperlink_->size());
    } else {
        lblHyperlink_->setGeometry(rect());
    }
}

void HyperLink::UseHostColors() {
    SetForeColor(hostForeColor());
    SetBackColor(hostBackColor());
}

void HyperLink::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    if (!autoSize_)
        lblHyperlink_->setGeometry(rect());
}

void HyperLink::applyColors() {
    // Starting from the label's palette keeps its other roles. The colour numbers are resolved
    // against this widget's palette, because the label's own roles are the ones being overwritten.
    QPalette pal = lblHyperlink_->palette();
    pal.setColor(QPalette::WindowText, vb::ColorFromLong(foreColor_, palette()));
    pal.setColor(QPalette::Window, vb::ColorFromLong(backColor_, palette()));
    lblHyperlink_->setPalette(pal);
}

void HyperLink::applyFrame() {
    // Appearance counts only with BorderStyle 1; any other border style removes the frame.
    if (borderStyle_ == 1)
        lblHyperlink_->setFrameStyle(appearance_ == 1 ? (QFrame::Panel | QFrame::Sunken) : (QFrame::Box | QFrame::Plain));
    else
        lblHyperlink_->setFrameStyle(QFrame::NoFrame);
}

void HyperLink::applyAlignment() {
    // A value other than 1 or 2 is laid out as left, though alignment_ keeps it as given.
    Qt::Alignment h = Qt::AlignLeft;
    if (alignment_ == 1)
        h = Qt::AlignRight;
    else if (alignment_ == 2)
        h = Qt::AlignHCenter;
    lblHyperlink_->setAlignment(h | Qt::AlignTop);
}

// The host is the parent widget. Without one the application's font is used, and the two colour
// getters below do the same with its palette.
QFont HyperLink::hostFont() const { return parentWidget() ? parentWidget()->font() : QApplication::font(); }

int64_t HyperLink::hostForeColor() const {
    const QPalette pal = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    return vb::LongFromColor(pal.color(QPalette::WindowText));
}

int64_t HyperLink::hostBackColor() const {
    const QPalette pal = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    return vb::LongFromColor(pal.color(QPalette::Window));
}

// ---- Input -------------------------------------------------------------------

bool HyperLink::eventFilter(QObject *watched, QEvent *event) {
    if (watched != lblHyperlink_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        // Further moves are ignored until LeaveHover clears hover_, so one stay of the pointer
        // gives one MouseOver.
        if (!hover_)
            hoverStart(VbButtons(me->buttons()), VbShift(me->modifiers()), float(me->position().x()),
                       float(me->position().y()));
        break;
    }
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        emit MouseDown(VbButton(me->button()), VbShift(me->modifiers()), float(me->position().x()),
                       float(me->position().y()));
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        emit MouseUp(VbButton(me->button()), VbShift(me->modifiers()), float(me->position().x()),
                     float(me->position().y()));
        // The label that took the press also gets the release when the pointer has been dragged
        // off it, so the position decides whether this is a click. Click follows MouseUp.
        if (me->button() == Qt::LeftButton && lblHyperlink_->rect().contains(me->position().toPoint()))
            labelClick();
        break;
    }
    default:
        break;
    }
    // The filter only listens: the base class returns false, and the label still handles the event
    // itself.
    return QWidget::eventFilter(watched, event);
}

void HyperLink::hoverStart(int button, int shift, float x, float y) {
    hover_ = true;
    if (moPointer_)
        lblHyperlink_->setCursor(LinkCursor());
    // The normal colour has to be saved before foreColor_ is overwritten. The field is set
    // directly, not through SetForeColor, so hovering sends no PropertyChanged.
    savedColor_ = foreColor_;
    foreColor_ = hoverColor_;
    applyColors();
    if (moUnderline_) {
        QFont f = lblHyperlink_->font();
        f.setUnderline(true);
        lblHyperlink_->setFont(f);
    }
    // With AutoToolTip off the label shows the tooltip set on this widget.
    lblHyperlink_->setToolTip(autoToolTip_ ? link_ : toolTip());
    myTimer_.start();
    emit MouseOver(button, shift, x, y);
}

bool HyperLink::IsMouseOver() const {
    // widgetAt gives null when the pointer is over none of the program's widgets, which ends the
    // hover as well.
    const QWidget *under = QApplication::widgetAt(QCursor::pos());
    return under == this || under == lblHyperlink_;
}

void HyperLink::onTimer() {
    // The timer repeats every kHoverInterval = 50 ms, so the hover look can outlast the pointer by
    // about that long. The next move over the label starts a new hover.
    if (IsMouseOver())
        return;
    LeaveHover();
    myTimer_.stop();
}

void HyperLink::LeaveHover() {
    hover_ = false;
    foreColor_ = savedColor_;
    applyColors();
    // The underline stays when the host's own font is underlined.
    if (moUnderline_ && !hostFont().underline()) {
        QFont f = lblHyperlink_->font();
        f.setUnderline(false);
        lblHyperlink_->setFont(f);
    }
    if (moPointer_)
        lblHyperlink_->setCursor(LinkCursor());
    emit MouseOut();
}

void HyperLink::labelClick() {
    // With an empty link there is no sound and no browser, but Click is still emitted, so a
    // listener can act on it alone.
    if (!link_.isEmpty()) {
        if (soundOn_)
            PlayResSound(soundId_);
        // Override cursors form a stack, so this call needs its matching restore.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        OpenUrlInBrowser(link_);
        QGuiApplication::restoreOverrideCursor();
    }
    emit Click();
}

// The click sound is a program resource ":/SOUND/<id>". The program ships
// none, so the click is silent unless one is added.
void HyperLink::PlayResSound(long id) {
    QFile resource(QStringLiteral(":/SOUND/%1").arg(id));
    if (!resource.open(QIODevice::ReadOnly))
        return;
    soundData_ = resource.readAll();
    // The player takes a file name, so the bytes go into a temporary file. QTemporaryFile deletes
    // its file when destroyed; held in a member, it outlasts this call and goes with the next
    // sound or with the widget.
    soundFile_ = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/vondrel-sound-XXXXXX.wav"));
    // A file that cannot be opened or is written short is dropped, and nothing is played.
    if (!soundFile_->open() || soundFile_->write(soundData_) != soundData_.size()) {
        soundFile_.reset();
        return;
    }
    // Buffered bytes have to reach the file before it is read by name.
    soundFile_->flush();
    platform::PlaySoundFile(soundFile_->fileName());
}

} // namespace ui
