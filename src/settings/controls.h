// Small controls of the settings dialog: the colour swatch, the check box
// whose grey state only the program sets, and the number box that takes
// digits only.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <cstdint>
#include <optional>

namespace settings {

// A colour value as the store keeps it: a 32-bit number, red in the lowest
// byte; a value with the high bit set names a system colour. Returns the
// value as a signed 32-bit number (the stored decimal form), or nothing when
// the text is no number or names no colour (above 0x00FFFFFF without being a
// known system colour, or beyond 32 bits).
std::optional<int32_t> ColourFromText(const QString &text);
bool IsValidColour(int64_t value);

// A label used as a colour swatch. Its BackColor is what the dialog fills and
// saves; a value that names no colour is refused.
class ColorBox : public QLabel {
    Q_OBJECT
public:
    explicit ColorBox(QWidget *parent = nullptr);
    int32_t BackColor() const { return color_; }
    // False (and nothing changed) for a value that names no colour, such as
    // the -1 of a cancelled colour dialog.
    bool SetBackColor(int64_t value);

protected:
    void changeEvent(QEvent *e) override;

private:
    void applyColour();
    int32_t color_ = 0;
};

// A check box with the three states of the store ("0" clear, "1" ticked,
// "2" greyed). Only the program greys it: a click moves a greyed or clear box
// to ticked and a ticked one to clear.
class FlagCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit FlagCheckBox(QWidget *parent = nullptr);
    // 0, 1 or 2; false for any other value.
    bool SetValue(int value);
    int Value() const;

protected:
    void nextCheckState() override;
};

// A text box for whole numbers: typed keys other than digits and Backspace
// are discarded, and text pasted or dropped into it keeps only its digits.
// Text set by the program is shown as it is.
class NumberBox : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberBox(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void keepDigits(const QString &text);
};

} // namespace settings
