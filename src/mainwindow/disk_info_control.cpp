/*
 * Draws one row of drive figures and reports mouse presses on it. The inline setters just store
 * values; UpdateVolumeInfo puts the name, sizes and bar on screen and UpdateActivityInfo the lamps
 * and speed, so a change shows after the matching update call. SetLayout places the columns from
 * left to right and returns where they end. Presses on child widgets are caught by an event filter
 * and leave through the same MouseDown signal as presses on the row itself.
 */
#include "mainwindow/disk_info_control.h"

#include "base/colors.h"
#include "base/values.h"
#include "core/utils.h"
#include "ui/fit_label.h"
#include "ui/velnorbutton.h"
#include "ui/fonts.h"

#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <cmath>

namespace mainwindow {

namespace {

QColor colorOf(int64_t value) { return vb::ColorFromLong(value); }

void setBackground(QWidget *w, const QColor &color) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, color);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

QFont DiskWindowFont(bool bold) {
    return ui::DesignFont(QStringLiteral("MS Sans Serif"), 8, bold);
}

QImage DrawDiskUsedBar(const QString &volumeUsed, const QString &volumeTotal, int64_t barColor) {
    QImage img(kDiskBarWidth, kDiskBarHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    const double total = vb::Val(volumeTotal);
    // A zero total, or a share that is not finite, leaves this at 0, so column 0 is still painted.
    int filled = 0;
    if (total != 0) {
        // 50 used of 200 gives 16.25, rounded to 16, and the loop below paints columns 0 to 16,
        // which is 17 of the 65. A share that rounds below zero is held at -1, which paints none.
        const double share = vb::Val(volumeUsed) / total * kDiskBarWidth;
        if (std::isfinite(share))
            filled = static_cast<int>(std::clamp(vb::Round(share), -1.0, double(kDiskBarWidth)));
    }
    const QRgb c = colorOf(barColor).rgb();
    // A full drive gives 65, one past the last column; the second test ends the loop after column
    // 64.
    for (int x = 0; x <= filled && x < kDiskBarWidth; ++x)
        for (int y = 0; y < kDiskBarHeight; ++y)
            img.setPixel(x, y, c);
    return img;
}

// The limit of 30 is 5.5 squared, rounded down: pixel (11, 8) gives 25 + 4 = 29 and is painted,
// (12, 6) gives 36 and is not, so the outermost pixels stay transparent.
QImage DrawDiskLamp(bool active, bool write) {
    QImage img(kDiskLampSize, kDiskLampSize, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const QRgb c = !active ? qRgb(64, 64, 64) : write ? qRgb(255, 0, 0) : qRgb(0, 255, 0);
    // A disc of radius 5.5 around the centre pixel (6, 6).
    for (int y = 0; y < kDiskLampSize; ++y)
        for (int x = 0; x < kDiskLampSize; ++x)
            if ((x - 6) * (x - 6) + (y - 6) * (y - 6) <= 30)
                img.setPixel(x, y, c);
    return img;
}

int DiskUsedPercent(double usedMB, double totalMB) {
    if (totalMB == 0)
        return 0;
    // 1 MB used of 8 gives 12.5, rounded to 12. The clamp holds the result in the signed 16-bit
    // range, and a quotient that is not finite becomes 0.
    const double p = vb::Round(usedMB / totalMB * 100);
    return std::isfinite(p) ? static_cast<int>(std::clamp(p, -32768.0, 32767.0)) : 0;
}

int64_t DiskBarColor(int percent) {
    // With red in the low byte, 65280 is 0x00FF00, 65535 is 0x00FFFF, 33023 is 0x0080FF and 255 is
    // 0x0000FF. Each limit belongs to the lower band, so 70 is still yellow and 71 is orange.
    if (percent <= 50)
        return 65280;
    if (percent <= 70)
        return 65535;
    if (percent <= 90)
        return 33023;
    return 255;
}

DiskInfoControl::DiskInfoControl(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DiskInfoControl"));
    // A text too long for its column (a long volume name, the bold total's
    // name in some languages) is squeezed into it.
    auto label = [this](const char *name, int width) {
        auto *l = new ui::FitLabel(QString(), this);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(DiskWindowFont());
        l->setGeometry(0, 0, width, 15);
        l->installEventFilter(this);
        return l;
    };
    auto picture = [this](const char *name, int width, int height) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(0, 0, width, height);
        l->installEventFilter(this);
        return l;
    };
    lblVolumeName = label("lblVolumeName", 107);
    lblVolumeFree = label("lblVolumeFree", 66);
    lblVolumeTotal = label("lblVolumeTotal", 66);
    lblVolumeFree->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblVolumeTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    picDiskInfo = picture("picDiskInfo", kDiskBarWidth, kDiskBarHeight);
    picRead = picture("picRead", kDiskLampSize, kDiskLampSize);
    picWrite = picture("picWrite", kDiskLampSize, kDiskLampSize);
    lblSpeed = label("lblSpeed", 49);
    // Undoes the filter that label() has installed, so eventFilter does not see presses on the
    // speed.
    lblSpeed->removeEventFilter(this);
    resize(389, kDiskRowHeight);
    // Needs the child widgets to exist already. With all columns shown they end at 389, the width
    // set just above.
    SetLayout(2, true, true, true, true, true);
    SetBackColor(backColor_);
    UpdateActivityInfo();
}

// Colours the row at once. The labels and lamps get their own background in UpdateVolumeInfo, so a
// later change of colour reaches them at its next call.
void DiskInfoControl::SetBackColor(int64_t color) {
    backColor_ = color;
    setBackground(this, colorOf(color));
}

void DiskInfoControl::UpdateVolumeInfo() {
    // Bold applies to the name and the two sizes; the speed keeps its normal font.
    for (QLabel *l : {lblVolumeName, lblVolumeFree, lblVolumeTotal}) {
        QFont f = l->font();
        f.setBold(boldText_);
        l->setFont(f);
    }
    lblVolumeName->setText(volumeName_);
    lblVolumeFree->setText(core::FormatSize(volumeFree_, QStringLiteral("1")));
    lblVolumeTotal->setText(core::FormatSize(volumeTotal_, QStringLiteral("1")));
    picDiskInfo->setToolTip(core::FormatSize(volumeUsed_, QStringLiteral("1")));
    bar_ = DrawDiskUsedBar(volumeUsed_, volumeTotal_, barColor_);
    picDiskInfo->setPixmap(QPixmap::fromImage(bar_));
    // picDiskInfo is left out because its bar picture has the full size of the label.
    for (QWidget *w : {static_cast<QWidget *>(lblVolumeName), static_cast<QWidget *>(lblVolumeFree),
                       static_cast<QWidget *>(lblVolumeTotal), static_cast<QWidget *>(lblSpeed),
                       static_cast<QWidget *>(picRead), static_cast<QWidget *>(picWrite)})
        setBackground(w, colorOf(backColor_));
}

void DiskInfoControl::UpdateActivityInfo() {
    // The timer calls this twice a second: a lamp or speed that stays as it
    // is is not drawn again, so an idle window costs no repaint.
    if (!lampsDrawn_ || readShown_ != readActivity_)
        picRead->setPixmap(QPixmap::fromImage(DrawDiskLamp(readActivity_, false)));
    if (!lampsDrawn_ || writeShown_ != writeActivity_)
        picWrite->setPixmap(QPixmap::fromImage(DrawDiskLamp(writeActivity_, true)));
    // The shown flags start out false, the same as an idle lamp, so without lampsDrawn_ an idle
    // lamp would not be drawn the first time.
    lampsDrawn_ = true;
    readShown_ = readActivity_;
    writeShown_ = writeActivity_;
    // QLabel repaints on every setText, even of the same text.
    const QString speed = core::FormatSize(speed_, QStringLiteral("0"));
    if (lblSpeed->text() != speed)
        lblSpeed->setText(speed);
}

void DiskInfoControl::Refresh() {
    update();
    lblVolumeFree->update();
    lblVolumeTotal->update();
    lblVolumeName->update();
}

// Returns the left edge for the next part. A hidden or null part takes no room, so the columns
// after it close up.
int DiskInfoControl::PlaceControl(QWidget *part, bool shown, int left, int gap) {
    if (!part)
        return left;
    if (shown) {
        part->setVisible(true);
        part->move(left, part->y());
        return left + part->width() + gap;
    }
    part->setVisible(false);
    return left;
}

void DiskInfoControl::setHeadings(const QList<QLabel *> &headings) {
    headings_.clear();
    // Held through QPointer, so a heading that is deleted elsewhere reads as null here.
    for (QLabel *l : headings)
        headings_.append(l);
}

int16_t DiskInfoControl::SetLayout(int nameMode, bool showFree, bool showTotal, bool showUsed, bool showRW,
                                   bool showSpeed, bool bold) {
    // An index past the end or a deleted heading gives null, which PlaceControl passes over, so
    // SetLayout also works before setHeadings.
    auto heading = [this](int i) -> QWidget * { return i < headings_.size() ? headings_[i].data() : nullptr; };
    int left = 5;
    if (bold)
        PlaceControl(heading(0), nameMode != 0, 5, 0);
    // Mode 1 puts a 20-pixel label at 5, so the columns start at 25. In mode 2 the label is 100
    // wide but the columns start at 90, which leaves 85 for the text. In mode 0 they start at 5.
    if (nameMode == 0) {
        lblVolumeName->setVisible(false);
    } else if (nameMode == 1) {
        lblVolumeName->setVisible(true);
        lblVolumeName->resize(20, lblVolumeName->height());
        lblVolumeName->move(5, lblVolumeName->y());
        static_cast<ui::FitLabel *>(lblVolumeName)->setFitWidth(0);
        left = 25;
    } else if (nameMode == 2) {
        lblVolumeName->setVisible(true);
        lblVolumeName->resize(100, lblVolumeName->height());
        lblVolumeName->move(5, lblVolumeName->y());
        left = 90;
        // The label runs under the next column: its text ends where that begins.
        static_cast<ui::FitLabel *>(lblVolumeName)->setFitWidth(left - lblVolumeName->x());
    }
    // A heading of -1 marks a part without one of its own: the write lamp stands 2 pixels beside
    // the read lamp, which carries heading 4.
    const struct {
        int heading;
        QWidget *part;
        bool shown;
        int gap;
    } steps[] = {
        {1, lblVolumeFree, showFree, 5}, {2, lblVolumeTotal, showTotal, 5}, {3, picDiskInfo, showUsed, 5},
        {4, picRead, showRW, 2},         {-1, picWrite, showRW, 5},         {5, lblSpeed, showSpeed, 5},
    };
    // The heading is placed first, while left is still the start of its column. In mode 2 with
    // everything shown, left goes 90, 161, 232, 302, 317, 335 and ends at 389.
    for (const auto &s : steps) {
        if (bold && s.heading >= 0)
            PlaceControl(heading(s.heading), s.shown, left, 0);
        left = PlaceControl(s.part, s.shown, left, s.gap);
    }
    // The name label lies under the free column in the wide mode: keep the
    // columns on top of it.
    for (QWidget *w : {static_cast<QWidget *>(lblVolumeFree), static_cast<QWidget *>(lblVolumeTotal),
                       static_cast<QWidget *>(picDiskInfo), static_cast<QWidget *>(picRead),
                       static_cast<QWidget *>(picWrite), static_cast<QWidget *>(lblSpeed)})
        w->raise();
    return static_cast<int16_t>(left);
}

void DiskInfoControl::raiseMouseDown(QMouseEvent *event, QPoint offset) {
    // The offset turns child coordinates into those of the row: a press at x 3 on a label standing
    // at 90 is reported as 93.
    const QPointF p = event->position() + QPointF(offset);
    emit MouseDown(static_cast<int16_t>(ui::vbButton(event->button())),
                   static_cast<int16_t>(ui::vbShift(event->modifiers())), static_cast<float>(p.x()),
                   static_cast<float>(p.y()));
}

void DiskInfoControl::mousePressEvent(QMouseEvent *event) { raiseMouseDown(event, QPoint()); }

bool DiskInfoControl::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonPress) {
        // pos() is relative to the parent, so it serves as the offset just for direct children of
        // this row.
        if (auto *w = qobject_cast<QWidget *>(watched); w && w->parentWidget() == this) {
            raiseMouseDown(static_cast<QMouseEvent *>(event), w->pos());
            // The press ends here; passed on, it could travel up to mousePressEvent and be
            // reported twice.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mainwindow
