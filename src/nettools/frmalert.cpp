/*
 * Slides a small corner popup up, holds it and slides it down again, with three timers handing
 * over to one another. DisplayAlert takes a slot from the shared alertCount and starts tmrOpen; at
 * full height that timer starts tmrAlert, which in turn starts tmrClose. Clicks on the labels
 * arrive through eventFilter and cut the sequence short. Both ways end in unload, which stops the
 * timers, gives up the slot and schedules the deletion, so a popup must be created with new.
 */
#include "nettools/frmalert.h"

#include "base/colors.h"
#include "base/values.h"
#include "core/context.h"
#include "core/settings_values.h"
#include "ui/defaultbrowser.h"
#include "ui/fonts.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>

namespace nettools {

namespace {

// The number of popups stacked at once; each popup keeps its own slot.
int16_t alertCount = 0;

QRect availableArea() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

} // namespace

// QRect::bottom() is the last row inside the rectangle, hence the + 1. In a free area of 800 by
// 600 at the origin, slot 2 at height 6 has its lower edge at 600 - 100 = 500 and lies at x 600, y
// 494.
QRect AlertGeometry(const QRect &available, int slot, int height) {
    const int bottom = available.bottom() + 1 - (slot - 1) * AlertMetrics::kFullHeight;
    return QRect(available.right() + 1 - AlertMetrics::kWidth, bottom - height, AlertMetrics::kWidth, height);
}

frmAlert::frmAlert(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("frmAlert"));
    ui::UseWindowFont(this);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    imgClose = new QLabel(QStringLiteral("x"), this);
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->setAlignment(Qt::AlignRight);
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    pic_news = new QLabel(this);
    pic_news->setObjectName(QStringLiteral("pic_news"));
    lblAlert = new QLabel(this);
    lblAlert->setObjectName(QStringLiteral("lblAlert"));
    lblAlert->setWordWrap(true);
    // Fixed places: the popup's height changes while it slides and only uncovers them.
    const int w = AlertMetrics::kWidth;
    imgClose->setGeometry(w - 18, 2, 16, 16);
    lblTitle->setGeometry(4, 2, w - 24, 18);
    pic_news->setGeometry(4, 24, 16, 16);
    lblAlert->setGeometry(24, 24, w - 28, AlertMetrics::kFullHeight - 28);
    for (QLabel *l : {imgClose, lblTitle, pic_news, lblAlert}) {
        l->installEventFilter(this);
        l->setCursor(Qt::PointingHandCursor);
    }
    tmrOpen.setInterval(10);
    tmrClose.setInterval(10);
    tmrAlert.setInterval(5000);
    connect(&tmrOpen, &QTimer::timeout, this, &frmAlert::tmrOpen_Timer);
    connect(&tmrAlert, &QTimer::timeout, this, &frmAlert::tmrAlert_Timer);
    connect(&tmrClose, &QTimer::timeout, this, &frmAlert::tmrClose_Timer);
}

frmAlert::~frmAlert() {
    // A popup destroyed without unload still gives its slot back. After unload slot_ is 0 and the
    // count is left alone, since a newer popup may have taken the number by then.
    if (slot_ != 0 && slot_ == alertCount)
        alertCount = 0;
}

void frmAlert::place(int height) {
    height_ = height;
    setGeometry(AlertGeometry(availableArea(), slot_, height));
}

void frmAlert::DisplayAlert(const QString &title, const QString &text, const QString &link, const QString &seconds) {
    const core::Context &c = core::ctx();
    if (ShowPopups == QLatin1String("0"))
        return;
    // Slots count from 1; 0 means that the popup holds none.
    slot_ = ++alertCount;
    QPalette p = palette();
    p.setColor(QPalette::Window, vb::ColorFromLong(vb::ParseColorText(c.settings.BackgroundColor).value_or(0xFFFFFF)));
    setPalette(p);
    setAutoFillBackground(true);
    lblAlert->setText(text.trimmed());
    lblTitle->setText(title);
    link_ = link;
    tmrAlert.setInterval(static_cast<int>(vb::Val(seconds)) * 1000);
    place(AlertMetrics::kStartHeight);
    show();
    tmrOpen.start();
}

void frmAlert::tmrOpen_Timer() {
    // From 6 in steps of 4 the height reaches 98 after 23 ticks; the 24th would give 102, so it is
    // set to exactly 100 instead.
    if (height_ + AlertMetrics::kOpenStep >= AlertMetrics::kFullHeight) {
        place(AlertMetrics::kFullHeight);
        tmrOpen.stop();
        tmrAlert.start();
        return;
    }
    place(height_ + AlertMetrics::kOpenStep);
}

void frmAlert::tmrAlert_Timer() {
    // tmrAlert keeps running here, so the setting is read again at the next tick and the popup
    // closes once it is no longer "1".
    if (core::ctx().settings.AlertStayOpen == QLatin1String("1"))
        return;
    tmrAlert.stop();
    tmrClose.start();
}

void frmAlert::tmrClose_Timer() {
    // Down from 100 by 2, the 47th tick gives 6, the first height below 8.
    place(height_ - AlertMetrics::kCloseStep);
    if (height_ < AlertMetrics::kGoneBelow)
        unload();
}

void frmAlert::unload() {
    tmrOpen.stop();
    tmrAlert.stop();
    tmrClose.stop();
    if (slot_ == alertCount)
        alertCount = 0;
    slot_ = 0;
    hide();
    deleteLater();
}

void frmAlert::lblAlert_Click() {
    const core::SettingsValues &s = core::ctx().settings;
    // A link of one character counts as none. With an action other than 1 or 2 the click just
    // closes the popup.
    if (link_.size() >= 2) {
        ui::OpenUrlInBrowser(link_);
    } else if (s.number(core::setting::MailPopupAction) == 1) {
        // The program alone, with no arguments and no shell.
        if (!s.MailProgram.isEmpty())
            QProcess::startDetached(s.MailProgram, {});
    } else if (s.number(core::setting::MailPopupAction) == 2) {
        ui::OpenUrlInBrowser(s.MailSite);
    }
    unload();
}

void frmAlert::imgClose_Click() { unload(); }

bool frmAlert::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == imgClose)
            imgClose_Click();
        else
            lblAlert_Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace nettools
