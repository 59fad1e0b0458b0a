/*
 * Draws a pair of arrows beside a text box and steps a number with them. Mouse presses, timer
 * repeats and the box's Up and Down keys end in UpDownControl::Step, which takes up a valid typed
 * number before moving. clsUpDown keeps the range and last value itself and hands them to the
 * arrows once a text box is attached.
 */
#include "ui/updown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <climits>

namespace ui {

namespace {

// long can be wider than int, so larger limits are cut to the int range instead of wrapping.
int Clamp(long value) { return int(std::clamp<long>(value, INT_MIN, INT_MAX)); }

} // namespace

UpDownControl::UpDownControl(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("msctls_updown32"));
    setFocusPolicy(Qt::NoFocus);
    repeat_.setInterval(60);
    connect(&repeat_, &QTimer::timeout, this, &UpDownControl::repeat);
}

QSize UpDownControl::sizeHint() const { return QSize(16, 20); }

void UpDownControl::SetRange(int min, int max) {
    min_ = min;
    max_ = max;
}

// Accepts the limits in either order; empty text fails the conversion and gives nothing.
std::optional<int> UpDownControl::PositionFromBuddy() const {
    if (!buddy_)
        return std::nullopt;
    bool ok = false;
    const int value = buddy_->text().trimmed().toInt(&ok);
    if (!ok || value < std::min(min_, max_) || value > std::max(min_, max_))
        return std::nullopt;
    return value;
}

void UpDownControl::SetBuddy(QLineEdit *buddy) {
    if (buddy_)
        buddy_->removeEventFilter(this);
    buddy_ = buddy;
    if (!buddy)
        return;
    buddy->installEventFilter(this);
    // At the text box's right edge; the text box gives up that width.
    const QRect g = buddy->geometry();
    // A box at x 10, 100 wide, shrinks to 84 and the arrows take x 94 to 109. The coordinates are
    // the box's, so both need the same parent.
    const int w = sizeHint().width();
    buddy->resize(std::max(0, g.width() - w), g.height());
    setGeometry(g.x() + g.width() - w, g.y(), w, g.height());
    show();
    raise();
}

void UpDownControl::Step(int direction) {
    if (const std::optional<int> fromText = PositionFromBuddy())
        pos_ = *fromText;
    const int lo = std::min(min_, max_), hi = std::max(min_, max_);
    // With Min 10 and Max 0 an Up step from 5 gives 4.
    const int dir = max_ >= min_ ? direction : -direction;
    const int next = std::clamp(pos_ + dir, lo, hi);
    pos_ = next;
    // Setting equal text again would move the cursor to the end for nothing.
    if (buddy_ && buddy_->text() != QString::number(next))
        buddy_->setText(QString::number(next));
    update();
    emit PositionChanged(next);
}

void UpDownControl::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // An odd height gives the spare pixel to the lower arrow: 21 splits into 10 and 11.
    const int half = height() / 2;
    const QRect parts[2] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
    for (int i = 0; i < 2; ++i) {
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = parts[i];
        const bool down = (i == 0 && pressed_ > 0) || (i == 1 && pressed_ < 0);
        button.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &p, this);
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = parts[i].adjusted(3, 2, -3, -2);
        style()->drawPrimitive(i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &arrow, &p,
                               this);
    }
}

void UpDownControl::mousePressEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton)
        return;
    pressed_ = e->position().y() < height() / 2.0 ? 1 : -1;
    Step(pressed_);
    // The first repeat waits 400 ms; repeat() then sets the interval back to 60 ms.
    repeat_.start(400);
}

void UpDownControl::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton)
        return;
    pressed_ = 0;
    repeat_.stop();
    update();
}

void UpDownControl::repeat() {
    if (!pressed_ || !isEnabled()) {
        repeat_.stop();
        return;
    }
    repeat_.setInterval(60);
    Step(pressed_);
}

void UpDownControl::changeEvent(QEvent *e) {
    // A disabled widget gets no mouse release, so the held arrow is let go here.
    if (e->type() == QEvent::EnabledChange && !isEnabled()) {
        pressed_ = 0;
        repeat_.stop();
    }
    QWidget::changeEvent(e);
}

bool UpDownControl::eventFilter(QObject *watched, QEvent *event) {
    if (watched == buddy_ && event->type() == QEvent::KeyPress && isEnabled()) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // Arrow keys carry the keypad modifier on some platforms; with Shift, Ctrl or Alt they
        // stay with the text box.
        if (ke->modifiers() == Qt::NoModifier || ke->modifiers() == Qt::KeypadModifier) {
            if (ke->key() == Qt::Key_Up) {
                Step(1);
                // Returning true keeps the key from the text box as well.
                return true;
            }
            if (ke->key() == Qt::Key_Down) {
                Step(-1);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

clsUpDown::clsUpDown(QObject *parent) : QObject(parent) {}

// The parent window owns the arrows too; if it went first, the QPointer is null and the delete
// does nothing.
clsUpDown::~clsUpDown() { delete control_; }

void clsUpDown::Refresh() {
    if (control_)
        control_->update();
}

long clsUpDown::Value() {
    if (control_) {
        // A number typed since the last step becomes the position first; other text leaves the
        // position as it was.
        if (const std::optional<int> fromText = control_->PositionFromBuddy())
            control_->SetPosition(*fromText);
        value_ = control_->Position();
    }
    return value_;
}

void clsUpDown::SetValue(long value) {
    value_ = value;
    if (!control_)
        return;
    const long lo = std::min(min_, max_), hi = std::max(min_, max_);
    if (value < lo || value > hi)
        return; // outside the range: the arrows keep their place
    control_->SetPosition(int(value));
    QLineEdit *buddy = control_->BuddyEdit();
    // Text that already reads as the value is left as typed: "007" stays for 7.
    if (buddy && control_->PositionFromBuddy() != std::optional<int>(int(value)))
        buddy->setText(QString::number(value));
    control_->update();
}

void clsUpDown::SetBuddy(QLineEdit *buddy) {
    buddy_ = buddy;
    parentWindow_ = buddy ? buddy->parentWidget() : nullptr;
    if (!parentWindow_)
        return;
    delete control_;
    control_ = new UpDownControl(parentWindow_);
    control_->SetBuddy(buddy);
    // New arrows start with their own default range, so limits set before attaching are passed on
    // now.
    sendRange();
}

void clsUpDown::SetMin(long value) {
    min_ = value;
    sendRange();
}

void clsUpDown::SetMax(long value) {
    max_ = value;
    sendRange();
}

void clsUpDown::SetEnabled(bool value) {
    if (control_)
        control_->setEnabled(value);
}

void clsUpDown::sendRange() {
    if (control_)
        control_->SetRange(Clamp(min_), Clamp(max_));
}

} // namespace ui
