/*
 * Gives the settings dialog its colour, three-state and digits-only controls together with the
 * checks behind them. A colour passes through IsValidColour whether it comes from text or from
 * SetBackColor, and is then kept as a signed 32-bit number that the swatch paints from. The check
 * box and the number box each treat what the user does more strictly than what the program sets.
 */
#include "settings/controls.h"

#include "base/colors.h"

#include <QEvent>
#include <QKeyEvent>

#include <algorithm>
#include <cstdint>

namespace settings {

bool IsValidColour(int64_t value) {
    // Both the signed and the unsigned spelling of 32 bits pass: -2147483643 and 2147483653 are
    // the same bits, 0x80000005. The range must be checked before the cast, which would silently
    // drop higher bits.
    if (value < INT32_MIN || value > UINT32_MAX)
        return false;
    const uint32_t v = static_cast<uint32_t>(value);
    // With the high bit set the rest is the number of a system colour, which must be known; -1
    // becomes 0x7FFFFFFF here.
    if (v & 0x80000000u)
        return vb::SystemColor(static_cast<int>(v & 0x7FFFFFFFu)).has_value();
    return v <= 0x00FFFFFFu;
}

std::optional<int32_t> ColourFromText(const QString &text) {
    const std::optional<int64_t> value = vb::ParseColorText(text);
    if (!value || !IsValidColour(*value))
        return std::nullopt;
    // The detour through unsigned brings both spellings to one stored form: 2147483653 becomes
    // -2147483643.
    return static_cast<int32_t>(static_cast<uint32_t>(*value));
}

// ---- ColorBox -----------------------------------------------------------------

ColorBox::ColorBox(QWidget *parent) : QLabel(parent) {
    setAutoFillBackground(true);
    setFrameShape(QFrame::Box);
    applyColour();
}

bool ColorBox::SetBackColor(int64_t value) {
    if (!IsValidColour(value))
        return false;
    color_ = static_cast<int32_t>(static_cast<uint32_t>(value));
    applyColour();
    return true;
}

void ColorBox::changeEvent(QEvent *e) {
    // System colours follow the palette.
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::ApplicationPaletteChange)
        applyColour();
    QLabel::changeEvent(e);
}

void ColorBox::applyColour() {
    QPalette p = palette();
    // A fresh QPalette carries the application's colours. The label's own palette would not do, as
    // its Window colour is the one overwritten here.
    const QColor c = vb::ColorFromLong(color_, QPalette());
    p.setColor(QPalette::Window, c);
    // This raises PaletteChange, not the ApplicationPaletteChange that changeEvent waits for, so
    // the two do not call each other without end.
    setPalette(p);
    update();
}

// ---- FlagCheckBox ---------------------------------------------------------------

FlagCheckBox::FlagCheckBox(QWidget *parent) : QCheckBox(parent) {}

bool FlagCheckBox::SetValue(int value) {
    switch (value) {
    case 0: setCheckState(Qt::Unchecked); break;
    case 1: setCheckState(Qt::Checked); break;
    case 2: setCheckState(Qt::PartiallyChecked); break;
    default: return false;
    }
    // Qt switches the third state on by itself when a box is set to partially checked, so it is
    // switched off again for 0 and 1.
    if (value != 2)
        setTristate(false);
    return true;
}

int FlagCheckBox::Value() const {
    switch (checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

// Qt calls this on a click in place of its own three-step cycle. The state is read before
// setTristate.
void FlagCheckBox::nextCheckState() {
    const bool wasTicked = checkState() == Qt::Checked;
    setTristate(false);
    setCheckState(wasTicked ? Qt::Unchecked : Qt::Checked);
}

// ---- NumberBox --------------------------------------------------------------------

NumberBox::NumberBox(QWidget *parent) : QLineEdit(parent) {
    // textEdited reports the user's changes only, not setText. That spares texts set by the
    // program and keeps the setText in keepDigits from coming back here.
    connect(this, &QLineEdit::textEdited, this, &NumberBox::keepDigits);
}

void NumberBox::keyPressEvent(QKeyEvent *e) {
    // Keys that type a character: only digits and Backspace pass. Keys
    // without a character (arrows, Delete, Home, Tab) and shortcuts such as
    // paste go their usual way.
    const QString text = e->text();
    const bool control = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!control && !text.isEmpty() && e->key() != Qt::Key_Backspace && e->key() != Qt::Key_Tab &&
        e->key() != Qt::Key_Backtab && e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter &&
        e->key() != Qt::Key_Escape) {
        const QChar c = text.at(0);
        // A key that yields more than one character is refused whole. Accepting the event without
        // passing it on stops it from reaching the dialog.
        if (text.size() != 1 || c < u'0' || c > u'9') {
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void NumberBox::keepDigits(const QString &text) {
    QString digits;
    // Each dropped character before the cursor moves it one place left: "1a2b" with the cursor at
    // 4 becomes "12" with the cursor at 2.
    int cursor = cursorPosition();
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= u'0' && c <= u'9')
            digits.append(c);
        else if (i < cursorPosition())
            --cursor;
    }
    if (digits == text)
        return;
    // setText puts the cursor at the end, so the position worked out above has to be set after it.
    setText(digits);
    setCursorPosition(std::max(0, cursor));
}

} // namespace settings
