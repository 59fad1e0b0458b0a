// Spin buttons for a text box: a pair of arrows placed at the right edge of
// the text box (which gives up that much width), stepping a whole-number
// position within a range and writing it into the text box; the Up and Down
// keys in the text box step as well.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>

#include <QLineEdit>

namespace ui {

// The arrows.
class UpDownControl : public QWidget {
    Q_OBJECT
public:
    explicit UpDownControl(QWidget *parent);
    QSize sizeHint() const override;

    // The position and its range (Min may lie above Max: the arrows then
    // step the other way).
    int Position() const { return pos_; }
    void SetPosition(int pos) { pos_ = pos; }
    void SetRange(int min, int max);
    int RangeMin() const { return min_; }
    int RangeMax() const { return max_; }
    // The position the buddy's text gives; nothing when the text is no whole
    // number within the range.
    std::optional<int> PositionFromBuddy() const;
    void SetBuddy(QLineEdit *buddy);
    QLineEdit *BuddyEdit() const { return buddy_; }

    // One step up (+1) or down (-1), as the arrows and keys do.
    void Step(int direction);

signals:
    void PositionChanged(int pos);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void repeat();

    QPointer<QLineEdit> buddy_;
    int min_ = 3;
    int max_ = 20;
    int pos_ = 0;
    int pressed_ = 0; // +1 up arrow held, -1 down arrow held
    QTimer repeat_;
};

class clsUpDown : public QObject {
    Q_OBJECT
public:
    explicit clsUpDown(QObject *parent = nullptr);
    ~clsUpDown() override;

    void Refresh();
    // With arrows: the position they hold (read from the text box when it
    // holds a whole number within the range), kept as the last value.
    // Without: the last value set.
    long Value();
    void SetValue(long value);
    QLineEdit *Buddy() const { return buddy_; }
    // Attaches the arrows to the text box; a text box without a parent
    // window gets none.
    void SetBuddy(QLineEdit *buddy);
    long Min() const { return min_; }
    void SetMin(long value);
    long Max() const { return max_; }
    void SetMax(long value);
    void SetEnabled(bool value);

    // The arrows, when created.
    UpDownControl *Control() const { return control_; }

private:
    void sendRange();

    QPointer<QLineEdit> buddy_;
    QPointer<QWidget> parentWindow_;
    QPointer<UpDownControl> control_;
    long min_ = 3;
    long max_ = 20;
    long value_ = 0;
};

} // namespace ui
