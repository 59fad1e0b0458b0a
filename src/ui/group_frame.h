// A framed group of controls with a title. Measuring a title takes the font
// system (its configuration, its database, a font engine), which a window
// that starts in the tray and is never opened does not need. The title goes
// onto the frame when the frame is first shown, before it is drawn; until
// then it waits.
#pragma once

#include <QGroupBox>
#include <QString>

namespace ui {

class GroupFrame : public QGroupBox {
    Q_OBJECT
    // The caption the language binder sets (and reads back).
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    explicit GroupFrame(const QString &title, QWidget *parent = nullptr);

    // The title the frame shows, or will show once shown.
    QString Caption() const { return shownOnce_ ? title() : waiting_; }
    void SetCaption(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString waiting_;
    bool shownOnce_ = false;
};

} // namespace ui
