/*
 * Chooses a label's font at paint time so that its text fits its rectangle. paintEvent asks
 * shownFont, which measures the text against textRoom under textFlags; the same rectangle and
 * flags then go to the drawing, so measuring and drawing must keep using the same pair. The chosen
 * font is not stored, so a changed text or size counts at the next paint.
 */
#include "ui/fit_label.h"

#include "ui/fonts.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace ui {

namespace {

// The measured rectangle may grow beyond the room, which is how an overflow shows.
bool holds(const QFont &font, const QString &text, const QSize &room, int flags) {
    const QRect need = QFontMetrics(font).boundingRect(QRect(QPoint(0, 0), room), flags, text);
    return need.width() <= room.width() && need.height() <= room.height();
}

} // namespace

QFont FittingFont(const QFont &font, const QString &text, const QSize &room, int flags) {
    if (text.isEmpty() || holds(font, text, room, flags))
        return font;
    QFont narrow = font;
    narrow.setFamily(NarrowFamily());
    // pixelSize() is -1 for a font set in points; QFontInfo then gives the resolved size in
    // pixels.
    const int from = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    for (int px = from; px >= kFitFloorPixels; --px) {
        narrow.setPixelSize(px);
        if (holds(narrow, text, room, flags))
            return narrow;
    }
    return narrow;
}

FitLabel::FitLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {}

void FitLabel::setFitWidth(int pixels) {
    fitWidth_ = pixels;
    update();
}

void FitLabel::setKeepsBlankAfter(bool keep) {
    keepBlank_ = keep;
    update();
}

QRect FitLabel::textRoom() const {
    const int m = margin();
    QRect r = contentsRect().adjusted(m, m, -m, -m);
    // right() is the last pixel inside, so a fit width of 100 ends the room at pixel 99.
    if (fitWidth_ > 0 && r.right() >= fitWidth_)
        r.setRight(fitWidth_ - 1);
    if (keepBlank_)
        r.setRight(r.right() - QFontMetrics(font()).horizontalAdvance(QLatin1Char(' ')));
    return r;
}

int FitLabel::textFlags() const {
    int flags = static_cast<int>(alignment());
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    if (buddy())
        flags |= Qt::TextShowMnemonic;
    return flags;
}

QFont FitLabel::shownFont() const {
    if (textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(text())))
        return font();
    return FittingFont(font(), text(), textRoom().size(), textFlags());
}

void FitLabel::paintEvent(QPaintEvent *event) {
    const QFont shown = shownFont();
    if (shown == font() && fitWidth_ == 0 && !keepBlank_) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    drawFrame(&p);
    p.setFont(shown);
    style()->drawItemText(&p, textRoom(), textFlags(), palette(), isEnabled(), text(), foregroundRole());
}

} // namespace ui
