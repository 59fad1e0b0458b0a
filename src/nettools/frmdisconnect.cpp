/*
 * Shows the count-down window and carries its outcome to the callback. ActivateForm fills in the
 * texts, resets the count and starts the timer; after that the last tick and the Disconnect button
 * both go through disconnectOnce and then close the window, while Cancel and reject stop the timer
 * without calling it. Closing deletes the object, so it must be created with new and not be used
 * afterwards.
 */
#include "nettools/frmdisconnect.h"

#include "nettools/text_or.h"
#include "core/context.h"
#include "ui/appearance.h"
#include "core/lang_texts.h"
#include "ui/velnorbutton.h"
#include "ui/fonts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace nettools {


frmDisconnect::frmDisconnect(std::function<void()> disconnect, QWidget *parent)
    : QDialog(parent), disconnect_(std::move(disconnect)) {
    setObjectName(QStringLiteral("frmDisconnect"));
    ui::UseWindowFont(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    lblDisconnect = new QLabel(this);
    lblDisconnect->setObjectName(QStringLiteral("lblDisconnect"));
    lblDisconnect->setWordWrap(true);
    cmdDisconnect = new ui::VelnorButton(this, QStringLiteral("cmdDisconnect"));
    cmdDisconnect->setObjectName(QStringLiteral("cmdDisconnect"));
    cmdCancel = new ui::VelnorButton(this, QStringLiteral("cmdCancel"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    for (ui::VelnorButton *b : {cmdDisconnect, cmdCancel}) {
        b->ApplyWindowDesign();
        b->setMinimumSize(110, 25);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdDisconnect);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblDisconnect);
    layout->addLayout(buttons);
    ui::HoldLayoutSize(this);

    tmrDisconnect.setObjectName(QStringLiteral("tmrDisconnect"));
    tmrDisconnect.setInterval(1000);
    connect(&tmrDisconnect, &QTimer::timeout, this, &frmDisconnect::tmrDisconnect_Timer);
    connect(cmdDisconnect, &ui::VelnorButton::Click, this, &frmDisconnect::cmdDisconnect_Click);
    connect(cmdCancel, &ui::VelnorButton::Click, this, &frmDisconnect::cmdCancel_Click);
}

frmDisconnect::~frmDisconnect() = default;

QString frmDisconnect::countdownCaption() const {
    // Gives for example "Disconnect (30)"; the fallback text brings its own space.
    return textOr(core::ctx().texts.TxtDisconnectCountdown, "Disconnect ") + QStringLiteral("(%1)").arg(countDown_);
}

void frmDisconnect::ActivateForm() {
    const core::LangTexts &t = core::ctx().texts;
    setWindowTitle(textOr(t.TxtDisconnectTitle, "Disconnect..."));
    lblDisconnect->setText(
        textOr(t.TxtDisconnectQuestion, "Vondrel will disconnect your connection.\r\nDo you wish to continue?"));
    cmdCancel->SetCaption(textOr(t.TxtDisconnectCancel, "Cancel"));
    countDown_ = 30;
    cmdDisconnect->SetCaption(countdownCaption());
    setWindowIcon(parentWidget() ? parentWidget()->windowIcon() : QApplication::windowIcon());

    // Wide enough for the window manager to show the title whole ("Verbinding
    // verbreken..."): the question's label takes the width it needs.
    const QMargins margins = layout()->contentsMargins();
    // The margins lie outside the label, so they come off the width the title needs: 300 with
    // margins of 9 on both sides leaves 282. The max keeps the minimum from going negative.
    lblDisconnect->setMinimumWidth(
        std::max(0, ui::WindowWidthForTitle(windowTitle()) - margins.left() - margins.right()));
    // Sized before the move, because the centring uses the final width and height.
    adjustSize();
    if (QScreen *screen = QApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    show();
    raise();
    activateWindow();
    tmrDisconnect.start();
}

void frmDisconnect::tmrDisconnect_Timer() {
    // The first tick shows 29 and the 30th shows 0, which is the one that disconnects.
    --countDown_;
    cmdDisconnect->SetCaption(countdownCaption());
    if (countDown_ < 1) {
        // Stopped before the callback, so that no further tick arrives if the callback serves
        // events.
        tmrDisconnect.stop();
        disconnectOnce();
        close();
    }
}

void frmDisconnect::cmdDisconnect_Click() {
    tmrDisconnect.stop();
    disconnectOnce();
    close();
}

void frmDisconnect::cmdCancel_Click() {
    tmrDisconnect.stop();
    close();
}

void frmDisconnect::reject() {
    tmrDisconnect.stop();
    QDialog::reject();
}

void frmDisconnect::disconnectOnce() {
    if (disconnected_)
        return;
    // Set before the call: if the callback serves events, a click on the button meanwhile returns
    // above instead of disconnecting again. An empty callback is skipped, as calling an empty
    // std::function throws.
    disconnected_ = true;
    if (disconnect_)
        disconnect_();
}

} // namespace nettools
