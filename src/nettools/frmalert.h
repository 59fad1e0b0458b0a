// A small popup that slides up from the bottom-right corner of the screen's
// free area, shows a title and a text for some seconds and slides down
// again; a click opens its link, the mail site or the mail program. It never
// takes the focus. Nothing in the program opens it yet.
#pragma once

#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace nettools {

// Sizes in pixels of the popup's steps (the design's twips at 15 a pixel).
struct AlertMetrics {
    static constexpr int kWidth = 200;
    static constexpr int kFullHeight = 100;   // the background picture's height
    static constexpr int kStartHeight = 6;    // 90 twips
    static constexpr int kOpenStep = 4;       // 60 twips
    static constexpr int kCloseStep = 2;      // 30 twips
    static constexpr int kGoneBelow = 8;      // 121 twips
};

// The popup's rectangle at a height: right-aligned in the free area, its
// full-height place stacked above the slot-1 popups below it, growing upwards.
QRect AlertGeometry(const QRect &available, int slot, int height);

class frmAlert : public QWidget {
    Q_OBJECT
public:
    explicit frmAlert(QWidget *parent = nullptr);
    ~frmAlert() override;

    // Shows the popup unless popups are off ("0"); seconds is read for its leading number.
    void DisplayAlert(const QString &title, const QString &text, const QString &link, const QString &seconds);

    void tmrOpen_Timer();
    void tmrAlert_Timer();
    void tmrClose_Timer();
    // A click on the text, the title or the picture.
    void lblAlert_Click();
    void imgClose_Click();

    int Slot() const { return slot_; }
    // The opener's popup switch: "0" shows nothing.
    QString ShowPopups = QStringLiteral("1");

    QLabel *lblTitle = nullptr, *lblAlert = nullptr, *pic_news = nullptr, *imgClose = nullptr;
    QTimer tmrOpen, tmrAlert, tmrClose;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place(int height);
    void unload();
    int slot_ = 0;
    int height_ = 0;
    QString link_;
};

} // namespace nettools
